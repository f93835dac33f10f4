#include "output/vendorlibrary.h"

#include <QCoreApplication>
#include <QDir>

QString vendorLibraryPath(const QString &folder, const char *fileName)
{
    const QString base = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    return QDir(QDir(base).absolutePath()).filePath(QString::fromLatin1(fileName));
}
