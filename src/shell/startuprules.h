#pragma once

#include <QByteArray>
#include <QOperatingSystemVersion>
#include <QString>
#include <QStringList>
#include <QVariant>

// Decisions of start-up that depend only on what they are given.
namespace StartupRules {

// Windows before 10 is refused; every other system runs the program.
bool systemSupported(const QOperatingSystemVersion &system);

// "微软雅黑" when the system has a family of exactly that name, else "Arial".
QString applicationFontFamily(const QStringList &installedFamilies);

// The Tutorial push button shows when the account's "video_auth" is a non-zero
// number; before login (no user information) it is hidden.
bool tutorialVisible(const QVariant &videoAuth);

// Style of the Design Center and Tutorial buttons from the branding reply; empty
// (keep the default look) unless the reply is JSON with a non-empty
// data.page_btn_color.
QString brandingStyleSheet(const QByteArray &reply);

} // namespace StartupRules
