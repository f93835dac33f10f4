#pragma once

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace Ui {
class DialogProgress;
}

// Progress of a conversion or a cut, with an Abort button. The dialog knows
// nothing of the work: the caller connects the work's progress(int) to
// handle_updateProgress and do_cancel() to the work's cancel slot. Abort never
// closes the dialog; the caller closes it when the work ends.
class DialogProgress : public QDialog
{
    Q_OBJECT

public:
    explicit DialogProgress(QWidget *parent = nullptr);
    ~DialogProgress() override;

signals:
    // Emitted once, on the first Abort.
    void do_cancel();

public slots:
    void handle_updateProgress(int percent);
    // Writes the check box's state to the setting "hook/finished".
    void handle_postHookCheckboxChanged(bool checked);
    void handle_abortBtn(QAbstractButton *button);

private:
    std::unique_ptr<Ui::DialogProgress> m_ui;
    bool m_cancelSent = false;
};
