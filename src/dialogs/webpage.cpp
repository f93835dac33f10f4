/*
 * Opens web addresses through the desktop. Both functions first pass the text through webAddress,
 * whose empty result means refusal, and they differ only in whether a failure of the desktop is
 * shown to the operator.
 */
#include "dialogs/webpage.h"

#include "platform/userprompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

QUrl webAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, such as example.com/a, is refused too, since no scheme is
    // added.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace

bool openWebPage(const QString &address)
{
    const QUrl url = webAddress(address);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}

bool showWebPage(const QString &address)
{
    const QUrl url = webAddress(address);
    if (url.isEmpty())
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    UserPrompt::current().warning(
        QCoreApplication::translate("WebPage", "Warning"),
        QCoreApplication::translate("WebPage", "No web browser of this desktop opens %1.")
            .arg(url.toDisplayString()));
    return false;
}
