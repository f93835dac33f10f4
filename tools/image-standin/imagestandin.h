#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A local stand-in of the background-removal server, on 127.0.0.1 only.
// POST /backend/api/v1/image/rembg with the expected "Authorization" header
// and a multipart field "image" is answered with that image as PNG, its
// near-white pixels (every channel 160 or more) made transparent.
class ImageStandin : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Answer, // as above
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
    static void reply(QTcpSocket *socket, int status, const QByteArray &reason,
                      const QByteArray &type, const QByteArray &body);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QByteArray m_token;
    Mode m_mode = Mode::Answer;
    int m_requests = 0;
    QByteArray m_lastAuthorization;
    QString m_lastFileName;
    QByteArray m_lastPartType;
};
