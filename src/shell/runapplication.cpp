#include "shell/runapplication.h"

#include "platform/terminationsignals.h"
#include "services/svgapplication.h"

int runApplication(int &argc, char **argv, const StartupLayers &layers)
{
    // Read when the application object is made: on a screen of 192 dpi the
    // windows are drawn twice as large, instead of texts being cut in the
    // space the forms give them at 96 dpi.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    SVGApplication app(argc, argv);
    ApplicationShell shell(layers);
    if (!shell.start(ApplicationShell::designFiles(QCoreApplication::arguments())))
        return 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &shell, [&shell](int number) {
        qInfo("Signal %d received; closing the main window", number);
        shell.close();
    });
    return app.exec();
}
