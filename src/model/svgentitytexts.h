#pragma once

#include <QString>

// Removes the character-reference texts "&#xD;", "&#xA;", "&#x9;" and "&#20;"
// (exact case) from coordinate text such as "d" and "points", which may carry
// them undecoded as line breaks and blanks. They are removed, not replaced.
QString removeEntityTexts(const QString &text);
