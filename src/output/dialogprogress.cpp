#include "output/dialogprogress.h"

#include "ui_dialogprogress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>

namespace {
const QString kHookFinished = QStringLiteral("hook/finished");
}

DialogProgress::DialogProgress(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::DialogProgress>())
{
    m_ui->setupUi(this);
    // Set before toggled() is connected, so loading the setting does not write it back.
    m_ui->checkBox_hookFinishedEnabled->setChecked(
        QSettings().value(kHookFinished, false).toBool());
    // Abort is for the pointer only: as the focused default button it would
    // take Return, Enter or Space and end the job with no question.
    QPushButton *abort = m_ui->buttonBox->button(QDialogButtonBox::Abort);
    abort->setAutoDefault(false);
    abort->setDefault(false);
    abort->setFocusPolicy(Qt::NoFocus);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &DialogProgress::handle_abortBtn);
    connect(m_ui->checkBox_hookFinishedEnabled, &QCheckBox::toggled, this,
            &DialogProgress::handle_postHookCheckboxChanged);
}

DialogProgress::~DialogProgress() = default;

void DialogProgress::handle_updateProgress(int percent)
{
    m_ui->progressBar->setValue(percent);
}

void DialogProgress::handle_transferProgress(qint64 bytes, qint64 total, qint64 msLeft)
{
    m_bytes = bytes;
    m_total = total;
    m_msLeft = msLeft;
    if (total > 0)
        m_ui->progressBar->setValue(int(double(bytes) / double(total) * 100.0));
    showTransfer();
}

void DialogProgress::handle_waitingForDevice(bool waiting)
{
    m_waiting = waiting;
    showTransfer();
}

void DialogProgress::showTransfer()
{
    // After Abort the label keeps saying so; while asking, it asks.
    if (m_cancelSent || m_asking)
        return;
    if (m_waiting) {
        m_ui->label->setText(tr("Waiting for the cutter... It holds the line while it works; "
                                "Abort stops the job."));
        return;
    }
    if (m_bytes < 0 || m_total <= 0)
        return;
    const QString sent = tr("Sent %1 of %2 bytes.").arg(m_bytes).arg(m_total);
    const QString left = timeLeftText(m_msLeft);
    m_ui->label->setText(left.isEmpty() ? sent : sent + QLatin1Char(' ') + left);
}

QString DialogProgress::timeLeftText(qint64 ms)
{
    if (ms <= 0) // not known, or nothing left
        return QString();
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return tr("About %1 s left.").arg(seconds);
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return tr("About %1 min left.").arg(minutes);
    return tr("About %1 h %2 min left.").arg(minutes / 60).arg(minutes % 60);
}

void DialogProgress::handle_postHookCheckboxChanged(bool checked)
{
    QSettings().setValue(kHookFinished, checked);
}

void DialogProgress::handle_abortBtn(QAbstractButton *button)
{
    // Recognised by their roles, not their texts: a translated toolkit renames the buttons.
    switch (m_ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Abort:
    case QDialogButtonBox::Yes:
        abort();
        break;
    case QDialogButtonBox::No:
        goOn();
        break;
    default:
        break;
    }
}

void DialogProgress::abort()
{
    if (m_cancelSent)
        return;
    stopAsking();
    m_cancelSent = true;
    m_ui->label->setText(tr("Canceling......"));
    m_ui->buttonBox->button(QDialogButtonBox::Abort)->setEnabled(false);
    emit do_cancel();
}

bool DialogProgress::canCancel() const
{
    return !m_cancelSent && isSignalConnected(QMetaMethod::fromSignal(&DialogProgress::do_cancel));
}

void DialogProgress::askToAbort()
{
    if (m_asking || !canCancel())
        return;
    m_asking = true;
    m_labelBeforeAsking = m_ui->label->text();
    m_ui->label->setText(tr("Abort the job?"));
    QDialogButtonBox *box = m_ui->buttonBox;
    QPushButton *no = box->button(QDialogButtonBox::No);
    if (!no) {
        box->addButton(QDialogButtonBox::Yes);
        no = box->addButton(QDialogButtonBox::No);
    }
    // After the adding: the box shows every button it lays out.
    box->button(QDialogButtonBox::Abort)->hide();
    box->button(QDialogButtonBox::Yes)->show();
    no->show();
    // A stray Enter must not stop the cutter.
    no->setDefault(true);
    no->setFocus();
}

void DialogProgress::stopAsking()
{
    if (!m_asking)
        return;
    m_asking = false;
    QDialogButtonBox *box = m_ui->buttonBox;
    box->button(QDialogButtonBox::Yes)->hide();
    box->button(QDialogButtonBox::No)->hide();
    box->button(QDialogButtonBox::Abort)->show();
    m_ui->label->setText(m_labelBeforeAsking);
    showTransfer();
}

void DialogProgress::goOn()
{
    if (!m_asking)
        return;
    stopAsking();
    emit goesOn();
}

void DialogProgress::reject()
{
    // Escape never hides the dialog: the work would go on with no Abort anywhere.
    if (m_asking)
        goOn();
    else
        askToAbort();
}

void DialogProgress::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter ask, as Escape does; while asking they answer with
    // the focused button, No unless the operator chose Yes.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_asking) {
        askToAbort();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogProgress::closeEvent(QCloseEvent *event)
{
    // The caller's close() when the work ends; QDialog's own handling would
    // go through reject() and ask.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    askToAbort();
}
