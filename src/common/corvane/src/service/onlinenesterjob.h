#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One job of the nesting service's job list. Number fields hold number texts
// in the general format with at most 6 significant digits.
struct OnlineNesterJob
{
    QString name; // first part of the decoded job name
    QString subName; // second part, or name when there is none
    QString jobId;
    QString user; // user part of "job_name"
    QString position;
    QString estimatedStart; // "yyyyMMddThhmmss", or "0" without an estimate
    QString completePercent;
    QString efficient;
    QString data; // SVG text of the dialog's own job; empty when read from a reply
    QString errorMsg;
    qint32 errorCode = 0;
    QByteArray jobData;
    QString encodedName; // first ":"-separated part of "job_name", still encoded
};

Q_DECLARE_METATYPE(OnlineNesterJob)

// Registers the meta-type under the name "OnlineNesterJob" (idempotent).
int registerOnlineNesterJob();

// The job name as sent and listed: URL-safe Base64 (with "=" fill) of the
// name's UTF-8, ":", the user.
QString encodeJobName(const QString &name, const QString &user);
// URL-safe Base64 decoding that skips every character outside the alphabet.
QByteArray decodeUrlBase64(const QByteArray &text);

// The records of a job-list payload: an array of job objects or one object.
// Empty for an empty payload or one that does not parse (logged).
QList<OnlineNesterJob> parseJobList(const QByteArray &payload);
OnlineNesterJob readNestingJob(const QJsonObject &object);
// Fills name and subName from encodedName ("::" separates them).
void decodeJobName(OnlineNesterJob &job);
