#include "output/dialogprogress.h"

#include "ui_dialogprogress.h"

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
    // After Abort the label keeps saying so.
    if (m_cancelSent)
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
    // Recognised by its role, not its text: a translated toolkit renames the button.
    if (m_ui->buttonBox->standardButton(button) != QDialogButtonBox::Abort || m_cancelSent)
        return;
    m_cancelSent = true;
    m_ui->label->setText(tr("Canceling......"));
    button->setEnabled(false);
    emit do_cancel();
}
