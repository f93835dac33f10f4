#include "dialogs/sizemodifydialog.h"

#include "model/svgconfig.h"
#include "ui_sizemodifydialog.h"

#include <QSettings>
#include <QSignalBlocker>

namespace {
constexpr int kInchUnit = 1;
constexpr double kMmPerInch = 25.4;

QString sizeText(double mm, int decimals)
{
    return CSVGConfig::lengthText(mm, true, CSVGConfig::unit(), decimals);
}

// Millimetres of a typed size in the current unit.
double typedMm(const QString &text)
{
    const double value = CSVGConfig::parseLength(text);
    return CSVGConfig::unit() == kInchUnit ? value * kMmPerInch : value;
}
} // namespace

DlgSizeModify::DlgSizeModify(const QSizeF &originalMm, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UISizeModify>())
    , m_original(originalMm)
{
    ui->setupUi(this);
    ui->leOriginalSizeX->setText(sizeText(originalMm.width(), 2));
    ui->leResultSizeX->setText(sizeText(originalMm.width(), 2));
    ui->leOriginalSizeY->setText(sizeText(originalMm.height(), 2));
    ui->leResultSizeY->setText(sizeText(originalMm.height(), 2));
    ui->cbUniformAspectRatio->setChecked(
        QSettings().value(QStringLiteral("size_modify/aspect_ratio"), true).toBool());
}

DlgSizeModify::~DlgSizeModify() = default;

double DlgSizeModify::original(Axis axis) const
{
    return axis == AxisX ? m_original.width() : m_original.height();
}

void DlgSizeModify::applyScale(Axis axis, double factor)
{
    QDoubleSpinBox *box = axis == AxisX ? ui->dsbScaleX : ui->dsbScaleY;
    QLineEdit *edit = axis == AxisX ? ui->leResultSizeX : ui->leResultSizeY;
    const QSignalBlocker boxBlocker(box);
    const QSignalBlocker editBlocker(edit);
    // An axis without extent (a straight line) cannot be scaled: any factor
    // would make its size 0 and a size typed for it an infinite factor.
    if (original(axis) <= 0.0) {
        box->setValue(1.0);
        return;
    }
    box->setValue(factor);
    const QString typed = edit->text();
    const int point = typed.indexOf(QLatin1Char('.'));
    const int decimals = point > 0 ? typed.size() - point - 1 : 0;
    QString text = sizeText(original(axis) * factor, decimals).trimmed();
    if (typed.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    edit->setText(text);
}

void DlgSizeModify::scaleChanged(Axis axis, double value)
{
    applyScale(axis, value);
    if (ui->cbUniformAspectRatio->isChecked())
        applyScale(axis == AxisX ? AxisY : AxisX, value);
}

void DlgSizeModify::resultTyped(Axis axis, const QString &text)
{
    if (original(axis) <= 0.0)
        return; // no factor exists; the typed text is ignored by getResultSize
    const double factor = typedMm(text) / original(axis);
    scaleChanged(axis, factor);
}

void DlgSizeModify::on_dsbScaleX_valueChanged(double value)
{
    scaleChanged(AxisX, value);
}
void DlgSizeModify::on_dsbScaleY_valueChanged(double value)
{
    scaleChanged(AxisY, value);
}
void DlgSizeModify::on_leResultSizeX_textEdited(const QString &text)
{
    resultTyped(AxisX, text);
}
void DlgSizeModify::on_leResultSizeY_textEdited(const QString &text)
{
    resultTyped(AxisY, text);
}

QSizeF DlgSizeModify::getResultSize() const
{
    const auto result = [this](Axis axis, const QLineEdit *edit) {
        if (original(axis) <= 0.0)
            return original(axis);
        const double mm = typedMm(edit->text());
        return mm > 0.0 ? mm : original(axis);
    };
    return QSizeF(result(AxisX, ui->leResultSizeX), result(AxisY, ui->leResultSizeY));
}
