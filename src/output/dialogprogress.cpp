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
