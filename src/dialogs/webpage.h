#pragma once

#include <QString>

// Hands an address from a server reply or a setting to the desktop only when it
// is a web page (http or https); anything else (file:, javascript:, ...) is
// not opened. True when the desktop took it.
bool openWebPage(const QString &address);

// The same for a page the operator asked for: when the desktop has no browser
// that takes the web page, the operator is told so. Addresses that are not web
// pages are still passed over.
bool showWebPage(const QString &address);
