#pragma once

#include <QByteArray>
#include <QString>

namespace ZorbixTest {

// A 1600 x 900 mm page around the given elements, one user unit a millimetre.
QString plotPage(const QString &content);

// Automatic ids ("path_12") of what a preparation adds depend on how many
// elements the process has made; compare texts without them.
QString withoutAutomaticIds(QString text);
QByteArray withoutAutomaticIds(const QByteArray &text);

} // namespace ZorbixTest
