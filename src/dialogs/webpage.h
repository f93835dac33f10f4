#pragma once

#include <QString>

// Hands an address from a server reply or a setting to the desktop only when it
// is a web page (http or https); anything else (file:, javascript:, ...) is
// not opened. True when the desktop took it.
bool openWebPage(const QString &address);
