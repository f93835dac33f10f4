#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "peerowner.h"

#include <functional>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;
class QTimer;

// A local stand-in of the background-removal server, on 127.0.0.1 only.
// POST /backend/api/v1/image/rembg with the expected "Authorization" header
// (a fixed token, or a login token the service that issued it accepts) and a
// multipart field "image" is answered with that image as PNG, its near-white
// pixels (every channel 160 or more) made transparent.
//
// Other local users reach it too: a connection whose far end is not the
// owner's (PeerOwner: the user running it) is closed as it comes, before it
// counts anywhere. The token is checked as soon as the header is in, before
// the body is read (a request without it is answered 401 and the connection
// closed), a body larger than a picture may be is refused (413), the header
// has kHeaderTimeMs and the body that plus its size at kSlowestBody bytes a
// second, and at most kMaxConnections connections are open, kMaxPerPeer from
// one address.
class ImageStandin : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Answer, // as above
        HalfSize, // as above, at half the width and height, stated at 72 dpi
        ServerError, // HTTP 500 for every request
        Mute // reads the request and never answers
    };

    static constexpr int kMaxConnections = 32;
    static constexpr int kMaxPerPeer = 16;
    static constexpr int kHeaderTimeMs = 10000;
    static constexpr qint64 kSlowestBody = 64 * 1024;

    explicit ImageStandin(QObject *parent = nullptr);
    ~ImageStandin() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when that fails.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "127.0.0.1:<port>", the form of the "ImageServer" setting.
    QString address() const;

    void setExpectedToken(const QByteArray &token) { m_token = token; }
    // Tokens are asked of the service that issued them instead: a POST to
    // userInfoUrl with the header "token" must answer code 1. The service is
    // trusted through authorities alone.
    void setTokenCheck(const QUrl &userInfoUrl, const QList<QSslCertificate> &authorities);
    void setMode(Mode mode) { m_mode = mode; }
    void setOwner(const PeerOwner &owner) { m_owner = owner; }

    // Requests whose header came (answered or refused), what the last one
    // carried, and the file of the last one whose body was read.
    int requestCount() const { return m_requests; }
    QByteArray lastAuthorization() const { return m_lastAuthorization; }
    QString lastFileName() const { return m_lastFileName; }
    QByteArray lastContentType() const { return m_lastPartType; }

private:
    // What one connection has brought of its request.
    struct Pending
    {
        QByteArray buffer;
        QByteArray head; // once the header is in
        qint64 length = -1; // of the body, once admitted
        bool checking = false; // the token is being checked: nothing is read
        QTimer *deadline = nullptr; // of the header, then of the body
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    // The header is in: refuses the request or lets its body come.
    void admit(QTcpSocket *socket, Pending &pending);
    void admitted(QTcpSocket *socket, bool tokenValid);
    void answer(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    void answerImage(QTcpSocket *socket, const QByteArray &image);
    void checkToken(const QByteArray &token, std::function<void(bool)> done);
    void reply(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &type,
               const QByteArray &body);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Pending> m_pending;
    QHash<QString, int> m_perPeer;
    PeerOwner m_owner;
    QByteArray m_token;
    QUrl m_tokenCheckUrl;
    QList<QSslCertificate> m_authorities;
    QNetworkAccessManager *m_network = nullptr;
    Mode m_mode = Mode::Answer;
    int m_requests = 0;
    QByteArray m_lastAuthorization;
    QString m_lastFileName;
    QByteArray m_lastPartType;
};
