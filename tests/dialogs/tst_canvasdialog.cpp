/*
 * Checks how the canvas size dialog fills itself from the stored settings, switches between
 * millimetres and inches, refuses bad custom sizes and stores the result on OK. The tests find the
 * widgets by object name, operate them as a user would and then compare the dialog with CSVGConfig
 * and the raw settings. Stored values outlive a dialog, so cleanup() resets them after each test.
 * Mind the order of the sides: texts read height * length, while QSizeF and QSize hold the length
 * as width.
 */
#include "dialogs/canvasdialog.h"
#include "model/svgconfig.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

using ZorbixTest::ScriptedPrompt;

namespace {
// Gives null when no child has both this name and type T. The callers use the result unchecked, so
// the names must match the dialog's object names.
template<typename T> T *part(const DlgCanvas &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

QRadioButton *radio(const DlgCanvas &dialog, const char *name)
{
    return part<QRadioButton>(dialog, name);
}

void pressOk(DlgCanvas &dialog)
{
    // click() runs the connected slots before it returns, so callers can look at the outcome at
    // once.
    part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

bool canvasStored()
{
    // Asks for the key, not the value, which tells "never written" from "written with the default
    // size".
    return QSettings().contains(QStringLiteral("canvas"));
}
} // namespace

class tst_CanvasDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ZorbixTest::resetSettings(); }

    void defaultSelectsFirstPreset();
    void storedSizeThatIsNoPreset();
    void customSize_data();
    void customSize();
    void presetsAreNotChecked();
    void startInInches();
    void cancelWritesNothing();
};

void tst_CanvasDialog::defaultSelectsFirstPreset()
{
    DlgCanvas dialog;
    auto *presets = part<QComboBox>(dialog, "comboBox_select");
    QVERIFY(radio(dialog, "radioButton_select")->isChecked());
    QVERIFY(radio(dialog, "radioButton_mm")->isChecked());
    QCOMPARE(presets->count(), 9);
    QCOMPARE(presets->currentIndex(), 0);
    // The blanks before the star and at the end belong to the text, and both numbers have two
    // decimals.
    QCOMPARE(presets->itemText(0), QStringLiteral("1520.00 *15000.00 "));
    QCOMPARE(presets->itemText(8), QStringLiteral("15000.00 *1520.00 "));
    // Item data holds millimetres with the length first: the entry shown as 1016 * 15000 carries
    // QSize(15000, 1016).
    QCOMPARE(presets->itemData(3).toSize(), QSize(15000, 1016));
    // Enabling follows only the radio buttons' toggles, and none has toggled.
    QVERIFY(presets->isEnabled());
    QVERIFY(part<QLineEdit>(dialog, "lineEdit_custom")->isEnabled());
    QCOMPARE(dialog.getCanvasSize(), QSizeF(15000, 1520));
}

void tst_CanvasDialog::storedSizeThatIsNoPreset()
{
    // Stored before the dialog is built, because the dialog picks its starting choice from the
    // settings. No preset has this size, so the custom field is selected instead.
    CSVGConfig::setCanvasSize(QSizeF(12000, 1000));
    DlgCanvas dialog;
    QVERIFY(radio(dialog, "radioButton_custom")->isChecked());
    QCOMPARE(part<QLineEdit>(dialog, "lineEdit_custom")->text(),
             QStringLiteral("1000.00 *12000.00 "));
    QVERIFY(!part<QComboBox>(dialog, "comboBox_select")->isEnabled());
    QCOMPARE(dialog.getCanvasSize(), QSizeF(12000, 1000));
}

void tst_CanvasDialog::customSize_data()
{
    QTest::addColumn<bool>("inches");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("stored"); // empty: kept open, nothing written
    QTest::addColumn<QString>("warning");

    const QString tooLarge = QStringLiteral("The maximum canvas size is: 2000*15000mm");
    const QString malformed = QStringLiteral("Please enter the size as width*length.");
    QTest::newRow("height above the maximum") << false << "2100*15000" << QSizeF() << tooLarge;
    QTest::newRow("length above the maximum") << false << "1500*15001" << QSizeF() << tooLarge;
    // The limits are inclusive: 2000 and 15000 pass, while 15001 in the row above does not.
    QTest::newRow("the maximum itself")
        << false << "2000*15000" << QSizeF(15000, 2000) << QString();
    QTest::newRow("blanks and decimals")
        << false << " 1000.5 * 12000 " << QSizeF(12000, 1000.5) << QString();
    // 60 * 25.4 is 1524 and 590 * 25.4 is 14986, both within the limits.
    QTest::newRow("inches") << true << "60*590" << QSizeF(14986, 1524) << QString();
    // 80 * 25.4 is 2032, above 2000. The limit therefore applies to the converted millimetres, not
    // to the number typed.
    QTest::newRow("inches above the maximum") << true << "80*590" << QSizeF() << tooLarge;
    QTest::newRow("not numbers") << false << "abc" << QSizeF() << malformed;
    QTest::newRow("a side of 0") << false << "0*100" << QSizeF() << malformed;
    QTest::newRow("negative") << false << "-10*100" << QSizeF() << malformed;
    QTest::newRow("three parts") << false << "1*2*3" << QSizeF() << malformed;
    QTest::newRow("empty") << false << "" << QSizeF() << malformed;
    QTest::newRow("infinite") << false << "inf*100" << QSizeF() << malformed;
}

void tst_CanvasDialog::customSize()
{
    QFETCH(bool, inches);
    QFETCH(QString, text);
    QFETCH(QSizeF, stored);
    QFETCH(QString, warning);

    ScriptedPrompt prompt;
    DlgCanvas dialog;
    dialog.show();
    radio(dialog, "radioButton_custom")->setChecked(true);
    part<QLineEdit>(dialog, "lineEdit_custom")->setText(text);
    // The unit changes after the text is set: the text stays as typed and is read in the unit
    // selected when OK is pressed.
    if (inches)
        radio(dialog, "radioButton_inch")->setChecked(true);
    pressOk(dialog);

    // A default QSizeF is -1 x -1 and counts as empty, which marks the rows that must be refused.
    if (stored.isEmpty()) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages.at(0).title, QStringLiteral("Warring"));
        QCOMPARE(prompt.messages.at(0).text, warning);
        QVERIFY(!canvasStored());
        // A refused size must not leave the new unit behind either: OK stores both values or
        // neither.
        QVERIFY(!QSettings().contains(QStringLiteral("unit")));
        QCOMPARE(part<QLineEdit>(dialog, "lineEdit_custom")->text(), text);
        return;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(prompt.messages.size(), 0);
    const QSizeF written = CSVGConfig::canvasSize();
    // Converting from inches can leave a tiny rounding error, so the sides are compared to within
    // 1e-9 mm.
    QVERIFY2(qAbs(written.width() - stored.width()) < 1e-9
                 && qAbs(written.height() - stored.height()) < 1e-9,
             qPrintable(QStringLiteral("%1 x %2").arg(written.width()).arg(written.height())));
    QCOMPARE(CSVGConfig::unit(), inches ? 1 : 0);
    // The dialog answers in millimetres even when inches are selected, so this matches the stored
    // size.
    QCOMPARE(dialog.getCanvasSize(), written);
}

void tst_CanvasDialog::presetsAreNotChecked()
{
    ScriptedPrompt prompt;
    DlgCanvas dialog;
    dialog.show();
    // Entry 8 is 15000 high, far above the 2000 allowed for a typed size, and must still be
    // accepted without a message.
    part<QComboBox>(dialog, "comboBox_select")->setCurrentIndex(8);
    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(prompt.messages.size(), 0);
    QCOMPARE(CSVGConfig::canvasSize(), QSizeF(1520, 15000));
}

void tst_CanvasDialog::startInInches()
{
    CSVGConfig::setUnit(1);
    CSVGConfig::setCanvasSize(QSizeF(15000, 1016));
    DlgCanvas dialog;
    auto *presets = part<QComboBox>(dialog, "comboBox_select");
    QVERIFY(radio(dialog, "radioButton_inch")->isChecked());
    QCOMPARE(presets->count(), 9);
    // 1520 / 25.4 is 59.84 and 15000 / 25.4 is 590.55.
    QCOMPARE(presets->itemText(0), QStringLiteral("59.84 *590.55 "));
    QCOMPARE(presets->itemText(8), QStringLiteral("590.55 *59.84 "));
    // The stored size is in millimetres, yet entry 3 is found under its inch text: 1016 / 25.4 is
    // 40.
    QCOMPARE(presets->currentIndex(), 3);
    QCOMPARE(presets->currentText(), QStringLiteral("40.00 *590.55 "));

    // Back to millimetres: the same preset, its text in millimetres; the
    // typed text is not converted.
    auto *custom = part<QLineEdit>(dialog, "lineEdit_custom");
    custom->setText(QStringLiteral("60*590"));
    radio(dialog, "radioButton_mm")->setChecked(true);
    // Still nine: changing the unit must replace the entry texts, not append a second set.
    QCOMPARE(presets->count(), 9);
    QCOMPARE(presets->currentIndex(), 3);
    QCOMPARE(presets->currentText(), QStringLiteral("1016.00 *15000.00 "));
    QCOMPARE(custom->text(), QStringLiteral("60*590"));
    QCOMPARE(dialog.getCanvasSize(), QSizeF(15000, 1016));
}

void tst_CanvasDialog::cancelWritesNothing()
{
    DlgCanvas dialog;
    dialog.show();
    // Unit and preset are both changed, so a write of either one on Cancel would show up below.
    radio(dialog, "radioButton_inch")->setChecked(true);
    part<QComboBox>(dialog, "comboBox_select")->setCurrentIndex(2);
    part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!canvasStored());
    QVERIFY(!QSettings().contains(QStringLiteral("unit")));
}

ZORBIX_TEST_MAIN(tst_CanvasDialog)
#include "tst_canvasdialog.moc"
