#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CanvasHost;
class QUrl;

// Which files open as designs, whether chosen, dropped on the window or
// dropped on a canvas: the same rule everywhere.
namespace DesignFiles {

// A design file: a name of at least one character before the suffix
// ".svg", in any case. A folder is none, whatever its name.
bool isDesignPath(const QString &path);

// Opens the design files among the dropped URLs through the host, in their
// order, and names every other one in a single warning.
void openDropped(CanvasHost &host, const QList<QUrl> &urls);

// The warning that the named files were not opened because they are no
// designs; nothing for an empty list.
void warnNotDesigns(const QStringList &names);

} // namespace DesignFiles
