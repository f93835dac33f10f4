/*
 * Builds the About box in its constructor and passes clicks on the support link to showWebPage.
 * The address comes from the service configuration; when it is blank the link label stays empty.
 */
#include "dialogs/aboutdialog.h"

#include "dialogs/dialogimages.h"
#include "dialogs/webpage.h"
#include "platform/serviceconfig.h"
#include "ui_aboutdialog.h"

#include <QLabel>

CDlgAbout::CDlgAbout()
    : ui(std::make_unique<Ui::UIAbout>())
{
    initDialogImages();
    ui->setupUi(this);
    ui->ButtonIcon->setIcon(QIcon(QStringLiteral(":/images/windows32.png")));
    // The icon is stretched to the button's size from the form, so setupUi has to come first.
    ui->ButtonIcon->setIconSize(ui->ButtonIcon->size());
    connect(ui->ButtonOK, &QPushButton::clicked, this, &CDlgAbout::OnOK);

    auto *name = new QLabel(tr("Pictora"), this);
    name->setGeometry(100, 20, 200, 30);
    auto *support = new QLabel(tr("technical support:"), this);
    support->setGeometry(100, 50, 300, 50);

    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("linkLabel"));
    m_link->setGeometry(100, 80, 300, 50);
    m_link->setTextFormat(Qt::RichText);
    // With this off, the label emits linkActivated instead of opening the address itself, so
    // clicks go through openUrl.
    m_link->setOpenExternalLinks(false);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    const QString address = ServiceConfig::value(QStringLiteral("SupportUrl")).toString().trimmed();
    if (!address.isEmpty()) {
        // The address lands in an attribute and in the text, so characters such as & and quotes
        // must be escaped.
        const QString shown = address.toHtmlEscaped();
        m_link->setText(
            QStringLiteral("<a style=\"font-size:14pt\" href=\"%1\">%1</a>").arg(shown));
    }
    connect(m_link, &QLabel::linkActivated, this, &CDlgAbout::openUrl);
}

CDlgAbout::~CDlgAbout() = default;

void CDlgAbout::OnOK()
{
    accept();
}

void CDlgAbout::openUrl(const QString &url)
{
    showWebPage(url);
}
