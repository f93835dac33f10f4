/*
 * Feeds raw response bytes to HttpResponseParser without any network and checks what it makes of
 * them. parse() pushes the bytes in pieces, collects the body on the way, signals the close if
 * asked, and copies the parser's final state into an Outcome. responses() runs each row with three
 * piece sizes and expects the same result. connectionReuse() drives the parser itself and asks
 * only whether the connection could carry another request. The parsers share the limits in
 * kLimits, and the rows about oversized headers are computed from them.
 */
#include "services/httpresponseparser.h"
#include "support/testenvironment.h"

namespace {

// Room for 1024 bytes of header and 8 fields. The rows on too many fields and on headers at the
// limit rely on these numbers and must change with them.
const HttpResponseParser::Limits kLimits { 1024, 8 };

struct Outcome
{
    bool ok = false;
    bool tooLarge = false;
    bool complete = false;
    int status = 0;
    QByteArray fields; // "name=value;" for each field
    QByteArray body;
};

// Feeds the bytes in pieces of step bytes (0: whole), then the close when asked.
Outcome parse(const QByteArray &bytes, int step, bool close, bool bodyless)
{
    // The parser lives only for this call, so whatever the test needs is copied into the Outcome.
    HttpResponseParser parser(kLimits, bodyless);
    Outcome outcome;
    outcome.ok = true;
    // Stops at the first piece that is refused. With step 0 the index jumps by the full size,
    // which makes a single round; with step 7 and 16 bytes the pieces start at 0, 7 and 14, and
    // mid() cuts the last one to 2 bytes. Empty input skips the loop and counts as accepted.
    for (int at = 0; at < bytes.size() && outcome.ok; at += step > 0 ? step : bytes.size()) {
        outcome.ok = parser.feed(bytes.mid(at, step > 0 ? step : bytes.size()));
        // Taken even when feed() has just failed, because body bytes decoded before the error
        // still belong to the result.
        outcome.body += parser.takeBody();
    }
    // The close is reported only after each piece was accepted; otherwise its result would replace
    // the earlier failure.
    if (outcome.ok && close)
        outcome.ok = parser.closed();
    outcome.body += parser.takeBody();
    // Too large is told from malformed only by the error text. Context and wording must therefore
    // match the parser's message exactly.
    outcome.tooLarge = parser.errorText()
        == QCoreApplication::translate("HttpResponseParser",
                                       "The reply's header is larger than allowed");
    outcome.complete = parser.isComplete();
    outcome.status = parser.status();
    for (const auto &field : parser.fields())
        outcome.fields += field.first + '=' + field.second + ';';
    return outcome;
}

} // namespace

class tst_HttpResponseParser : public QObject
{
    Q_OBJECT

private slots:
    void responses_data();
    void responses();
    void connectionReuse_data();
    void connectionReuse();
};

// "complete" and "partial" mean that the parser accepted the bytes, "too large" and "malformed"
// that it refused them. Fields are written in the order of arrival, in the form used by parse().
void tst_HttpResponseParser::responses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("close"); // the connection closes after the bytes
    QTest::addColumn<bool>("bodyless"); // answer to a HEAD
    QTest::addColumn<QString>("outcome"); // "complete", "partial", "too large", "malformed"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // The body ends after five bytes; "EXTRA" must not become part of it.
    QTest::newRow("length") << ok + "Content-Length: 5\r\nX-A: b\r\n\r\nhelloEXTRA" << false
                            << false << "complete" << 200 << QByteArray("Content-Length=5;X-A=b;")
                            << QByteArray("hello");
    // The line that starts with a space continues the value before it, so "one" and " two" become
    // "one two".
    QTest::newRow("bare line ends, no reason, folded value")
        << QByteArray("HTTP/1.0 404\nX-A: one\n two\nContent-Length: 2\n\nno") << false << false
        << "complete" << 404 << QByteArray("X-A=one two;Content-Length=2;") << QByteArray("no");
    // Chunks of 4 and 5 bytes join to "wikipedia". The extension ";x=y" is ignored, and the
    // trailer T does not appear among the fields.
    QTest::newRow("chunks with extension and trailer")
        << ok + "Transfer-Encoding: chunked\r\n\r\n4;x=y\r\nwiki\r\n5\r\npedia\r\n0\r\nT: v\r\n\r\n"
        << false << false << "complete" << 200 << QByteArray("Transfer-Encoding=chunked;")
        << QByteArray("wikipedia");
    // With neither a length nor chunks only the close marks the end, so this row needs it to be
    // complete.
    QTest::newRow("to the close") << ok + "\r\nall of it" << true << false << "complete" << 200
                                  << QByteArray() << QByteArray("all of it");
    // The status and the fields come from the final answer; nothing of the 100 remains.
    QTest::newRow("interim answer skipped")
        << "HTTP/1.1 100 Continue\r\nA: 1\r\n\r\n" + ok + "Content-Length: 0\r\n\r\n"
        << false << false << "complete" << 200 << QByteArray("Content-Length=0;") << QByteArray();
    // The answer to a HEAD states the length a GET would have, so 99 must not make the parser wait
    // for a body.
    QTest::newRow("no body: HEAD")
        << ok + "Content-Length: 99\r\n\r\n"
        << false << true << "complete" << 200 << QByteArray("Content-Length=99;") << QByteArray();
    QTest::newRow("no body: 204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << false
                                  << "complete" << 204 << QByteArray() << QByteArray();
    // Five of ten bytes have arrived when the connection closes. That is an error, but the fields
    // and the bytes so far can still be read. The next row has the same input without the close
    // and is merely unfinished.
    QTest::newRow("closed early") << ok + "Content-Length: 10\r\n\r\nshort" << true << false
                                  << "malformed" << 200 << QByteArray("Content-Length=10;")
                                  << QByteArray("short");
    QTest::newRow("waiting for more")
        << ok + "Content-Length: 10\r\n\r\nshort" << false << false << "partial" << 200
        << QByteArray("Content-Length=10;") << QByteArray("short");

    // Headers without end fail once past the limit, whole or in pieces.
    QByteArray manyFields = ok;
    // Nine short fields, one more than allowed. They stay far below 1024 bytes, so it is their
    // number that is refused.
    for (int i = 0; i < 9; ++i)
        manyFields += "X-" + QByteArray::number(i) + ": v\r\n";
    QTest::newRow("too many fields")
        << manyFields << false << false << "too large" << 200 << QByteArray() << QByteArray();
    // The line has no end, so the parser must give up while still waiting for one and not go on
    // collecting.
    QTest::newRow("one endless line") << ok + "X-Long: " + QByteArray(100000, 'a') << false << false
                                      << "too large" << 200 << QByteArray() << QByteArray();
    // The 7 bytes are "X: " and the two line ends. The status line has 17, so the filler has 1000
    // and the header comes to 17 + 3 + 1000 + 4 = 1024.
    const QByteArray filler(1024 - ok.size() - 7, 'a'); // fills the limit exactly
    QTest::newRow("header at the limit")
        << ok + "X: " + filler + "\r\n\r\n"
        << true << false << "complete" << 200 << "X=" + filler + ';' << QByteArray();
    // Taking off 5 instead of 7 makes the header 1026 bytes long, two over the limit.
    QTest::newRow("header just past the limit")
        << ok + "X: " + QByteArray(1024 - ok.size() - 5, 'a') + "\r\n\r\n"
        << false << false << "too large" << 200 << QByteArray() << QByteArray();
    // Twenty answers of 25 bytes are 500 in all, still below the header limit, so something other
    // than size has to stop them.
    QTest::newRow("endless interim answers")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(20) << false << false << "malformed"
        << 100 << QByteArray() << QByteArray();

    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << false
                              << "malformed" << 0 << QByteArray() << QByteArray();
    QTest::newRow("two lengths") << ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nx" << false
                                 << false << "malformed" << 200 << QByteArray() << QByteArray();
    QTest::newRow("negative length")
        << ok + "Content-Length: -1\r\n\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray();
    QTest::newRow("bad chunk size")
        << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray();
    // Number parsers in the manner of strtol take a "0x" or a sign, but a chunk size is made of
    // hex digits alone. Reading it loosely could place the end of the body elsewhere than another
    // reader of the same bytes would.
    QTest::newRow("chunk size with a base prefix")
        << ok + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray();
    QTest::newRow("chunk size with a sign")
        << ok + "Transfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray();
    QTest::newRow("length with a sign") << ok + "Content-Length: +5\r\n\r\nhello" << false << false
                                        << "malformed" << 200 << QByteArray() << QByteArray();
    // Nothing was asked for but plain bytes: a coded body is not the body.
    QTest::newRow("switch of protocols")
        << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nraw bytes") << true
        << false << "malformed" << 101 << QByteArray() << QByteArray();
    QTest::newRow("gzip content") << ok
            + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08"
                                  << false << false << "malformed" << 200 << QByteArray()
                                  << QByteArray();
    // "identity" means that no coding was applied, so this value is accepted where gzip is not.
    QTest::newRow("identity content")
        << ok + "Content-Encoding: identity\r\nContent-Length: 2\r\n\r\nok" << false << false
        << "complete" << 200 << QByteArray("Content-Encoding=identity;Content-Length=2;")
        << QByteArray("ok");
    QTest::newRow("gzip transfer coding")
        << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\n\x1f\x8b\x08\r\n0\r\n\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray();
    // After the two bytes "ab" a line end is due, but an "X" follows. The chunk's data was already
    // handed out, so it is expected in the body despite the error.
    QTest::newRow("chunk without its line end")
        << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n"
        << false << false << "malformed" << 200 << QByteArray() << QByteArray("ab");
}

void tst_HttpResponseParser::responses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, close);
    QFETCH(bool, bodyless);
    QFETCH(QString, outcome);
    QFETCH(int, status);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, body);

    // However the connection splits the bytes, the outcome is the same.
    for (const int step : { 0, 1, 7 }) {
        const Outcome got = parse(bytes, step, close, bodyless);
        // Kept in a variable because the pointer below is valid only as long as this array exists.
        const QByteArray pieces = "in pieces of " + QByteArray::number(step);
        const char *where = pieces.constData();
        QVERIFY2(
            got.ok == (outcome == QLatin1String("complete") || outcome == QLatin1String("partial")),
            where);
        QVERIFY2(got.complete == (outcome == QLatin1String("complete")), where);
        QVERIFY2(got.tooLarge == (outcome == QLatin1String("too large")), where);
        // For these rows only the verdict counts; their status, fields and body columns are not
        // compared.
        if (outcome == QLatin1String("too large"))
            continue;
        QCOMPARE(got.status, status);
        // A refused row with an empty fields column says nothing about the fields, so they are
        // compared only if the row names some.
        if (got.ok || !fields.isEmpty())
            QCOMPARE(got.fields, fields);
        QCOMPARE(got.body, body);
    }
}

// Reuse needs a complete answer whose end is known without a close, no wish to close from the
// server, and no bytes left over.
void tst_HttpResponseParser::connectionReuse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bodyless");
    QTest::addColumn<bool>("reusable");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("length") << ok + "Content-Length: 2\r\n\r\nab" << false << true;
    QTest::newRow("chunks") << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"
                            << false << true;
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << true;
    // Complete without its 9 bytes, since a HEAD gets no body; the connection is free again at
    // once.
    QTest::newRow("answer to a HEAD") << ok + "Content-Length: 9\r\n\r\n" << true << true;
    QTest::newRow("not complete") << ok + "Content-Length: 3\r\n\r\nab" << false << false;
    // "Close" has to be found inside a list and regardless of case, although "keep-alive" stands
    // before it.
    QTest::newRow("closing") << ok + "Connection: keep-alive, Close\r\nContent-Length: 2\r\n\r\nab"
                             << false << false;
    // The length is known here, but HTTP/1.0 closes after an answer unless told otherwise.
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab")
                              << false << false;
    QTest::newRow("body to the close") << ok + "\r\nab" << false << false;
    // A second answer nobody asked for would be taken for the next request's.
    QTest::newRow("bytes after the end")
        << ok + "Content-Length: 2\r\n\r\nab" + ok + "Content-Length: 0\r\n\r\n"
        << false << false;
}

void tst_HttpResponseParser::connectionReuse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bodyless);
    QFETCH(bool, reusable);

    for (const int step : { 0, 1 }) {
        HttpResponseParser parser(kLimits, bodyless);
        // Each piece must be accepted, even in rows that end up not reusable: surplus bytes are no
        // parse error and only rule out the reuse. With step 1 they arrive in calls of their own
        // after the answer is complete.
        for (int at = 0; at<bytes.size(); at += step> 0 ? step : bytes.size())
            QVERIFY(parser.feed(bytes.mid(at, step > 0 ? step : bytes.size())));
        QCOMPARE(parser.leavesConnectionReusable(), reusable);
    }
}

ZORBIX_TEST_MAIN(tst_HttpResponseParser)
#include "tst_httpresponseparser.moc"
