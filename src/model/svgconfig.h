#pragma once

#include "model/svgnameregistry.h"

#include <QJsonObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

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
    static constexpr int BuiltInAttributeCount = 69;

    // The tag id of an element name, or -1 when the name is not in the table.
    static int elementTagId(const QString &name);
    // The name of a tag id; empty outside the table.
    static QString elementName(int tagId);
    // The attribute id of a name; a name met for the first time is registered.
    static int attributeId(const QString &name);
    // The name of an attribute id; empty when the id is unknown.
    static QString attributeName(int id);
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

    // --- Text forms of numbers and lengths ------------------------------------
    // None of these follows the locale: "." is always the decimal point.

    // The text of a number in SVG attributes: "%d" of x truncated toward zero
    // when x lies within 0.0001 of that integer, else "%f" (six decimals).
    static QString numberText(double x);
    static QString intText(int value);
    // Reads a length in one pass: an optional "-", digits, one ".", at most five
    // fraction digits, then the first of "%", "e", "E", "i", "p", "P" decides:
    // "em" x16, "e"/"E" exponent ("Em" does nothing), "in" x96, "pt" x the points
    // factor, "%" /100. Other units ("mm", "cm", "px") leave the number as is.
    static double parseLength(const QString &text);
    // 0 for an empty text, else parseLength truncated toward zero.
    static int parseLengthInt(const QString &text);

    CSVGConfig(const CSVGConfig &) = delete;
    CSVGConfig &operator=(const CSVGConfig &) = delete;

private:
    CSVGConfig();

    void buildElementTable();
    void buildAttributeTable();
    void buildDefaults();
    void buildXmlSpaceFlags();
    QJsonObject positionColorTable();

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
