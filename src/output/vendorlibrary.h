#pragma once

#include <QString>

// The absolute path of a vendor library in folder; an empty folder means the
// program's own folder. Never a bare name: the loader must not search.
QString vendorLibraryPath(const QString &folder, const char *fileName);
