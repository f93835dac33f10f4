#include "dialogs/openmyshare.h"

#include "platform/userprompt.h"
#include "services/serviceendpoints.h"
#include "services/svgapplication.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OpenMyshare::OpenMyshare(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenMyshareClass"));
    setWindowTitle(QStringLiteral("OpenMyshare"));
    resize(390, 244);

    m_shareCode = new QLineEdit(this);
    m_shareCode->setObjectName(QStringLiteral("shareCode"));
    m_shareCode->setMinimumSize(191, 31);
    m_shareCode->setPlaceholderText(
        QCoreApplication::translate("OpenMyshareClass", "Please enter the share code"));
    auto *codeLabel
        = new QLabel(QCoreApplication::translate("OpenMyshareClass", "Share Code"), this);
    codeLabel->setObjectName(QStringLiteral("label"));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMinimumSize(191, 31);
    m_password->setPlaceholderText(
        QCoreApplication::translate("OpenMyshareClass", "Please enter password"));
    // A share password is a secret: never shown in clear.
    m_password->setEchoMode(QLineEdit::Password);
    auto *passwordLabel
        = new QLabel(QCoreApplication::translate("OpenMyshareClass", "Password"), this);
    passwordLabel->setObjectName(QStringLiteral("label_2"));

    m_confirm = new QPushButton(QCoreApplication::translate("OpenMyshareClass", "Confirm"), this);
    m_confirm->setObjectName(QStringLiteral("save"));
    m_confirm->setMinimumSize(121, 31);
    m_confirm->setStyleSheet(QStringLiteral("background-color: #40a9ff;border:none;color:#FFF"));
    m_cancel = new QPushButton(QCoreApplication::translate("OpenMyshareClass", "Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("save_2"));
    m_cancel->setMinimumSize(121, 31);
    m_cancel->setStyleSheet(QStringLiteral("background-color: #52c41a;border:none;color:#FFF"));

    // Laid out rather than placed: the labels and buttons grow with their
    // texts, in any language and at any font size.
    auto *fields = new QFormLayout;
    fields->setHorizontalSpacing(18);
    fields->setVerticalSpacing(28);
    fields->addRow(codeLabel, m_shareCode);
    fields->addRow(passwordLabel, m_password);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_confirm);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 45, 40, 40);
    layout->addLayout(fields);
    layout->addSpacing(28);
    layout->addLayout(buttons);

    m_network = new NetworkManager(this);
    connect(m_confirm, &QPushButton::clicked, this, &OpenMyshare::openShare);
    connect(m_cancel, &QPushButton::clicked, this, &OpenMyshare::closeShare);
}

void OpenMyshare::openShare()
{
    const QString password = m_password->text();
    const QString code = m_shareCode->text();
    if (password.isEmpty() || code.isEmpty()) {
        UserPrompt::current().information(tr("info"),
                                          tr("Share code or password cannot be empty~"));
        return;
    }
    const QString base = svgApp ? svgApp->apiBaseUrl() : QString();
    const QString token = svgApp ? svgApp->savedToken() : QString();
    const QJsonObject reply = m_network->syncPost(
        base + QLatin1String(ServiceEndpoints::Open),
        { { QStringLiteral("share_code"), code }, { QStringLiteral("password"), password } },
        { { QStringLiteral("token"), token } });
    if (reply.contains(QStringLiteral("error"))) {
        UserPrompt::current().information(
            tr("info"),
            tr("Network interruption or a problem loading the drawing, please contact customer "
               "service!"));
        return;
    }
    if (reply.value(QStringLiteral("code")).toInt(-1) != 1) {
        UserPrompt::current().information(tr("info"), tr("No record found~"));
        return;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QJsonObject shared = data.toObject();
    m_password->clear();
    m_shareCode->clear();
    hide();
    emit sendData(shared.value(QStringLiteral("type")).toInt(0),
                  shared.value(QStringLiteral("url")).toString(),
                  shared.value(QStringLiteral("name")).toString());
}

void OpenMyshare::closeShare()
{
    m_password->clear();
    m_shareCode->clear();
    hide();
}
