#include "canvas/atomicfile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QString &text, QString *errorText)
{
    return writeFileAtomically(path, text.toUtf8(), errorText);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorText)
{
    QSaveFile file(path);
    const bool written
        = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written && errorText)
        *errorText = file.errorString();
    return written;
}

bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write,
                         QString *errorText)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && write(file) && file.commit();
    if (!written && errorText)
        *errorText = file.errorString();
    return written;
}
