#include "shell/runapplication.h"

#include "platform/terminationsignals.h"
#include "services/svgapplication.h"

int runApplication(int &argc, char **argv, const StartupLayers &layers)
{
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
