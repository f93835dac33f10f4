/*
 * Opens the real modal dialogs through DesignDialogLauncher and checks which dialog class appeared
 * and what came back after OK or Cancel. A modal dialog holds up the calling test until it closes,
 * so the clicks are queued on a zero timer beforehand and run inside the dialog's own event loop.
 * The queued code writes what it saw into local variables of the test, which are compared once the
 * launcher call has returned. Settings are reset between tests so that values left by one do not
 * reach the next.
 */
#include "dialogs/designdialoglauncher.h"
#include "dialogs/menucolor.h"
#include "dialogs/toolbuttoncolormenu.h"
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "output/dlgplot.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
// Clicks the named button of the modal dialog that is open at the time.
void clickInModalDialog(const QString &buttonName, QString *dialogClass = nullptr)
{
    // The lambda runs when an event loop next spins, so this function has to be called before the
    // code that opens the dialog. It copies the button name but keeps the raw pointer, so the
    // string behind dialogClass must live until then. A failing QVERIFY in here leaves the lambda,
    // not the test function.
    QTimer::singleShot(0, [buttonName, dialogClass] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        // Recorded before the button lookup, so the class is known even if the lookup fails.
        if (dialogClass)
            *dialogClass = QString::fromLatin1(modal->metaObject()->className());
        auto *button = modal->findChild<QPushButton *>(buttonName);
        if (!button) {
            // The canvas dialog's buttons live in its button box.
            auto *box = modal->findChild<QDialogButtonBox *>();
            if (!box)
                modal->close(); // a failed lookup must not leave the test waiting
            QVERIFY(box);
            // A name that is no push button's object name ends up here: "ok" maps to the Ok
            // button, anything else to Cancel.
            button = box->button(buttonName == QLatin1String("ok") ? QDialogButtonBox::Ok
                                                                   : QDialogButtonBox::Cancel);
        }
        QVERIFY(button);
        button->click();
    });
}
} // namespace

// QTest runs the private slots in declaration order; a slot ending in _data supplies the rows for
// its namesake.
class tst_DesignDialogLauncher : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after every data row too, not just once per test function.
    void cleanup() { ZorbixTest::resetSettings(); }

    void fillEntriesRunTheDialogs_data();
    void fillEntriesRunTheDialogs();
    void canvasDialog();
    void aboutDialog();
    void sizeDialogs_data();
    void sizeDialogs();
    void plotDialogIsTheCutDialog();
};

void tst_DesignDialogLauncher::fillEntriesRunTheDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("firstLine"); // empty: cancelled, nothing emitted
    QTest::newRow("gradual OK") << "gradual"
                                << "pushButtonOK"
                                << "CDlgGradient"
                                << "<linearGradient x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">";
    QTest::newRow("gradual Cancel") << "gradual"
                                    << "pushButtonCancel"
                                    << "CDlgGradient" << QString();
    QTest::newRow("pattern OK") << "pattern"
                                << "pushButtonOK"
                                << "CDlgPattern"
                                << "<pattern patternUnits=\"userSpaceOnUse\" "
                                   "patternContentUnits=\"userSpaceOnUse\" height=\"10\" "
                                   "width=\"10\">";
    QTest::newRow("pattern Cancel") << "pattern"
                                    << "pushButtonCancel"
                                    << "CDlgPattern" << QString();
}

void tst_DesignDialogLauncher::fillEntriesRunTheDialogs()
{
    QFETCH(QString, entry);
    QFETCH(QString, button);
    QFETCH(QString, dialogClass);
    QFETCH(QString, firstLine);

    DesignDialogLauncher launcher;
    DialogLauncher::Override use(launcher);
    CToolButtonColorMenu fill(CToolButtonColorMenu::FillColor, Qt::blue, nullptr);
    QSignalSpy gradients(&fill, &CToolButtonColorMenu::colorSelectedRadient);
    QSignalSpy patterns(&fill, &CToolButtonColorMenu::colorSelectedPattern);
    QString shown;
    // Queued ahead of the trigger below, which does not return until the dialog is closed.
    clickInModalDialog(button, &shown);
    for (QAction *action : fill.colorMenu()->actions()) {
        if (action->text() == entry)
            action->trigger();
    }
    QCOMPARE(shown, dialogClass);
    QSignalSpy &spy = entry == QLatin1String("gradual") ? gradients : patterns;
    // Both spies are added up so that a signal of the wrong fill kind counts as well: OK must give
    // one signal in total, Cancel none.
    QCOMPARE(gradients.size() + patterns.size(), firstLine.isEmpty() ? 0 : 1);
    if (!firstLine.isEmpty())
        QCOMPARE(spy.at(0).at(0).toString().section(QLatin1Char('\n'), 0, 0), firstLine);
}

void tst_DesignDialogLauncher::canvasDialog()
{
    DesignDialogLauncher launcher;
    QWidget window;
    QString shown;
    clickInModalDialog(QStringLiteral("ok"), &shown);
    const std::optional<QSizeF> size = launcher.runCanvasDialog(&window);
    QCOMPARE(shown, QStringLiteral("DlgCanvas"));
    QVERIFY(size.has_value());
    // OK on an untouched dialog returns the default size, and the configuration must hold the same
    // size afterwards.
    QCOMPARE(*size, QSizeF(15000, 1520));
    QCOMPARE(CSVGConfig::canvasSize(), QSizeF(15000, 1520));

    clickInModalDialog(QStringLiteral("cancel"));
    QVERIFY(!launcher.runCanvasDialog(&window).has_value());
}

void tst_DesignDialogLauncher::aboutDialog()
{
    DesignDialogLauncher launcher;
    QString shown;
    clickInModalDialog(QStringLiteral("ButtonOK"), &shown);
    launcher.runAboutDialog();
    QCOMPARE(shown, QStringLiteral("CDlgAbout"));
}

void tst_DesignDialogLauncher::sizeDialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Cancel") << "cancel";
}

void tst_DesignDialogLauncher::sizeDialogs()
{
    QFETCH(QString, button);
    const bool accept = button == QLatin1String("ok");
    DesignDialogLauncher launcher;

    QString dialogClass;
    // This dialog's buttons are found by object name, so the row's "ok" or "cancel" is turned into
    // okButton or cancelButton first.
    clickInModalDialog(accept ? QStringLiteral("okButton") : QStringLiteral("cancelButton"),
                       &dialogClass);
    const std::optional<QSizeF> size = launcher.runSizeModifyDialog(QSizeF(40, 20), nullptr);
    QCOMPARE(dialogClass, QStringLiteral("DlgSizeModify"));
    QCOMPARE(size.has_value(), accept);
    if (accept)
        QCOMPARE(*size, QSizeF(40, 20)); // unchanged fields give the size back

    QString title;
    // Started before the click's timer, so the fields are filled in before the dialog closes.
    // Capturing by reference works because the dialog runs while this function is still on the
    // stack.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        title = modal->windowTitle();
        modal->findChild<QRadioButton *>(QStringLiteral("radioButton_in"))->setChecked(true);
        modal->findChild<QRadioButton *>(QStringLiteral("radioButton_custom"))->setChecked(true);
        modal->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_custom"))->setValue(2.5);
    });
    clickInModalDialog(button);
    const std::optional<double> distance
        = launcher.runSizeExpandDialog(true, QStringLiteral("Inset Expansion"), nullptr);
    QCOMPARE(title, QStringLiteral("Inset Expansion"));
    QCOMPARE(distance.has_value(), accept);
    // The spin box holds 2.5; with radioButton_in chosen the distance comes back negated.
    if (accept)
        QCOMPARE(*distance, -2.5);
}

void tst_DesignDialogLauncher::plotDialogIsTheCutDialog()
{
    ZorbixTest::ScriptedPrompt prompt;
    // 1000 mm over 1000 viewBox units makes one unit one millimetre, so the expected right edge
    // can be read straight from the rect.
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
        "viewBox=\"0 0 1000 1000\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>"));
    DesignDialogLauncher launcher;
    // Stays at -1 if the drawing is not ready within five seconds, which makes the last comparison
    // fail.
    double shownRightEdge = -1.0;
    QString shownName;
    QTimer::singleShot(0, [&]() {
        if (auto *dialog = qobject_cast<DlgPlot *>(QApplication::activeModalWidget())) {
            shownName = dialog->designName();
            // Made from the document handed over: its 100 mm square ends at 100.
            if (QTest::qWaitFor([dialog] { return dialog->isDrawingReady(); }, 5000))
                shownRightEdge = dialog->rightEdge();
            // Ends the modal loop and supplies the Rejected result that openPlotDialog passes
            // back.
            dialog->reject();
        }
    });
    QWidget parent;
    QCOMPARE(launcher.openPlotDialog(*document, QStringLiteral("Door"), &parent),
             int(QDialog::Rejected));
    QCOMPARE(shownName, QStringLiteral("Door"));
    QCOMPARE(shownRightEdge, 100.0);
}

ZORBIX_APP_TEST_MAIN(tst_DesignDialogLauncher)
#include "tst_designdialoglauncher.moc"
