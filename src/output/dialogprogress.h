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
// closes the dialog; the caller closes it when the work ends. A cut also
// reports the bytes the cutter took and the time left, and when the cutter
// holds the line.
//
// The dialog never goes away from running work and no key ends it: Escape,
// Return, Enter and the window's close ask "Abort the job?" in the dialog
// itself (Yes aborts; No, the default, or Escape goes on), or do nothing when
// the work cannot be canceled (do_cancel() connected to nothing). Abort takes
// the pointer only. Only the caller's close() closes the dialog.
class DialogProgress : public QDialog
{
    Q_OBJECT

public:
    explicit DialogProgress(QWidget *parent = nullptr);
    ~DialogProgress() override;

    // "About 12 min left." and the like; empty when ms is 0 (done) or below (not known).
    static QString timeLeftText(qint64 ms);

    // Whether "Abort the job?" waits for its answer.
    bool isAsking() const { return m_asking; }

signals:
    // Emitted once, on the first Abort.
    void do_cancel();
    // "Abort the job?" was answered No: the work goes on.
    void goesOn();

public slots:
    void handle_updateProgress(int percent);
    // The bar follows the bytes taken; the label tells them and the time left.
    void handle_transferProgress(qint64 bytes, qint64 total, qint64 msLeft);
    // While the cutter holds the line the label says the job waits for it.
    void handle_waitingForDevice(bool waiting);
    // Writes the check box's state to the setting "hook/finished".
    void handle_postHookCheckboxChanged(bool checked);
    void handle_abortBtn(QAbstractButton *button);
    // Asks "Abort the job?" in the dialog; nothing when the work cannot be
    // canceled or has been already.
    void askToAbort();

    // Escape: asks, or answers No while asking.
    void reject() override;

protected:
    // The window's close asks; the caller's close() closes.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::DialogProgress> m_ui;
    void showTransfer();
    void abort();
    void stopAsking();
    void goOn();
    bool canCancel() const;

    bool m_cancelSent = false;
    bool m_asking = false;
    QString m_labelBeforeAsking;
    bool m_waiting = false;
    qint64 m_bytes = -1;
    qint64 m_total = 0;
    qint64 m_msLeft = -1;
};
