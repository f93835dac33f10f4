#include "support/plotpage.h"

#include <QRegularExpression>

namespace ZorbixTest {

QString plotPage(const QString &content)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1600mm\" "
                          "height=\"900mm\" viewBox=\"0 0 1600 900\">%1</svg>")
        .arg(content);
}

QString withoutAutomaticIds(QString text)
{
    static const QRegularExpression automatic(QStringLiteral("\\b([a-z]+)_[0-9]+\\b"));
    return text.replace(automatic, QStringLiteral("\\1_N"));
}

QByteArray withoutAutomaticIds(const QByteArray &text)
{
    return withoutAutomaticIds(QString::fromUtf8(text)).toUtf8();
}

} // namespace ZorbixTest
