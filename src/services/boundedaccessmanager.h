#pragma once

#include <QNetworkAccessManager>

// The access manager of every client of the services. Its http and https
// requests go through the program's own HTTP/1.1 transport (BoundedReply),
// which bounds the header section of each reply in size and in number of
// fields: Qt's transport reads headers without limit, so a server could make
// it hold and sort through megabytes of them on the GUI thread. Other schemes
// (data:, file:, qrc:) go to Qt. Each request has a connection of its own,
// closed with its reply, so a certificate check made for it holds for it.
class BoundedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
