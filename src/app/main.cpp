#include "model/svgconfig.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.7.1"));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    // The element model converts point sizes with these factors.
    CSVGConfig::setUnitFactors(3.7795276641845703, 0.35269999504089355, 1.333039388414818,
                               0.7501653804762278);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CSVGConfig::setInterfaceScale(CSVGConfig::interfaceScaleForDpi(screen->logicalDotsPerInch()));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZORBIX %1").arg(QCoreApplication::applicationVersion()));
    window.resize(1350, 750);
    window.show();
    return app.exec();
}
