/*
 * Checks how the resize dialog keeps its scale boxes, result texts and returned size in step. A
 * change to a scale or a typed result runs through the dialog's signals to the other fields, and
 * to the other axis while the uniform box is checked. getResultSize() answers in millimetres
 * whatever unit the fields show. The unit and the stored settings are shared between tests, so
 * cleanup() resets both.
 */
#include "dialogs/sizemodifydialog.h"

#include "model/svgconfig.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>

namespace {
// The dialog's widgets, found by the names the form gives them.
struct Form
{
    // Holds plain pointers to widgets the dialog owns, so a Form must not be used after its dialog
    // is gone. A name that is not in the form leaves a null pointer.
    explicit Form(DlgSizeModify &dialog)
        : originalX(dialog.findChild<QLineEdit *>(QStringLiteral("leOriginalSizeX")))
        , originalY(dialog.findChild<QLineEdit *>(QStringLiteral("leOriginalSizeY")))
        , scaleX(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("dsbScaleX")))
        , scaleY(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("dsbScaleY")))
        , resultX(dialog.findChild<QLineEdit *>(QStringLiteral("leResultSizeX")))
        , resultY(dialog.findChild<QLineEdit *>(QStringLiteral("leResultSizeY")))
        , uniform(dialog.findChild<QCheckBox *>(QStringLiteral("cbUniformAspectRatio")))
    {
    }
    QLineEdit *originalX;
    QLineEdit *originalY;
    QDoubleSpinBox *scaleX;
    QDoubleSpinBox *scaleY;
    QLineEdit *resultX;
    QLineEdit *resultY;
    QCheckBox *uniform;
};

// textEdited only fires for typing, so the fields are typed into.
void retype(QLineEdit *edit, const QString &text)
{
    // clear() is a change by code and sends no textEdited; the dialog first reacts to the key
    // clicks that follow.
    edit->clear();
    QTest::keyClicks(edit, text);
}
} // namespace

class tst_SizeModifyDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        CSVGConfig::setUnit(0);
        ZorbixTest::resetSettings();
    }

    void initialTexts()
    {
        DlgSizeModify dialog(QSizeF(12.5, 40));
        Form form(dialog);
        QCOMPARE(form.originalX->text(), QStringLiteral("12.50 "));
        QCOMPARE(form.resultX->text(), QStringLiteral("12.50 "));
        QCOMPARE(form.originalY->text(), QStringLiteral("40.00 "));
        QCOMPARE(form.resultY->text(), QStringLiteral("40.00 "));
        QVERIFY(form.uniform->isChecked());
        QCOMPARE(dialog.getResultSize(), QSizeF(12.5, 40));
    }

    void aspectSettingReadNeverWritten()
    {
        // Stored before the dialog is built, because the constructor is where the check box gets
        // its first state.
        QSettings().setValue(QStringLiteral("size_modify/aspect_ratio"), false);
        {
            DlgSizeModify dialog(QSizeF(10, 10));
            Form form(dialog);
            QVERIFY(!form.uniform->isChecked());
            // Moves the box away from the stored false, so a write during accept() would show up
            // as true below.
            form.uniform->setChecked(true);
            dialog.accept();
        }
        QCOMPARE(QSettings().value(QStringLiteral("size_modify/aspect_ratio")).toBool(), false);
    }

    void uniformScale()
    {
        DlgSizeModify dialog(QSizeF(50, 20));
        Form form(dialog);
        // Uniform is on by default, so the factor 2 is passed to Y as well: 50 x 2 = 100 and 20 x
        // 2 = 40.
        form.scaleX->setValue(2);
        QCOMPARE(form.scaleY->value(), 2.0);
        // The shown texts "50.00 " and "20.00 " count three characters after the point.
        QCOMPARE(form.resultX->text(), QStringLiteral("100.000"));
        QCOMPARE(form.resultY->text(), QStringLiteral("40.000"));
        QCOMPARE(dialog.getResultSize(), QSizeF(100, 40));

        // With uniform off each axis keeps its own factor: the width stays 50 x 2 = 100 while the
        // height becomes 20 x 0.5 = 10.
        form.uniform->setChecked(false);
        form.scaleY->setValue(0.5);
        QCOMPARE(form.scaleX->value(), 2.0);
        QCOMPARE(dialog.getResultSize(), QSizeF(100, 10));
    }

    void typedResult_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shownX");
        QTest::addColumn<QString>("shownY");
        QTest::addColumn<QSizeF>("result");

        // A 50 x 20 mm piece, uniform on. Y keeps the three characters after
        // the point of its first text "20.00 ".
        QTest::newRow("trailing point") << "25." << 0.5 << "25."
                                        << "10.000" << QSizeF(25, 10);
        // 25.1 / 50 = 0.502, and 20 x 0.502 = 10.04, padded to three decimals. The typed field
        // keeps its own text.
        QTest::newRow("one decimal") << "25.1" << 0.502 << "25.1"
                                     << "10.040" << QSizeF(25.1, 10.04);
        // Text without a number turns into "0" and leaves the scale boxes at 0.1, yet the returned
        // size is the original one and not zero.
        QTest::newRow("no number") << "abc" << 0.1 << "0"
                                   << "0.000" << QSizeF(50, 20);
        // An emptied field reads 0 and returns the original size.
        QTest::newRow("emptied") << "" << 0.1 << "0"
                                 << "0.000" << QSizeF(50, 20);
        // 6000 mm is 120 times: the box stops at 99.99, the texts do not.
        QTest::newRow("beyond the box") << "6000" << 99.99 << "6000"
                                        << "2400.000" << QSizeF(6000, 2400);
    }

    void typedResult()
    {
        QFETCH(QString, typed);
        QFETCH(double, scale);
        QFETCH(QString, shownX);
        QFETCH(QString, shownY);
        QFETCH(QSizeF, result);

        DlgSizeModify dialog(QSizeF(50, 20));
        Form form(dialog);
        // Emptied by a key press and not by clear(): the "emptied" row types nothing afterwards,
        // so the Backspace is its only textEdited.
        form.resultX->selectAll();
        QTest::keyClick(form.resultX, Qt::Key_Backspace);
        QTest::keyClicks(form.resultX, typed);

        // A spin box rounds to its decimals, so the expected 0.502 needs a box with at least three
        // of them.
        QCOMPARE(form.scaleX->value(), scale);
        QCOMPARE(form.scaleY->value(), scale);
        QCOMPARE(form.resultX->text(), shownX);
        QCOMPARE(form.resultY->text(), shownY);
        // The size must not come from the scale box: in the 6000 row that would give 50 x 99.99 =
        // 4999.5. The tolerance absorbs rounding in the division and multiplication.
        const QSizeF size = dialog.getResultSize();
        QVERIFY2(qAbs(size.width() - result.width()) < 1e-9,
                 qPrintable(QString::number(size.width())));
        QVERIFY2(qAbs(size.height() - result.height()) < 1e-9,
                 qPrintable(QString::number(size.height())));
    }

    void inchMode()
    {
        CSVGConfig::setUnit(1);
        // The constructor takes millimetres even in inch mode; 25.4 and 50.8 mm show as 1 and 2
        // inches.
        DlgSizeModify dialog(QSizeF(25.4, 50.8));
        Form form(dialog);
        QCOMPARE(form.originalX->text(), QStringLiteral("1.00 "));
        QCOMPARE(form.originalY->text(), QStringLiteral("2.00 "));

        // The typed 2 means inches, so the factor is 2 / 1 = 2, Y shows 2 x 2 = 4 inches, and the
        // returned size is 50.8 x 101.6 mm.
        retype(form.resultX, QStringLiteral("2"));
        QCOMPARE(form.scaleX->value(), 2.0);
        QCOMPARE(form.resultY->text(), QStringLiteral("4.000"));
        QCOMPARE(dialog.getResultSize(), QSizeF(50.8, 101.6));

        form.resultY->clear(); // an emptied field falls back to millimetres, not inches
        // The fallback is the original height as handed to the constructor; converting it once
        // more would give 50.8 x 25.4 = 1290.32.
        QCOMPARE(dialog.getResultSize().height(), 50.8);
    }

    // A straight line has no height: no factor can change it, and no "inf"
    // or "nan" may reach its fields.
    void zeroAxisStays()
    {
        DlgSizeModify dialog(QSizeF(30, 0));
        Form form(dialog);
        // Uniform is on, but the factor stops at the zero axis: the Y box stays at 1.0 and its
        // text keeps the two decimals of the first display.
        form.scaleX->setValue(2);
        QCOMPARE(form.resultX->text(), QStringLiteral("60.000"));
        QCOMPARE(form.scaleY->value(), 1.0);
        QCOMPARE(form.resultY->text(), QStringLiteral("0.00 "));

        // A factor from this entry would be 5 / 0. Neither scale box moves, and the height is
        // still returned as 0.
        retype(form.resultY, QStringLiteral("5"));
        QCOMPARE(form.scaleY->value(), 1.0);
        QCOMPARE(form.scaleX->value(), 2.0);
        QCOMPARE(dialog.getResultSize(), QSizeF(60, 0));

        // The zero axis still passes its factor on: X becomes 30 x 3 = 90, while the Y box goes
        // back to 1.0.
        form.scaleY->setValue(3);
        QCOMPARE(form.scaleX->value(), 3.0);
        QCOMPARE(form.resultX->text(), QStringLiteral("90.000"));
        QCOMPARE(form.scaleY->value(), 1.0);
        for (const QLineEdit *edit : { form.resultX, form.resultY }) {
            QVERIFY(!edit->text().contains(QLatin1String("inf")));
            QVERIFY(!edit->text().contains(QLatin1String("nan")));
        }
    }
};

ZORBIX_TEST_MAIN(tst_SizeModifyDialog)
#include "tst_sizemodifydialog.moc"
