#include "output/vendorlibrary.h"

#include "platform/libraryimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString vendorLibraryPath(const QString &folder, const char *fileName)
{
    const QString base = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    return QDir(QDir(base).absolutePath()).filePath(QString::fromLatin1(fileName));
}

bool loadVendorLibrary(QLibrary &library)
{
    return libraryImageIsComplete(library.fileName()) && library.load();
}
