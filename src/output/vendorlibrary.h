#pragma once

#include <QString>
#include <QtGlobal>

class QLibrary;

// The absolute path of a vendor library in folder; an empty folder means the
// program's own folder. Never a bare name: the loader must not search.
QString vendorLibraryPath(const QString &folder, const char *fileName);

// Loads a vendor library only when its file is whole: a cut-off copy would
// bring the program down on load. False when the file is incomplete or the
// loader refuses it; reason, when given, then tells which and why.
bool loadVendorLibrary(QLibrary &library, QString *reason = nullptr);

// The status line of a vendor library that did not load, with its reason.
QString libraryLoadFailure(const QString &reason);
