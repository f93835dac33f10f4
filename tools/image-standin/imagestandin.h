#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

// A local stand-in of the background-removal server, on 127.0.0.1 only.
// POST /backend/api/v1/image/rembg with the expected "Authorization" header
// (a fixed token, or a login token the service that issued it accepts) and a
// multipart field "image" is answered with that image as PNG, its near-white
// pixels (every channel 160 or more) made transparent.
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

    // What the last complete request carried.
    int requestCount() const { return m_requests; }
    QByteArray lastAuthorization() const { return m_lastAuthorization; }
    QString lastFileName() const { return m_lastFileName; }
    QByteArray lastContentType() const { return m_lastPartType; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    void answerImage(QTcpSocket *socket, const QByteArray &image);
    void checkToken(const QByteArray &token, std::function<void(bool)> done);
    static void reply(QTcpSocket *socket, int status, const QByteArray &reason,
                      const QByteArray &type, const QByteArray &body);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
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
