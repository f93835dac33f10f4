#include "model/svgconfig.h"

#include <algorithm>
#include <cmath>

namespace {

struct ColorKeyword
{
    const char *name;
    quint8 red;
    quint8 green;
    quint8 blue;
};

// The colour keywords of SVG 1.1 with the values it gives them.
const ColorKeyword kColorKeywords[] = {
    { "aliceblue", 240, 248, 255 },
    { "antiquewhite", 250, 235, 215 },
    { "aqua", 0, 255, 255 },
    { "aquamarine", 127, 255, 212 },
    { "azure", 240, 255, 255 },
    { "beige", 245, 245, 220 },
    { "bisque", 255, 228, 196 },
    { "black", 0, 0, 0 },
    { "blanchedalmond", 255, 235, 205 },
    { "blue", 0, 0, 255 },
    { "blueviolet", 138, 43, 226 },
    { "brown", 165, 42, 42 },
    { "burlywood", 222, 184, 135 },
    { "cadetblue", 95, 158, 160 },
    { "chartreuse", 127, 255, 0 },
    { "chocolate", 210, 105, 30 },
    { "coral", 255, 127, 80 },
    { "cornflowerblue", 100, 149, 237 },
    { "cornsilk", 255, 248, 220 },
    { "crimson", 220, 20, 60 },
    { "cyan", 0, 255, 255 },
    { "darkblue", 0, 0, 139 },
    { "darkcyan", 0, 139, 139 },
    { "darkgoldenrod", 184, 134, 11 },
    { "darkgray", 169, 169, 169 },
    { "darkgreen", 0, 100, 0 },
    { "darkgrey", 169, 169, 169 },
    { "darkkhaki", 189, 183, 107 },
    { "darkmagenta", 139, 0, 139 },
    { "darkolivegreen", 85, 107, 47 },
    { "darkorange", 255, 140, 0 },
    { "darkorchid", 153, 50, 204 },
    { "darkred", 139, 0, 0 },
    { "darksalmon", 233, 150, 122 },
    { "darkseagreen", 143, 188, 143 },
    { "darkslateblue", 72, 61, 139 },
    { "darkslategray", 47, 79, 79 },
    { "darkslategrey", 47, 79, 79 },
    { "darkturquoise", 0, 206, 209 },
    { "darkviolet", 148, 0, 211 },
    { "deeppink", 255, 20, 147 },
    { "deepskyblue", 0, 191, 255 },
    { "dimgray", 105, 105, 105 },
    { "dimgrey", 105, 105, 105 },
    { "dodgerblue", 30, 144, 255 },
    { "firebrick", 178, 34, 34 },
    { "floralwhite", 255, 250, 240 },
    { "forestgreen", 34, 139, 34 },
    { "fuchsia", 255, 0, 255 },
    { "gainsboro", 220, 220, 220 },
    { "ghostwhite", 248, 248, 255 },
    { "gold", 255, 215, 0 },
    { "goldenrod", 218, 165, 32 },
    { "gray", 128, 128, 128 },
    { "grey", 128, 128, 128 },
    { "green", 0, 128, 0 },
    { "greenyellow", 173, 255, 47 },
    { "honeydew", 240, 255, 240 },
    { "hotpink", 255, 105, 180 },
    { "indianred", 205, 92, 92 },
    { "indigo", 75, 0, 130 },
    { "ivory", 255, 255, 240 },
    { "khaki", 240, 230, 140 },
    { "lavender", 230, 230, 250 },
    { "lavenderblush", 255, 240, 245 },
    { "lawngreen", 124, 252, 0 },
    { "lemonchiffon", 255, 250, 205 },
    { "lightblue", 173, 216, 230 },
    { "lightcoral", 240, 128, 128 },
    { "lightcyan", 224, 255, 255 },
    { "lightgoldenrodyellow", 250, 250, 210 },
    { "lightgray", 211, 211, 211 },
    { "lightgreen", 144, 238, 144 },
    { "lightgrey", 211, 211, 211 },
    { "lightpink", 255, 182, 193 },
    { "lightsalmon", 255, 160, 122 },
    { "lightseagreen", 32, 178, 170 },
    { "lightskyblue", 135, 206, 250 },
    { "lightslategray", 119, 136, 153 },
    { "lightslategrey", 119, 136, 153 },
    { "lightsteelblue", 176, 196, 222 },
    { "lightyellow", 255, 255, 224 },
    { "lime", 0, 255, 0 },
    { "limegreen", 50, 205, 50 },
    { "linen", 250, 240, 230 },
    { "magenta", 255, 0, 255 },
    { "maroon", 128, 0, 0 },
    { "mediumaquamarine", 102, 205, 170 },
    { "mediumblue", 0, 0, 205 },
    { "mediumorchid", 186, 85, 211 },
    { "mediumpurple", 147, 112, 219 },
    { "mediumseagreen", 60, 179, 113 },
    { "mediumslateblue", 123, 104, 238 },
    { "mediumspringgreen", 0, 250, 154 },
    { "mediumturquoise", 72, 209, 204 },
    { "mediumvioletred", 199, 21, 133 },
    { "midnightblue", 25, 25, 112 },
    { "mintcream", 245, 255, 250 },
    { "mistyrose", 255, 228, 225 },
    { "moccasin", 255, 228, 181 },
    { "navajowhite", 255, 222, 173 },
    { "navy", 0, 0, 128 },
    { "oldlace", 253, 245, 230 },
    { "olive", 128, 128, 0 },
    { "olivedrab", 107, 142, 35 },
    { "orange", 255, 165, 0 },
    { "orangered", 255, 69, 0 },
    { "orchid", 218, 112, 214 },
    { "palegoldenrod", 238, 232, 170 },
    { "palegreen", 152, 251, 152 },
    { "paleturquoise", 175, 238, 238 },
    { "palevioletred", 219, 112, 147 },
    { "papayawhip", 255, 239, 213 },
    { "peachpuff", 255, 218, 185 },
    { "peru", 205, 133, 63 },
    { "pink", 255, 192, 203 },
    { "plum", 221, 160, 221 },
    { "powderblue", 176, 224, 230 },
    { "purple", 128, 0, 128 },
    { "red", 255, 0, 0 },
    { "rosybrown", 188, 143, 143 },
    { "royalblue", 65, 105, 225 },
    { "saddlebrown", 139, 69, 19 },
    { "salmon", 250, 128, 114 },
    { "sandybrown", 244, 164, 96 },
    { "seagreen", 46, 139, 87 },
    { "seashell", 255, 245, 238 },
    { "sienna", 160, 82, 45 },
    { "silver", 192, 192, 192 },
    { "skyblue", 135, 206, 235 },
    { "slateblue", 106, 90, 205 },
    { "slategray", 112, 128, 144 },
    { "slategrey", 112, 128, 144 },
    { "snow", 255, 250, 250 },
    { "springgreen", 0, 255, 127 },
    { "steelblue", 70, 130, 180 },
    { "tan", 210, 180, 140 },
    { "teal", 0, 128, 128 },
    { "thistle", 216, 191, 216 },
    { "tomato", 255, 99, 71 },
    { "turquoise", 64, 224, 208 },
    { "violet", 238, 130, 238 },
    { "wheat", 245, 222, 179 },
    { "white", 255, 255, 255 },
    { "whitesmoke", 245, 245, 245 },
    { "yellow", 255, 255, 0 },
    { "yellowgreen", 154, 205, 50 },
};

constexpr quint32 kOpaque = 0xFF000000u;

quint32 packColor(quint32 red, quint32 green, quint32 blue)
{
    return kOpaque | (blue & 0xFFu) << 16 | (green & 0xFFu) << 8 | (red & 0xFFu);
}

// A colour component: truncated toward zero, then its low eight bits.
quint32 componentBits(const QString &text)
{
    const double value = CSVGConfig::parseLength(text);
    if (!std::isfinite(value))
        return 0;
    // Reduce first so that the conversion to an integer stays in range.
    const double reduced = std::fmod(std::trunc(value), 4294967296.0);
    return static_cast<quint32>(static_cast<qint64>(reduced)) & 0xFFu;
}

int hexDigitValue(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString twoHexDigits(int value)
{
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

void CSVGConfig::buildColorKeywords()
{
    for (const ColorKeyword &k : kColorKeywords) {
        m_colorKeywords.insert(QLatin1String(k.name),
                               QLatin1String("rgb(") + QString::number(k.red) + QLatin1Char(',')
                                   + QString::number(k.green) + QLatin1Char(',')
                                   + QString::number(k.blue) + QLatin1Char(')'));
    }
}

const QMap<QString, QString> &CSVGConfig::colorKeywords()
{
    return instance().m_colorKeywords;
}

int CSVGConfig::paintKind(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1String("none")))
        return PaintNone;
    if (text.startsWith(QLatin1Char('#')))
        return PaintHex;
    if (text.startsWith(QLatin1String("rgb")) || text.startsWith(QLatin1String("RGB")))
        return PaintRgb;
    if (text == QLatin1String("url"))
        return PaintUrl;
    return PaintKeyword;
}

quint32 CSVGConfig::parseColor(const QString &text)
{
    QString t = text;
    if (paintKind(t) == PaintKeyword)
        t = colorKeywords().value(t);

    if (t.startsWith(QLatin1String("rgb")) || t.startsWith(QLatin1String("RGB"))) {
        const int open = t.indexOf(QLatin1Char('('));
        const int close = t.indexOf(QLatin1Char(')'));
        if (close <= open)
            return 0;
        const QStringList parts = t.mid(open + 1, close - open - 1).split(QLatin1Char(','));
        quint32 rgb[3] = {};
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            rgb[i] = componentBits(parts.at(i));
        return packColor(rgb[0], rgb[1], rgb[2]);
    }

    if (t == QLatin1String("none"))
        return 0;

    if (t.size() == 4 && t.startsWith(QLatin1Char('#'))) {
        QString wide(QLatin1Char('#'));
        for (int i = 1; i < 4; ++i)
            wide += QString(2, t.at(i));
        t = wide;
    }
    // "#" and the run of hexadecimal digits after it, as one 32-bit number;
    // a longer run saturates.
    quint64 v = 0;
    if (t.startsWith(QLatin1Char('#'))) {
        for (int i = 1; i < t.size(); ++i) {
            const int digit = hexDigitValue(t.at(i));
            if (digit < 0)
                break;
            v = std::min<quint64>(v * 16 + static_cast<quint64>(digit), 0xFFFFFFFFu);
        }
    }
    return packColor(static_cast<quint32>(v >> 16), static_cast<quint32>(v >> 8),
                     static_cast<quint32>(v));
}

QColor CSVGConfig::color(const QString &text)
{
    const quint32 packed = parseColor(text);
    return toQColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

QColor CSVGConfig::toQColor(quint8 red, quint8 green, quint8 blue)
{
    return QColor(red, green, blue, 255);
}

QString CSVGConfig::colorToHex(quint8 red, quint8 green, quint8 blue)
{
    return QLatin1Char('#') + twoHexDigits(red) + twoHexDigits(green) + twoHexDigits(blue);
}

QString CSVGConfig::colorToHex(const QColor &color)
{
    return colorToHex(static_cast<quint8>(color.red()), static_cast<quint8>(color.green()),
                      static_cast<quint8>(color.blue()));
}

QColor CSVGConfig::contrastColor(const QColor &color)
{
    if (!color.isValid())
        return QColor(Qt::black);
    const int luminance
        = static_cast<int>(color.red() * 0.299 + color.green() * 0.587 + color.blue() * 0.114);
    return 255 - luminance >= 105 ? QColor(Qt::white) : QColor(Qt::black);
}
