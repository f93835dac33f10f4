#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

namespace ZorbixTest {

// A small HTTP proxy on 127.0.0.1, in the test's own event loop. It tunnels
// CONNECT requests and forwards requests in absolute form (one per
// connection), to 127.0.0.1 whatever host they name, so that a test can use
// names the proxy alone knows (*.zorbix.test). With credentials set it
// answers 407 (Basic) until a request brings them. setConnectAnswer() makes
// it answer CONNECT with a header that never ends instead.
//
//   TestProxy proxy;
//   QVERIFY(proxy.listen());
//   qputenv("https_proxy", proxy.url().toUtf8());
class TestProxy : public QTcpServer
{
    Q_OBJECT

public:
    explicit TestProxy(QObject *parent = nullptr);

    bool listen();
    QString url() const; // "http://127.0.0.1:PORT"
    // "user:password" the proxy asks for; empty: none.
    void setCredentials(const QByteArray &credentials) { m_credentials = credentials; }

    enum class ConnectAnswer {
        Tunnel, // "200 Connection established", then the tunnel
        EndlessLine, // a status line, then one header line that never ends
        EndlessLines, // a status line, then header lines without end
        Drip // a status line, then a header line one byte every 50 ms
    };
    void setConnectAnswer(ConnectAnswer answer) { m_connectAnswer = answer; }
    // Bytes of endless answers the system took from the proxy so far: the
    // most any client can have read of them.
    qint64 endlessBytesSent() const { return m_endlessSent; }

    // The request line of every request it received, in order.
    QStringList requests() const { return m_requests; }
    // Requests answered 407.
    int refusals() const { return m_refusals; }

private:
    void serve(QTcpSocket *client);
    void answerWithoutEnd(QTcpSocket *client);

    QByteArray m_credentials;
    QStringList m_requests;
    int m_refusals = 0;
    ConnectAnswer m_connectAnswer = ConnectAnswer::Tunnel;
    qint64 m_endlessSent = 0;
};

} // namespace ZorbixTest
