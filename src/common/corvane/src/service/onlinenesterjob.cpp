/*
 * Turns a job-list reply into OnlineNesterJob records and converts job names to and from their
 * wire form. parseJobList() has the relaxed parser read the payload and gives the objects to
 * readNestingJob(), which copies the fields and calls decodeJobName() for the name. Members that
 * are missing or of the wrong type fall back to defaults, so a bad field does not cost the record.
 */
#include "common/corvane/src/service/onlinenesterjob.h"

#include "common/corvane/src/service/relaxedjson.h"

#include <QDebug>
#include <QJsonArray>

#include <cmath>

namespace {

// 12.3456789 gives "12.3457" and 1234567 gives "1.23457e+06". A missing or non-number value gives
// "0".
QString numberText(const QJsonValue &value)
{
    return QString::number(value.isDouble() ? value.toDouble() : 0.0, 'g', 6);
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

bool isUrlBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '_';
}

} // namespace

int registerOnlineNesterJob()
{
    static const int id = qRegisterMetaType<OnlineNesterJob>("OnlineNesterJob");
    return id;
}

// Name "abc" and user "ann" give "YWJj:ann". The user goes in unencoded; the first ':' still ends
// the name, because the Base64 alphabet has no colon.
QString encodeJobName(const QString &name, const QString &user)
{
    return QString::fromLatin1(name.toUtf8().toBase64(QByteArray::Base64UrlEncoding))
        + QLatin1Char(':') + user;
}

QByteArray decodeUrlBase64(const QByteArray &text)
{
    // Line breaks, fill and anything foreign are skipped; Qt's decoder then
    // sees a clean run of the alphabet.
    QByteArray clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (isUrlBase64(c))
            clean.append(c);
    }
    return QByteArray::fromBase64(clean, QByteArray::Base64UrlEncoding);
}

void decodeJobName(OnlineNesterJob &job)
{
    // Characters outside Latin-1 become '?' here, which decodeUrlBase64() then skips.
    const QString text = QString::fromUtf8(decodeUrlBase64(job.encodedName.toLatin1()));
    // Keeping empty parts guarantees at least one part, so at(0) is valid even for an empty name.
    // "a::b::c" gives name "a" and subName "b"; the rest is dropped.
    const QStringList parts = text.split(QStringLiteral("::"), Qt::KeepEmptyParts);
    job.name = parts.at(0);
    job.subName = parts.size() >= 2 ? parts.at(1) : parts.at(0);
}

OnlineNesterJob readNestingJob(const QJsonObject &object)
{
    OnlineNesterJob job;
    job.efficient = numberText(object.value(QStringLiteral("efficient")));
    job.completePercent = numberText(object.value(QStringLiteral("complete_percent")));
    job.position = numberText(object.value(QStringLiteral("position")));
    job.estimatedStart = textOf(object.value(QStringLiteral("estimated_start")));
    job.jobId = textOf(object.value(QStringLiteral("job_id")));
    job.errorMsg = textOf(object.value(QStringLiteral("error_msg")));

    const QJsonValue code = object.value(QStringLiteral("error_code"));
    if (code.isDouble()) {
        const double v = code.toDouble();
        // Checked before the cast, since converting a double outside the range of qint32 is
        // undefined. A value such as 1.5 leaves the code at 0.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0)
            job.errorCode = qint32(v);
    }

    const QString jobName = textOf(object.value(QStringLiteral("job_name")));
    if (!jobName.isEmpty()) {
        const QStringList parts = jobName.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        job.encodedName = parts.at(0);
        decodeJobName(job);
        if (parts.size() > 1)
            job.user = parts.at(1);
    }
    if (object.contains(QStringLiteral("job_data")))
        job.jobData = decodeUrlBase64(textOf(object.value(QStringLiteral("job_data"))).toLatin1());
    return job;
}

QList<OnlineNesterJob> parseJobList(const QByteArray &payload)
{
    QList<OnlineNesterJob> jobs;
    if (payload.isEmpty())
        return jobs;
    QJsonParseError error;
    const QJsonDocument document = RelaxedJsonParser::parse(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "parse job list json document error:" << error.errorString();
        return jobs;
    }
    if (document.isArray()) {
        const QJsonArray array = document.array();
        // An element that is not an object reads as an empty one, so it still yields a record,
        // with "0" in the number texts and empty strings elsewhere.
        for (const QJsonValue &element : array)
            jobs.append(readNestingJob(element.toObject()));
    } else {
        jobs.append(readNestingJob(document.object()));
    }
    return jobs;
}
