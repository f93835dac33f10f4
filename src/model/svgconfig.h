#pragma once

#include "model/svgnameregistry.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QReadWriteLock>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <atomic>

// The process-wide configuration: the SVG vocabulary tables, the unit factors
// and the interface scale, and the settings store that layers group "hpgl" of
// the settings file over the server-provided settings over the built-in
// defaults.
//
// The object is built on first use, so every caller (static initialisers
// included) finds it complete. All operations are static and safe to call from
// worker threads.
class CSVGConfig
{
public:
    static CSVGConfig &instance();

    // --- Vocabulary --------------------------------------------------------
    static constexpr int ElementNameCount = 97;
    static constexpr int BuiltInAttributeCount = 70;

    // The tag id of an element name, or -1 when the name is not in the table.
    static int elementTagId(const QString &name);
    // The name of a tag id; empty outside the table.
    static QString elementName(int tagId);
    // The attribute id of a name; a name met for the first time is registered.
    static int attributeId(const QString &name);
    // The name of an attribute id; empty when the id is unknown.
    static QString attributeName(int id);
    // Every registered name, indexed by id (a copy: registration may go on).
    static QStringList attributeNames();
    static bool isPresentationAttribute(int id);
    static bool isXmlSpace(QChar c);
    // The 256 XML white-space flags, for scanners that test characters in a loop.
    static const std::array<quint16, 256> &xmlSpaceFlags();

    // --- Settings store ----------------------------------------------------
    static QVariant value(const QString &key);
    static void setServerSettings(const QJsonObject &settings);
    static QJsonObject serverSettings();
    // The built-in defaults (with the position-colour table once it was built).
    static QJsonObject defaults();
    static void setUserInfo(const QJsonObject &info);
    static QVariant userInfo(const QString &key);
    static QSizeF canvasSize();
    static void setCanvasSize(const QSizeF &size);
    static int unit();
    static void setUnit(int unit);

    // --- Unit factors and interface scale (1.0 until start-up sets them) ----
    static double pixelsPerMm();
    static double mmPerPoint();
    static double pixelsPerPoint();
    static double pointsPerPixel();
    static double interfaceScale();
    static void setUnitFactors(double pixelsPerMm, double mmPerPoint, double pixelsPerPoint,
                               double pointsPerPixel);
    static void setInterfaceScale(double scale);
    // The interface scale for a screen's logical DPI: DPI / 96 bucketed to
    // 1.0, 1.25, 1.5, 1.75 or 2.0.
    static double interfaceScaleForDpi(double logicalDpi);

    // --- Text forms of numbers, lengths and colours -------------------------
    // None of these follows the locale: "." is always the decimal point.

    // The text of a number in SVG attributes: "%d" of x truncated toward zero
    // when x lies within 0.0001 of that integer, else "%f" (six decimals).
    static QString numberText(double x);
    // numberText(x) appended to text.
    static void appendNumberText(QString &text, double x);
    // The number numberText(x) reads back as (parseLength), without the
    // text: what an outline written as text holds once read.
    static double writtenNumber(double x);
    static QString intText(int value);
    // The fraction digits parseLength reads; more are passed over.
    static constexpr int LengthFractionDigits = 5;
    // A length in fixed notation, no trailing zeros, as many decimals as
    // parseLength reads ("15000", "123456.75"); "0" for a number that is not
    // finite.
    static QString lengthNumberText(double millimetres);
    // The same with "mm": a length attribute in millimetres.
    static QString millimetreText(double millimetres);
    // Reads a length in one pass: an optional "-", digits, one ".", at most five
    // fraction digits, then the first of "%", "e", "E", "i", "p", "P" decides:
    // "em" x16, "e"/"E" exponent ("Em" does nothing), "in" x96, "pt" x the points
    // factor, "%" /100. Other units ("mm", "cm", "px") leave the number as is.
    static double parseLength(const QString &text);
    // The same on a piece of a longer text, read in place.
    static double parseLength(QStringView text);
    // 0 for an empty text, else parseLength truncated toward zero.
    static int parseLengthInt(const QString &text);
    static int parseLengthInt(QStringView text);
    // For display: "%1 %2" with the value in fixed notation with the given
    // decimals and "mm", or divided by 25.4 with "in" when unit is 1. With
    // hideUnit the unit word is empty (the text ends in a blank).
    static QString lengthText(double millimetres, bool hideUnit, int unit, int precision);

    // Colours. A packed colour holds red in bits 0-7, green in 8-15, blue in
    // 16-23 and 0xFF in 24-31; 0 means no colour.
    enum PaintKind { PaintNone = 0, PaintHex = 1, PaintRgb = 2, PaintKeyword = 3, PaintUrl = 4 };
    // 0 for an empty text or one beginning with "none", 1 for "#...", 2 for
    // "rgb..."/"RGB...", 4 for exactly "url", else 3 (a keyword).
    static int paintKind(const QString &text);
    // "none" and malformed "rgb(" texts give 0; unknown keywords, empty text and
    // "url(#id)" give opaque black.
    static quint32 parseColor(const QString &text);
    // parseColor as an opaque QColor ("none" becomes opaque black).
    static QColor color(const QString &text);
    static QColor toQColor(quint8 red, quint8 green, quint8 blue);
    // "#RRGGBB" in upper-case hexadecimal; the QColor form ignores alpha.
    static QString colorToHex(quint8 red, quint8 green, quint8 blue);
    static QString colorToHex(const QColor &color);
    // White or black, whichever reads better on the colour.
    static QColor contrastColor(const QColor &color);
    // The 147 SVG colour keywords, each mapped to "rgb(r,g,b)".
    static const QMap<QString, QString> &colorKeywords();

    // Other text helpers.
    // The id of "url(#id)" or "#id"; a text without "#" and ")" is returned whole.
    static QString urlRefId(const QString &text);
    // The pieces between runs of any of the delimiter characters; never empty pieces.
    static QStringList split(const QString &text, const QString &delimiters);
    // Replaces every occurrence, never searching the inserted text again. An
    // empty search text leaves the text unchanged.
    static QString replaceAll(const QString &text, const QString &search,
                              const QString &replacement);
    // The local time as "MMddhhmmss" followed by a running number, unique within
    // the run (safe from any thread).
    static QString timestampText();

    // Geometry shared by the shape hit tests.
    // Quadrant winding test over the closed polygon; boundary points may fall
    // either way. An empty polygon contains nothing.
    static bool pointInPolygon(const QVector<QPointF> &polygon, const QPointF &point);
    static bool pointInPolygon(const QList<QPointF> &polygon, const QPointF &point);
    // The segment a -> b moved sideways by d along its normal (dy, -dx) / length;
    // a zero-length segment gives (0, 0) for both.
    static void sidePoints(const QPointF &a, const QPointF &b, double d, QPointF &sideA,
                           QPointF &sideB);

    CSVGConfig(const CSVGConfig &) = delete;
    CSVGConfig &operator=(const CSVGConfig &) = delete;

private:
    CSVGConfig();

    void buildColorKeywords();
    void buildElementTable();
    void buildAttributeTable();
    void buildDefaults();
    void buildXmlSpaceFlags();
    QJsonObject positionColorTable();

    // Colour keywords, fixed after construction.
    QMap<QString, QString> m_colorKeywords;
    // Running number of timestampText.
    std::atomic<int> m_stampCounter { 0 };

    // Vocabulary. The element table and flags are fixed after construction;
    // the attribute table grows under m_attributeLock.
    CSVGNameRegistry m_elementRegistry;
    QStringList m_elementNames;
    mutable QReadWriteLock m_attributeLock;
    CSVGNameRegistry m_attributeRegistry;
    QStringList m_attributeNames;
    std::array<quint16, 256> m_presentationFlags {};
    std::array<quint16, 256> m_xmlSpaceFlags {};

    // Settings layers.
    mutable QReadWriteLock m_layerLock;
    QJsonObject m_serverSettings;
    QJsonObject m_defaults;
    QJsonObject m_userInfo;
    QMutex m_positionColorMutex;
    bool m_positionColorBuilt = false;

    // Unit factors.
    mutable QReadWriteLock m_factorLock;
    double m_pixelsPerMm = 1.0;
    double m_mmPerPoint = 1.0;
    double m_pixelsPerPoint = 1.0;
    double m_pointsPerPixel = 1.0;
    double m_interfaceScale = 1.0;
};
