/*
 * Answers four start-up questions purely from the arguments, keeping no state, so the calls may
 * come in any order.
 */
#include "shell/startuprules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace StartupRules {

bool systemSupported(const QOperatingSystemVersion &system)
{
    // The version counts only on Windows: 8.1 has major version 8 and is refused, while Windows 11
    // reports 10 and passes.
    return system.type() != QOperatingSystemVersion::Windows || system.majorVersion() >= 10;
}

QString applicationFontFamily(const QStringList &installedFamilies)
{
    const QString preferred = QStringLiteral("微软雅黑");
    return installedFamilies.contains(preferred, Qt::CaseSensitive) ? preferred
                                                                    : QStringLiteral("Arial");
}

bool tutorialVisible(const QVariant &videoAuth)
{
    // The user information hands out JSON values; a QVariant converts only
    // their numbers, not a number sent as text.
    const QVariant plain = videoAuth.userType() == QMetaType::QJsonValue
        ? videoAuth.toJsonValue().toVariant()
        : videoAuth;
    bool ok = false;
    // Text "1" converts to 1 and shows the button; an invalid variant or text such as "yes" clears
    // ok and hides it.
    const int value = plain.toInt(&ok);
    return ok && value != 0;
}

QString brandingStyleSheet(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QString();
    // A missing key or a value of another type yields an empty object or string at each step, so a
    // numeric colour ends in the empty check below.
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
