#include "shell/startuprules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace StartupRules {

QString applicationFontFamily(const QStringList &installedFamilies)
{
    const QString preferred = QStringLiteral("微软雅黑");
    return installedFamilies.contains(preferred, Qt::CaseSensitive) ? preferred
                                                                    : QStringLiteral("Arial");
}

bool tutorialVisible(const QVariant &videoAuth)
{
    bool ok = false;
    const int value = videoAuth.toInt(&ok);
    return ok && value != 0;
}

QString brandingStyleSheet(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QString();
    const QString colour = document.object()
                               .value(QStringLiteral("data"))
                               .toObject()
                               .value(QStringLiteral("page_btn_color"))
                               .toString();
    if (colour.isEmpty())
        return QString();
    return QStringLiteral("background-color:%1; color: rgb(255,255,255);font-size:16px")
        .arg(colour);
}

} // namespace StartupRules
