// A program that keeps editing a design until it is killed: the autosave
// test kills it with SIGKILL and checks what its autosave file holds. It runs
// in the environment its parent test made (home, data folders, offscreen).

#include "canvas/fakecanvashost.h"
#include "canvas/svgview.h"
#include "model/svgconfig.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("AutoSaveInterval"), 1 } });

    QFile design(QString::fromLocal8Bit(argv[1]));
    if (!design.open(QIODevice::ReadOnly))
        return 3;
    ZorbixTest::FakeCanvasHost host;
    CSVGView view(&host);
    view.setDocumentName(QStringLiteral("New File1"));
    view.loadData(design.readAll());

    // An edit every few milliseconds: every autosave tick has something to write.
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, &view,
                     [&view]() { view.document().setModified(true); });
    edits.start(5);
    return app.exec();
}
