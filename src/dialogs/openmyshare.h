#pragma once

#include "services/networkmanager.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

// Opens a design another operator shared: share code and password in, the
// shared design's address, name and record type out.
class OpenMyshare : public QDialog
{
    Q_OBJECT

public:
    explicit OpenMyshare(QWidget *parent = nullptr);

    QLineEdit *shareCodeEdit() const { return m_shareCode; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    NetworkManager *networkManager() const { return m_network; }

public slots:
    void openShare();
    void closeShare();

signals:
    void sendData(int type, const QString &url, const QString &name);

private:
    QLineEdit *m_shareCode = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<NetworkManager> m_network;
};
