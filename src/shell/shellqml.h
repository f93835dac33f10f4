#pragma once

class QQmlContext;
class QQmlEngine;

// The QML shell's pages and pictures live in this library's resources
// ("qrc:/zxqml/", "qrc:/zxQuick/", "/zximages/", "/images/").
namespace ShellQml {

// Makes the resources of the static library known; call once before loading a page.
void initResources();
// Registers the C++ types the pages import ("vur.iv.ezurava" 1.0 NetworkManager).
void registerTypes();
// Limits every reply the engine's own network access takes (the pictures of
// the pages) to ReplyLimit::Picture. Call before the first page loads.
void limitReplies(QQmlEngine *engine);
// Address of the root page.
constexpr const char RootPage[] = "qrc:/zxqml/main.qml";

} // namespace ShellQml
