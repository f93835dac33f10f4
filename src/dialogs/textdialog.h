#pragma once

#include <QDialog>
#include <QPointF>

#include <memory>

class CSVGView;
namespace Ui {
class UIText;
}

// Creates lettering in the document of one canvas. Modeless and owned by
// its view, so the user can pick the position on the canvas while it is open.
class DlgText : public QDialog
{
    Q_OBJECT
public:
    // position is in millimetres; view must outlive the dialog (it owns it).
    DlgText(CSVGView *view, const QPointF &position, QWidget *parent = nullptr);
    ~DlgText() override;

    // Fills the position fields with a scene point in millimetres.
    void setPosition(const QPointF &position);

public slots:
    // Creates the trimmed text when it is not empty, returns the document to
    // the select tool in every case, then closes.
    void accept() override;

private:
    // Tells the operator that a text over the letter limit was not taken.
    void refuseLongText();

    std::unique_ptr<Ui::UIText> ui;
    CSVGView *m_view;
    bool m_refusalPending = false;
};
