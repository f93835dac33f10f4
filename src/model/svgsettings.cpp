#include "model/svgconfig.h"

#include "platform/serviceconfig.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSettings>
#include <QWriteLocker>

#include <memory>

namespace {

const QString kPositionColor = QStringLiteral("PositionColor");

// The settings file as seen by this thread. Making a QSettings object costs tens
// of microseconds (it checks the file), while lookups run in flattening loops;
// objects of one process share the file's state, so a kept object still sees
// every value written through another one at once. It is made anew when the
// application's names or the default format change (the first lookups can come
// before start-up has named the application).
QSettings &threadSettings()
{
    struct Cache
    {
        QString organization;
        QString application;
        QSettings::Format format = QSettings::NativeFormat;
        std::unique_ptr<QSettings> settings;
    };
    thread_local Cache cache;
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    const QSettings::Format format = QSettings::defaultFormat();
    if (!cache.settings || cache.organization != organization || cache.application != application
        || cache.format != format) {
        cache.settings = std::make_unique<QSettings>();
        cache.organization = organization;
        cache.application = application;
        cache.format = format;
    }
    return *cache.settings;
}

} // namespace

void CSVGConfig::buildDefaults()
{
    QJsonObject d;
    d.insert(QStringLiteral("PlotResolutionX"), 1016);
    d.insert(QStringLiteral("PlotResolutionY"), 1016);
    d.insert(QStringLiteral("PlotPenNum"), 1);
    d.insert(QStringLiteral("PlotForce"), 0);
    d.insert(QStringLiteral("PlotSpeed"), 0);
    d.insert(QStringLiteral("toolOffset"), 0);
    d.insert(QStringLiteral("PlotRotation"), 0);
    d.insert(QStringLiteral("PlotMirrorX"), false);
    d.insert(QStringLiteral("PlotMirrorY"), false);
    d.insert(QStringLiteral("PlotOvercut"), 2.5);
    d.insert(QStringLiteral("PlotCorrection"), -1.2);
    d.insert(QStringLiteral("PlotPrecut"), false);
    d.insert(QStringLiteral("PlotFlat"), 1.2);
    d.insert(QStringLiteral("PlotAutoAlign"), false);
    d.insert(QStringLiteral("BezierFlatteningThreshold"), 0.05);
    d.insert(QStringLiteral("ZoomLimit"), 5);
    d.insert(QStringLiteral("PlotEnd"), 1);
    d.insert(QStringLiteral("PlotOverlap"), 0);
    d.insert(QStringLiteral("NestingMaxJob"), 1);
    // Addresses and the service account are never compiled in; they come from
    // the service configuration beside the program.
    d.insert(QStringLiteral("NestingServer"), ServiceConfig::value(QStringLiteral("NestingServer")).toString());
    d.insert(QStringLiteral("NestingAccount"), ServiceConfig::value(QStringLiteral("NestingAccount")).toString());
    d.insert(QStringLiteral("NestingMinArea"), 0.01);
    d.insert(QStringLiteral("NestingInterval"), 1);
    d.insert(QStringLiteral("AutoSaveInterval"), 30);
    d.insert(QStringLiteral("LineWidth"), 2);
    d.insert(QStringLiteral("TextWidth"), 8);
    d.insert(QStringLiteral("LeftToolBarWidth"), 125);
    d.insert(QStringLiteral("ImageServer"), ServiceConfig::value(QStringLiteral("ImageServer")).toString());
    d.insert(QStringLiteral("Cutoff"), 1520);
    d.insert(QStringLiteral("CutInterval"), 20);
    d.insert(QStringLiteral("Separation"), 5);
    d.insert(QStringLiteral("ExtraPlotter"), QString());
    d.insert(QStringLiteral("AntialiasingThreshold"), 0.03);
    d.insert(QStringLiteral("CanvasWidth"), 15000);
    d.insert(QStringLiteral("CanvasHeight"), 2000);
    d.insert(QStringLiteral("CuttingLength"), 20.0);
    d.insert(QStringLiteral("CuttingGap"), 0.2);
    d.insert(QStringLiteral("CuttingFrame"), 300);
    d.insert(QStringLiteral("SegmentLength"), 500);
    d.insert(QStringLiteral("PreViewImageWidth"), 300);
    d.insert(QStringLiteral("PreViewImageHeight"), 200);
    d.insert(QStringLiteral("NestingHole"), QStringLiteral("Roof Kit"));
    d.insert(QStringLiteral("SavePlt"), false);
    d.insert(QStringLiteral("RedBackground"), QJsonArray {80});
    d.insert(QStringLiteral("FillColor"), QJsonArray {80, 4, 119, 117, 156});
    d.insert(QStringLiteral("ImportEnableUser"), QJsonArray {3, 4});
    // "PositionColor" is added on first use, when a translator can be in place.
    m_defaults = d;
}

QVariant CSVGConfig::value(const QString &key)
{
    CSVGConfig &c = instance();

    // Group "hpgl" is consulted on every call, so what the settings dialog
    // writes takes effect at once.
    {
        const QSettings &file = threadSettings();
        const QString hpglKey = QStringLiteral("hpgl/") + key;
        if (file.contains(hpglKey))
            return file.value(hpglKey);
    }

    {
        QReadLocker lock(&c.m_layerLock);
        const auto server = c.m_serverSettings.constFind(key);
        if (server != c.m_serverSettings.constEnd())
            return QVariant(server.value());
        const auto builtIn = c.m_defaults.constFind(key);
        if (builtIn != c.m_defaults.constEnd())
            return QVariant(builtIn.value());
    }

    if (key == kPositionColor) {
        QMutexLocker once(&c.m_positionColorMutex);
        if (!c.m_positionColorBuilt) {
            const QJsonObject table = c.positionColorTable();
            QWriteLocker lock(&c.m_layerLock);
            c.m_defaults.insert(kPositionColor, table);
            c.m_positionColorBuilt = true;
        }
        QReadLocker lock(&c.m_layerLock);
        return QVariant(c.m_defaults.value(kPositionColor));
    }

    // An unknown key reads as null; the shared defaults are not touched, so
    // readers on other threads never see them change.
    return QVariant(QJsonValue(QJsonValue::Null));
}

void CSVGConfig::setServerSettings(const QJsonObject &settings)
{
    CSVGConfig &c = instance();
    QWriteLocker lock(&c.m_layerLock);
    c.m_serverSettings = settings;
}

QJsonObject CSVGConfig::serverSettings()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_layerLock);
    return c.m_serverSettings;
}

QJsonObject CSVGConfig::defaults()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_layerLock);
    return c.m_defaults;
}

void CSVGConfig::setUserInfo(const QJsonObject &info)
{
    CSVGConfig &c = instance();
    QWriteLocker lock(&c.m_layerLock);
    c.m_userInfo = info;
}

QVariant CSVGConfig::userInfo(const QString &key)
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_layerLock);
    if (c.m_userInfo.isEmpty())
        return QVariant();
    return QVariant(c.m_userInfo.value(key));
}

QSizeF CSVGConfig::canvasSize()
{
    // Read for every new "svg" element: a file may nest thousands of them.
    return threadSettings().value(QStringLiteral("canvas"), QSizeF(15000, 1520)).toSizeF();
}

void CSVGConfig::setCanvasSize(const QSizeF &size)
{
    QSettings().setValue(QStringLiteral("canvas"), size);
}

int CSVGConfig::unit()
{
    return threadSettings().value(QStringLiteral("unit"), 0).toInt();
}

void CSVGConfig::setUnit(int unit)
{
    QSettings().setValue(QStringLiteral("unit"), unit);
}
