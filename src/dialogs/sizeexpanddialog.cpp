#include "dialogs/sizeexpanddialog.h"

#include "model/svgconfig.h"
#include "ui_sizeexpanddialog.h"

namespace {
constexpr int kInchUnit = 1;
constexpr double kMmPerInch = 25.4;
} // namespace

DlgSizeExpand::DlgSizeExpand(bool withInward, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UISizeExpand>())
{
    ui->setupUi(this);
    const int unit = CSVGConfig::unit();
    if (unit == kInchUnit) {
        // The captions follow the unit; the distances they stand for stay 2, 3 and 5 mm.
        ui->radioButton_5mm->setText(CSVGConfig::lengthText(2.0, false, unit, 3));
        ui->radioButton_10mm->setText(CSVGConfig::lengthText(3.0, false, unit, 3));
        ui->radioButton_15mm->setText(CSVGConfig::lengthText(5.0, false, unit, 3));
    }
    ui->radioButton_5mm->setChecked(true);
    ui->checkBox_overall->hide();
    ui->radioButton_in->setVisible(withInward);
    if (!withInward)
        ui->radioButton_out->setText(tr("Expand All"));
}

DlgSizeExpand::~DlgSizeExpand() = default;

SizeExpandValue DlgSizeExpand::getExpandValue() const
{
    double size = 2.0;
    if (ui->radioButton_custom->isChecked()) {
        size = ui->doubleSpinBox_custom->value();
        if (CSVGConfig::unit() == kInchUnit)
            size *= kMmPerInch;
    } else if (ui->radioButton_10mm->isChecked()) {
        size = 3.0;
    } else if (ui->radioButton_15mm->isChecked()) {
        size = 5.0;
    }
    SizeExpandValue value;
    value.overall = ui->checkBox_overall->isChecked();
    value.distance = ui->radioButton_out->isChecked() ? size : -size;
    return value;
}
