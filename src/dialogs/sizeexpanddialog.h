#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class UISizeExpand;
}

// The result of the offset-distance dialog.
struct SizeExpandValue
{
    bool overall = true;
    // Millimetres: positive outward, negative inward.
    double distance = 0.0;
};

// Asks for the distance by which the selected outlines are offset. The
// dialog changes nothing itself; the caller reads getExpandValue() after
// acceptance.
class DlgSizeExpand : public QDialog
{
    Q_OBJECT
public:
    // withInward offers the inward direction as well as the outward one.
    explicit DlgSizeExpand(bool withInward, QWidget *parent = nullptr);
    ~DlgSizeExpand() override;

    SizeExpandValue getExpandValue() const;

private:
    std::unique_ptr<Ui::UISizeExpand> ui;
};
