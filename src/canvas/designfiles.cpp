#include "canvas/designfiles.h"

#include "canvas/canvashost.h"
#include "platform/userprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace DesignFiles {

bool isDesignPath(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    return name.size() > 4 && name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        && !info.isDir();
}

void openDropped(CanvasHost &host, const QList<QUrl> &urls)
{
    QStringList refused;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && isDesignPath(path))
            host.openSvgFile(path);
        else
            refused.append(path.isEmpty() ? url.toDisplayString() : QDir::toNativeSeparators(path));
    }
    warnNotDesigns(refused);
}

void warnNotDesigns(const QStringList &names)
{
    if (names.isEmpty())
        return;
    UserPrompt::current().warning(
        QCoreApplication::translate("DesignFiles", "Warning"),
        QCoreApplication::translate("DesignFiles",
                                    "Only SVG designs (*.svg) are opened. Not opened:\n%1")
            .arg(names.join(QLatin1Char('\n'))));
}

} // namespace DesignFiles
