#pragma once

#include <QDialog>

#include <memory>

class QLabel;

namespace Ui {
class UIAbout;
}

// The About box: the program's icon and name and a link to the maker's web
// page ("SupportUrl" of the service configuration; no link when it is empty).
class CDlgAbout : public QDialog
{
    Q_OBJECT
public:
    CDlgAbout();
    ~CDlgAbout() override;

public slots:
    void OnOK();
    // Opens url in the desktop's browser; only http and https addresses open.
    void openUrl(const QString &url);

private:
    std::unique_ptr<Ui::UIAbout> ui;
    QLabel *m_link = nullptr;
};
