#include "mainwindow/mainframe.h"
#include "model/svgconfig.h"
#include "platform/terminationsignals.h"
#include "services/svgapplication.h"

#include <QScreen>

int main(int argc, char *argv[])
{
    SVGApplication app(argc, argv);

    // The element model converts point sizes with these factors.
    CSVGConfig::setUnitFactors(3.7795276641845703, 0.35269999504089355, 1.333039388414818,
                               0.7501653804762278);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CSVGConfig::setInterfaceScale(
            CSVGConfig::interfaceScaleForDpi(screen->logicalDotsPerInch()));

    CMainFrame window;
    // A termination request closes the window as Quit does, so the same
    // questions are asked and the same state is kept.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window, [&window](int number) {
        qInfo("Signal %d received; closing the main window", number);
        window.close();
    });
    window.resize(1350, 750);
    window.show();
    qInfo("Main window shown");
    return app.exec();
}
