#include "dialogs/designdialoglauncher.h"
#include "document/svgdocument.h"
#include "output/dlgplot.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"

#include <QTimer>

class tst_PlotDialogLauncher : public QObject
{
    Q_OBJECT

private slots:
    void plotDialogIsTheCutDialog();
};

void tst_PlotDialogLauncher::plotDialogIsTheCutDialog()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
        "viewBox=\"0 0 1000 1000\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>"));
    DesignDialogLauncher launcher;
    double shownRightEdge = -1.0;
    QString shownName;
    QTimer::singleShot(0, [&]() {
        if (auto *dialog = qobject_cast<DlgPlot *>(QApplication::activeModalWidget())) {
            shownName = dialog->designName();
            // Made from the document handed over: its 100 mm square ends at 100.
            shownRightEdge = dialog->rightEdge();
            dialog->reject();
        }
    });
    QWidget parent;
    QCOMPARE(launcher.openPlotDialog(*document, QStringLiteral("Door"), &parent),
             int(QDialog::Rejected));
    QCOMPARE(shownName, QStringLiteral("Door"));
    QCOMPARE(shownRightEdge, 100.0);
}

ZORBIX_APP_TEST_MAIN(tst_PlotDialogLauncher)
#include "tst_plotdialoglauncher.moc"
