/*
 * Checks how the expand dialog turns its size buttons, custom box and direction buttons into one
 * signed distance in millimetres, positive outward and negative inward. The tests build the dialog
 * without running it, reach its widgets by object name and read getExpandValue(). The unit is
 * shared static state in CSVGConfig, so distance() sets it before building the dialog, and
 * cleanup() puts it back.
 */
#include "dialogs/sizeexpanddialog.h"

#include "model/svgconfig.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>

namespace {
// The name must be an object name from the form: findChild gives null otherwise, and the callers
// use the result unchecked.
QRadioButton *radio(DlgSizeExpand &dialog, const char *name)
{
    return dialog.findChild<QRadioButton *>(QLatin1String(name));
}
} // namespace

class tst_SizeExpandDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, so a row in inches cannot
    // affect the next one.
    void cleanup() { CSVGConfig::setUnit(0); }

    void initialState()
    {
        DlgSizeExpand outwardOnly(false);
        QVERIFY(radio(outwardOnly, "radioButton_5mm")->isChecked());
        QVERIFY(!radio(outwardOnly, "radioButton_custom")->isChecked());
        QCOMPARE(radio(outwardOnly, "radioButton_out")->text(), QStringLiteral("Expand All"));
        QVERIFY(radio(outwardOnly, "radioButton_in")->isHidden());
        const auto *overall
            = outwardOnly.findChild<QCheckBox *>(QStringLiteral("checkBox_overall"));
        QVERIFY(overall->isHidden());
        QVERIFY(outwardOnly.getExpandValue().overall);
        QCOMPARE(outwardOnly.getExpandValue().distance, 2.0);

        DlgSizeExpand both(true);
        QCOMPARE(radio(both, "radioButton_out")->text(), QStringLiteral("Outward"));
        QVERIFY(!radio(both, "radioButton_in")->isHidden());
    }

    void distance_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("inward");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("custom");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("caption");

        // The object names do not tell the size: radioButton_5mm yields 2 mm, radioButton_10mm 3
        // mm and radioButton_15mm 5 mm.
        QTest::newRow("2 mm out") << 0 << false << "radioButton_5mm" << 0.0 << 2.0 << "2mm";
        QTest::newRow("3 mm in") << 0 << true << "radioButton_10mm" << 0.0 << -3.0 << "3mm";
        QTest::newRow("5 mm out") << 0 << false << "radioButton_15mm" << 0.0 << 5.0 << "5mm";
        QTest::newRow("custom mm in")
            << 0 << true << "radioButton_custom" << 7.5 << -7.5 << "Custom";
        QTest::newRow("custom 0") << 0 << false << "radioButton_custom" << 0.0 << 0.0 << "Custom";
        // Negating 0.0 gives -0.0, which compares equal to 0.0; only the sign bit check in
        // distance() tells this row from the one above.
        QTest::newRow("custom 0 inward")
            << 0 << true << "radioButton_custom" << 0.0 << -0.0 << "Custom";
        // The custom box is read in the current unit: 0.5 in x 25.4 = 12.7 mm.
        QTest::newRow("inch custom 0.5")
            << 1 << false << "radioButton_custom" << 0.5 << 12.7 << "Custom";
        // The fixed sizes stay metric in inch mode and only the caption is converted: 2 / 25.4 =
        // 0.0787, shown as 0.079.
        QTest::newRow("inch 2 mm") << 1 << false << "radioButton_5mm" << 0.0 << 2.0 << "0.079 in";
        QTest::newRow("inch 3 mm") << 1 << true << "radioButton_10mm" << 0.0 << -3.0 << "0.118 in";
        QTest::newRow("inch 5 mm") << 1 << false << "radioButton_15mm" << 0.0 << 5.0 << "0.197 in";
    }

    void distance()
    {
        QFETCH(int, unit);
        QFETCH(bool, inward);
        QFETCH(QString, choice);
        QFETCH(double, custom);
        QFETCH(double, expected);
        QFETCH(QString, caption);

        CSVGConfig::setUnit(unit);
        DlgSizeExpand dialog(inward);
        QRadioButton *button = dialog.findChild<QRadioButton *>(choice);
        QCOMPARE(button->text(), caption);
        button->setChecked(true);
        // Set for the fixed sizes too, where 0.0 must have no influence on the result.
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_custom"))
            ->setValue(custom);
        if (inward)
            radio(dialog, "radioButton_in")->setChecked(true);

        const double distance = dialog.getExpandValue().distance;
        QVERIFY(qAbs(distance - expected) < 1e-9);
        QCOMPARE(std::signbit(distance), std::signbit(expected));
    }

    // The hidden inward button cannot be reached: whatever the size, outward.
    void withoutInwardAlwaysPositive()
    {
        DlgSizeExpand dialog(false);
        radio(dialog, "radioButton_custom")->setChecked(true);
        // A spin box clamps setValue to its range, so reading back 1000.0 also needs a maximum of
        // at least 1000.
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_custom"))->setValue(1000);
        QVERIFY(radio(dialog, "radioButton_out")->isChecked());
        QCOMPARE(dialog.getExpandValue().distance, 1000.0);
    }
};

ZORBIX_TEST_MAIN(tst_SizeExpandDialog)
#include "tst_sizeexpanddialog.moc"
