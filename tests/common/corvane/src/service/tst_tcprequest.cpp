#include "support/testenvironment.h"

#include "common/corvane/src/service/framereader.h"
#include "common/corvane/src/service/symrequest.h"
#include "common/corvane/src/service/tcprequestimpl.h"

#include "scriptedpeer.h"

using Corvane::TcpRequestImpl;
using Peer = ScriptedPeer;

namespace {

const QByteArray mark("_err://crv/");
const QByteArray greeting("_ssn:///\"ready\"");

QByteArray frame(const QByteArray &payload)
{
    return Peer::sendFrame(payload).bytes;
}

// Bytes from a buffer; throws instead of reading once throwAt bytes are consumed.
class BufferSource : public Corvane::FrameSource
{
public:
    BufferSource(const QByteArray &bytes, int throwAt)
        : m_bytes(bytes)
        , m_throwAt(throwAt)
    {
    }

    bool readExactly(char *data, std::size_t size, QByteArray &error) override
    {
        if (m_throwAt >= 0 && m_pos >= m_throwAt)
            throw std::runtime_error("source broke");
        if (m_pos + int(size) > m_bytes.size()) {
            error = "End of file";
            return false;
        }
        memcpy(data, m_bytes.constData() + m_pos, size);
        m_pos += int(size);
        return true;
    }

    int m_pos = 0;

private:
    QByteArray m_bytes;
    int m_throwAt;
};

} // namespace

class tst_TcpRequest : public QObject
{
    Q_OBJECT
private slots:
    void connectAndExchange();
    void greetingError();
    void replyFraming_data();
    void replyFraming();
    void frameReader_data();
    void frameReader();
    void oversizeReplyRefused();
    void refusedLengthClosesConnection();
    void silentPeerTimesOut();
    void peerCloses();
    void silentGreetingSaidPlainly();
    void lateReplyIsNoAnswer();
    void emptyFrameList();
    void failedConnectKeepsEndpoint_data();
    void failedConnectKeepsEndpoint();
    void closeWhenNotConnected();
    void requestWithoutTransport();
};

void tst_TcpRequest::connectAndExchange()
{
    Peer peer({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::sendFrame("reply one"),
                Peer::readFrame(), Peer::sendFrame("reply two") });
    SymRequest request(1);
    QVERIFY(!request.isConnected());
    QCOMPARE(request.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QVERIFY(request.isConnected());
    QCOMPARE(QByteArray(request.requestImpl()->host()), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(request.requestImpl()->port()), peer.port());

    // Frames go out exactly as given; several frames are written in order.
    QCOMPARE(request.exchange({ frame("first") }, 30000), QByteArray("reply one"));
    QCOMPARE(request.exchange({ frame("a"), frame("b") }, 30000), QByteArray("reply two"));
    QCOMPARE(request.close(), QByteArray());
    QVERIFY(!request.isConnected());
    QCOMPARE(peer.finish(), (QList<QByteArray> { "first", "a" }));
    QCOMPARE(peer.leftover(), frame("b"));
}

void tst_TcpRequest::greetingError()
{
    const QByteArray refusal("_err://crv/busy: not ready");
    Peer peer({ Peer::sendFrame(refusal) });
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), refusal);
    QVERIFY(!transport.isConnected());
    QCOMPARE(QByteArray(transport.host()), QByteArray());
    QCOMPARE(QByteArray(transport.port()), QByteArray());
}

void tst_TcpRequest::replyFraming_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<QByteArray>("secondReply");

    // The second exchange shows that a frame the peer sent unasked is no reply to it: the
    // transport leaves that connection and sends on a new one.
    QTest::newRow("zero length is an empty payload")
        << QByteArray(4, '\0') + frame("unasked") << QByteArray() << QByteArray("answer");
    QTest::newRow("two frames waiting give the first, the second is no reply")
        << frame("one") + frame("two") << QByteArray("one") << QByteArray("answer");
    QTest::newRow("a frame split across writes")
        << frame("whole") << QByteArray("whole") << QByteArray();
}

void tst_TcpRequest::replyFraming()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, firstReply);
    QFETCH(QByteArray, secondReply);

    QList<Peer::Step> script { Peer::sendFrame(greeting), Peer::readFrame() };
    if (secondReply.isEmpty()) {
        script << Peer::send(sent.left(3)) << Peer::sleep(100) << Peer::send(sent.mid(3));
    } else {
        script << Peer::send(sent) << Peer::accept() << Peer::sendFrame(greeting)
               << Peer::readFrame() << Peer::sendFrame("answer");
    }
    Peer peer(script);
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QCOMPARE(transport.exchange({ frame("q1") }, 30000), firstReply);
    if (!secondReply.isEmpty())
        QCOMPARE(transport.exchange({ frame("q2") }, 30000), secondReply);
    QVERIFY(transport.isConnected());
    transport.close();
    peer.finish();
}

void tst_TcpRequest::frameReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("throwAt");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("consumed");

    QTest::newRow("one frame of two") << frame("abc") + frame("de") << -1 << QByteArray("abc") << 7;
    QTest::newRow("zero length") << QByteArray(4, '\0') + "x" << -1 << QByteArray() << 4;
    QTest::newRow("short payload")
        << QByteArray("\0\0\0\5ab", 6) << -1 << QByteArray("_err://crv/End of file") << 4;
    QTest::newRow("short length") << QByteArray("\0\0", 2) << -1
                                  << QByteArray("_err://crv/End of file") << 0;
    QTest::newRow("above the limit") << QByteArray("\0\0\0\x11", 4) + QByteArray(17, 'x') << -1
                                     << QByteArray("_err://crv/Reply of 17 bytes exceeds the "
                                                   "limit of 16 bytes")
                                     << 4;
    QTest::newRow("at the limit") << frame(QByteArray(16, 'y')) << -1 << QByteArray(16, 'y') << 20;
    QTest::newRow("a service error is a payload")
        << frame("_err://crv/busy") << -1 << QByteArray("_err://crv/busy") << 19;
    QTest::newRow("throws reading the payload")
        << frame("abc") << 4 << QByteArray("_err://crv/source broke") << 4;
    QTest::newRow("throws reading the length")
        << frame("abc") << 0 << QByteArray("_err://crv/source broke") << 0;
}

void tst_TcpRequest::frameReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, throwAt);
    QFETCH(QByteArray, reply);
    QFETCH(int, consumed);

    BufferSource source(bytes, throwAt);
    if (throwAt >= 0)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Error: source broke"));
    bool failed = false;
    QCOMPARE(Corvane::readFrame(source, 16, &failed), reply);
    QCOMPARE(source.m_pos, consumed);
    // Only a frame that could not be read whole is a failure of the reader.
    QCOMPARE(failed, reply.startsWith(mark) && consumed < bytes.size());
}

void tst_TcpRequest::oversizeReplyRefused()
{
    // Announces 4 GiB and sends nothing: refused at once, before any allocation.
    Peer peer({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::send(QByteArray(4, '\xff')) });
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    const QByteArray reply = transport.exchange({ frame("q") }, 30000);
    QVERIFY2(reply.startsWith(mark + "Reply of 4294967295 bytes exceeds"), reply.constData());
    transport.close();
    peer.finish();
}

void tst_TcpRequest::refusedLengthClosesConnection()
{
    // The refused payload follows its length; were the connection kept, the next exchange
    // would read the payload's first bytes as a length.
    Peer refusing({ Peer::sendFrame(greeting), Peer::readFrame(),
                    Peer::send(frame(QByteArray(17, 'x'))), Peer::readFrame(),
                    Peer::sendFrame("_ssn:///\"stale\"") });
    TcpRequestImpl transport;
    transport.setMaxReplyLength(16);
    QCOMPARE(transport.connect("127.0.0.1", refusing.port().constData()), QByteArray());
    const QByteArray refused = transport.exchange({ frame("q") }, 30000);
    QVERIFY2(refused.startsWith(mark + "Reply of 17 bytes exceeds"), refused.constData());
    QVERIFY(!transport.isConnected());
    refusing.finish();

    // A service error is a reply like any other: the connection stays.
    Peer good({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::sendFrame(mark + "busy"),
                Peer::readFrame(), Peer::sendFrame("_ssn:///\"ok\"") });
    QCOMPARE(transport.connect("127.0.0.1", good.port().constData()), QByteArray());
    QCOMPARE(transport.exchange({ frame("q") }, 30000), mark + "busy");
    QVERIFY(transport.isConnected());
    QCOMPARE(transport.exchange({ frame("q") }, 30000), QByteArray("_ssn:///\"ok\""));
    transport.close();
    good.finish();
}

void tst_TcpRequest::silentPeerTimesOut()
{
    Peer peer({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::sleep(1500) });
    TcpRequestImpl transport;
    transport.setOperationDeadline(std::chrono::milliseconds(200));
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QElapsedTimer timer;
    timer.start();
    // Said as it is: the service did not answer in time (not "Operation canceled").
    QCOMPARE(transport.exchange({ frame("q") }, 30000),
             mark + QByteArray("The nesting service did not answer in time."));
    QVERIFY2(timer.elapsed() < 1400, "the deadline did not end the read");
    QVERIFY(!transport.isConnected());
    peer.finish();
}

void tst_TcpRequest::peerCloses()
{
    Peer peer({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::close() });
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QCOMPARE(transport.exchange({ frame("q") }, 30000),
             mark + QByteArray("The nesting service closed the connection."));
    peer.finish();
}

void tst_TcpRequest::silentGreetingSaidPlainly()
{
    Peer peer({ Peer::sleep(1500) });
    TcpRequestImpl transport;
    transport.setConnectDeadline(std::chrono::milliseconds(200));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()),
             mark + "connect: The nesting service at 127.0.0.1:" + peer.port()
                 + " accepted the connection but did not greet within 0.2 s.");
    QVERIFY2(timer.elapsed() < 1400, "the greeting was awaited past the connect deadline");
    QVERIFY(!transport.isConnected());
    peer.finish();
}

// The answer to a request that timed out comes after all: the next request goes on a new
// connection, where it cannot be taken for that request's answer.
void tst_TcpRequest::lateReplyIsNoAnswer()
{
    Peer peer({ Peer::sendFrame(greeting), Peer::readFrame(), Peer::sleep(400),
                Peer::sendFrame("late"), Peer::accept(), Peer::sendFrame(greeting),
                Peer::readFrame(), Peer::sendFrame("answer") });
    TcpRequestImpl transport;
    transport.setOperationDeadline(std::chrono::milliseconds(200));
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QCOMPARE(transport.exchange({ frame("q1") }, 30000),
             mark + QByteArray("The nesting service did not answer in time."));
    transport.setOperationDeadline(std::chrono::milliseconds(5000));
    QCOMPARE(transport.exchange({ frame("q2") }, 30000), QByteArray("answer"));
    transport.close();
    QCOMPARE(peer.finish(), QList<QByteArray>({ "q1", "q2" }));
}

void tst_TcpRequest::emptyFrameList()
{
    Peer peer({ Peer::sendFrame(greeting) });
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    QCOMPARE(transport.exchange({}, 30000), mark);
    transport.close();
    peer.finish();
    QCOMPARE(peer.leftover(), QByteArray());
}

void tst_TcpRequest::failedConnectKeepsEndpoint_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("no listener") << QByteArray("127.0.0.1") << closedPort()
                                 << QByteArray("connect: No nesting service is listening at "
                                               "127.0.0.1:PORT.");
    QTest::newRow("IPv6 only") << QByteArray("::1") << closedPort()
                               << QByteArray("connect: The nesting server ::1:PORT was not found.");
    QTest::newRow("unknown host")
        << QByteArray("host.invalid") << QByteArray("9099")
        << QByteArray("connect: The nesting server host.invalid:PORT was not found.");
}

void tst_TcpRequest::failedConnectKeepsEndpoint()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, said);

    Peer peer({ Peer::sendFrame(greeting) });
    TcpRequestImpl transport;
    QCOMPARE(transport.connect("127.0.0.1", peer.port().constData()), QByteArray());
    // Said plainly, not "Operation canceled" whatever the cause.
    QCOMPARE(transport.connect(host.constData(), port.constData()),
             mark + said.replace("PORT", port));
    QVERIFY(!transport.isConnected());
    QCOMPARE(QByteArray(transport.host()), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(transport.port()), peer.port());
    peer.finish();
}

void tst_TcpRequest::closeWhenNotConnected()
{
    TcpRequestImpl transport;
    QCOMPARE(transport.close(), QByteArray());
    QVERIFY(!transport.isConnected());
    QCOMPARE(QByteArray(transport.host()), QByteArray());
}

void tst_TcpRequest::requestWithoutTransport()
{
    SymRequest request(2);
    QVERIFY(!request.requestImpl());
    QVERIFY(!request.isConnected());
    QVERIFY(request.connect("127.0.0.1", "1").startsWith(mark));
    QVERIFY(request.exchange({ frame("q") }, 30000).startsWith(mark));
    QCOMPARE(request.close(), QByteArray());
}

ZORBIX_TEST_MAIN(tst_TcpRequest)
#include "tst_tcprequest.moc"
