#include "canvas/atomicfile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QString &text, QString *errorText)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written
        = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written && errorText)
        *errorText = file.errorString();
    return written;
}
