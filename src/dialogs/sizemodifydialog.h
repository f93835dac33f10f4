#pragma once

#include <QDialog>
#include <QSizeF>

#include <memory>

namespace Ui {
class UISizeModify;
}

// Resizes the selection by a scale factor or a typed result size per axis,
// optionally keeping the aspect ratio. Sizes are millimetres inside and shown
// in the current unit. The dialog changes nothing but its own fields; the
// caller reads getResultSize() after acceptance.
class DlgSizeModify : public QDialog
{
    Q_OBJECT
public:
    enum Axis { AxisX, AxisY };

    explicit DlgSizeModify(const QSizeF &originalMm, QWidget *parent = nullptr);
    ~DlgSizeModify() override;

    // Millimetres; an empty or non-positive field gives the original size.
    QSizeF getResultSize() const;
    // Sets one axis's scale box and result text from a factor. The text uses
    // the factor as given even where the box clamps it, and keeps the number
    // of decimals (and a trailing ".") the user typed.
    void applyScale(Axis axis, double factor);

private slots:
    void on_dsbScaleX_valueChanged(double value);
    void on_dsbScaleY_valueChanged(double value);
    void on_leResultSizeX_textEdited(const QString &text);
    void on_leResultSizeY_textEdited(const QString &text);

private:
    void scaleChanged(Axis axis, double value);
    void resultTyped(Axis axis, const QString &text);
    double original(Axis axis) const;

    std::unique_ptr<Ui::UISizeModify> ui;
    QSizeF m_original;
};
