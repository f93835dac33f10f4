/*
 * Lets the user choose a canvas size from a preset list or type one, in millimetres or inches.
 * Sizes are kept in millimetres throughout; the unit affects how they are shown and how typed text
 * is read. The constructor loads the stored unit and size, and accept checks a typed size before
 * it stores both.
 */
#include "dialogs/canvasdialog.h"

#include "model/svgconfig.h"
#include "platform/userprompt.h"
#include "ui_canvasdialog.h"

#include <cmath>

namespace {
constexpr int kMillimetres = 0;
constexpr int kInches = 1;
constexpr double kMmPerInch = 25.4;

bool isUsableSide(double side)
{
    return std::isfinite(side) && side > 0.0;
}
} // namespace

// Millimetres, with the width first, whereas the dialog shows the height first. The entries' order
// fixes the list indexes that refillPresets restores.
const std::array<QSize, 9> canvasPresetSizes = {
    QSize(15000, 1520), QSize(15000, 1500), QSize(15000, 1220),
    QSize(15000, 1016), QSize(15000, 920),  QSize(15000, 760),
    QSize(15000, 610),  QSize(15000, 500),  QSize(1520, 15000),
};

DlgCanvas::DlgCanvas(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UICanvas>())
{
    ui->setupUi(this);
    const int unit = CSVGConfig::unit();
    fillPresets(unit);

    const QSizeF stored = CSVGConfig::canvasSize();
    int found = -1;
    for (int i = 0; i < ui->comboBox_select->count(); ++i) {
        const QSize preset = ui->comboBox_select->itemData(i).toSize();
        // The match is exact: a stored width of 15000.5 counts as a custom size.
        if (preset.width() == stored.width() && preset.height() == stored.height()) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        ui->radioButton_select->setChecked(true);
        ui->comboBox_select->setCurrentIndex(found);
    } else {
        ui->radioButton_custom->setChecked(true);
        ui->lineEdit_custom->setText(sizeText(stored, unit));
    }

    // Connected before the buttons are set below, so a change of the millimetre button refills the
    // list in the stored unit.
    connect(ui->radioButton_mm, &QRadioButton::toggled, this, &DlgCanvas::refillPresets);
    if (CSVGConfig::unit() == kMillimetres)
        ui->radioButton_mm->setChecked(true);
    if (CSVGConfig::unit() == kInches)
        ui->radioButton_inch->setChecked(true);
}

DlgCanvas::~DlgCanvas() = default;

// Height comes before width here, and getCanvasSize reads typed text in that same order; the two
// must change together.
QString DlgCanvas::sizeText(const QSizeF &millimetres, int unit)
{
    return QStringLiteral("%1*%2").arg(CSVGConfig::lengthText(millimetres.height(), true, unit, 2),
                                       CSVGConfig::lengthText(millimetres.width(), true, unit, 2));
}

void DlgCanvas::fillPresets(int unit)
{
    ui->comboBox_select->clear();
    for (const QSize &preset : canvasPresetSizes)
        ui->comboBox_select->addItem(sizeText(preset, unit), preset);
}

void DlgCanvas::refillPresets(bool millimetres)
{
    // The typed text stays as it is: it is read in whichever unit is checked.
    const int current = ui->comboBox_select->currentIndex();
    fillPresets(millimetres ? kMillimetres : kInches);
    // Refilling clears the selection; the same index is the same preset in either unit.
    if (current != -1)
        ui->comboBox_select->setCurrentIndex(current);
}

QSizeF DlgCanvas::getCanvasSize() const
{
    if (ui->radioButton_select->isChecked())
        return QSizeF(ui->comboBox_select->currentData().toSize());

    const QStringList parts = ui->lineEdit_custom->text().split(QLatin1Char('*'));
    // The invalid size has sides of -1, which accept turns away.
    if (parts.size() != 2)
        return QSizeF();
    // QString::toDouble ignores the locale and blanks around the number, and
    // gives 0 for anything else.
    QSizeF size(parts.at(1).toDouble(), parts.at(0).toDouble());
    // Typed as 10*20 in inches, the size becomes 508 wide and 254 high in millimetres.
    if (ui->radioButton_inch->isChecked())
        size *= kMmPerInch;
    return size;
}

void DlgCanvas::accept()
{
    const int maxWidth = CSVGConfig::value(QStringLiteral("CanvasWidth")).toInt();
    const int maxHeight = CSVGConfig::value(QStringLiteral("CanvasHeight")).toInt();
    const QSizeF size = getCanvasSize();

    // These checks apply to typed sizes, not presets. Returning without QDialog::accept keeps the
    // dialog open and the settings unchanged.
    if (!ui->radioButton_select->isChecked()) {
        // A text without two sizes above 0 would put an empty canvas into
        // the settings and the design.
        if (!isUsableSide(size.width()) || !isUsableSide(size.height())) {
            UserPrompt::current().warning(tr("Warring"),
                                          tr("Please enter the size as width*length."));
            return;
        }
        // Both sides are in millimetres by now, so the limits hold for inches too.
        if (size.width() > maxWidth || size.height() > maxHeight) {
            UserPrompt::current().warning(
                tr("Warring"),
                tr("The maximum canvas size is")
                    + QStringLiteral(": %1*%2mm")
                          .arg(QString::number(maxHeight), QString::number(maxWidth)));
            return;
        }
    }
    CSVGConfig::setUnit(ui->radioButton_mm->isChecked() ? kMillimetres : kInches);
    CSVGConfig::setCanvasSize(size);
    QDialog::accept();
}
