/*
 * Builds a vendor library's absolute path, loads the library after checking its file, and turns
 * the reason of a failed load into a status line.
 */
#include "output/vendorlibrary.h"

#include "platform/libraryimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QString vendorLibraryPath(const QString &folder, const char *fileName)
{
    const QString base = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    // A relative folder is resolved against the current directory now, so a later change of
    // directory does not move the path.
    return QDir(QDir(base).absolutePath()).filePath(QString::fromLatin1(fileName));
}

bool loadVendorLibrary(QLibrary &library, QString *reason)
{
    const QString path = library.fileName();
    // A missing file is the loader's to tell.
    if (QFileInfo::exists(path) && !libraryImageIsComplete(path)) {
        if (reason)
            *reason = QCoreApplication::translate("VendorLibrary", "%1 is not a whole library.")
                          .arg(QDir::toNativeSeparators(path));
        // Leaves before load(), so the loader never gets an incomplete file.
        return false;
    }
    if (library.load())
        return true;
    if (reason)
        *reason = library.errorString();
    return false;
}

QString libraryLoadFailure(const QString &reason)
{
    // Without a reason the colon goes too.
    return reason.isEmpty() ? QStringLiteral("Error: LoadLibrary()")
                            : QStringLiteral("Error: LoadLibrary(): ") + reason;
}
