#include "output/vendorlibrary.h"

#include "platform/libraryimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cerrno>
#include <unistd.h>

QString vendorLibraryPath(const QString &folder, const char *fileName)
{
    const QString base = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    return QDir(QDir(base).absolutePath()).filePath(QString::fromLatin1(fileName));
}

bool writeWhole(int descriptor, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(descriptor, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool loadVendorLibrary(QLibrary &library)
{
    return libraryImageIsComplete(library.fileName()) && library.load();
}
