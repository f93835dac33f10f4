#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct MultipartPart
{
    QString name;
    QString fileName; // empty for a plain field
    bool hasFileName = false;
    QByteArray contentType;
    QByteArray disposition; // the Content-Disposition value as sent
    QByteArray data;
};

// The parts of a multipart/form-data body; empty when contentType names no boundary.
QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);
