/*
 * Client side of the nesting commands: a command builds a relaxed-JSON parameter text, passes it
 * to sendCommand() and returns the reply, whole or trimmed. sendCommand() connects, makes one
 * request and closes again, turning a failure on the way into an empty reply and false. The
 * commands hand on just the reply, so their callers see a failure as an empty result. Apart from
 * cancelJob(), they return empty without connecting while there is no token, so a login has to
 * come first.
 */
#include "common/corvane/src/service/onlinenester.h"

#include "common/corvane/src/service/framereader.h"
#include "common/corvane/src/service/relaxedjson.h"
#include "common/corvane/src/service/serviceerrors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <exception>

namespace {

const QString scheme = QStringLiteral("crv://");

QByteArray quoted(const QString &value)
{
    return '"' + RelaxedJsonWriter::escape(value) + '"';
}

// The id a"b gives {jobid: "a\"b", }. RelaxedJsonParser accepts the comma before the closing
// brace.
QByteArray jobIdParams(const QString &jobId)
{
    return "{jobid: " + quoted(jobId) + ", }";
}

// The payload between the 9-byte head (session head and opening quote) and the closing quote.
QByteArray quotedPayload(const QByteArray &reply)
{
    if (reply.isEmpty())
        return QByteArray();
    // A 15-byte reply gives the 5 bytes from offset 9. One of 10 bytes or fewer gives nothing, as
    // the length is clamped at zero.
    return reply.mid(9, qMax(0, reply.size() - 10));
}

} // namespace

InternetNester::InternetNester(QWidget *window)
    : OnlineNester(window)
{
}

QByteArray InternetNester::connectServer(const QString &domain, const QString &user,
                                         const QString &password, const QString &server)
{
    if (server.isEmpty())
        return QByteArrayLiteral("Server cannot be empty!");
    // Exactly two parts count as an address: "nest:7000" fills host and port, while "nest" or
    // "a:b:c" leaves both empty and so ends in connect("", "").
    const QStringList parts = server.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    QByteArray host;
    QByteArray port;
    if (parts.size() == 2) {
        host = parts.at(0).toLatin1();
        port = parts.at(1).toLatin1();
    }
    QByteArray result;
    try {
        if (!host.isEmpty() && !port.isEmpty())
            result = connect(host.constData(), port.constData());
        else
            result = connect("", "");
    } catch (const AssertionError &) {
        // A malformed stored address: nothing connected, no token follows.
    }
    if (result.isEmpty())
        login(user, password, domain);
    return result;
}

QByteArray InternetNester::login(QString user, QString pwd, QString domain)
{
    // Set before the base login runs, so userName() gives the name last tried even when that login
    // fails.
    m_userName = user;
    return AbstractService::login(user, pwd, domain);
}

void InternetNester::reportFailure(const QByteArray &reply)
{
    // Kept as the last failure on every thread (the caller there says it); shown at once only
    // on the main thread.
    reportError(reply);
}

QPair<QByteArray, bool> InternetNester::sendCommand(const QString &commandScheme,
                                                    const QString &path, const QByteArray &params)
{
    QByteArray reply;
    bool ok = false;
    try {
        // Local copies keep the bytes alive while connect() works on their raw pointers.
        const QByteArray hostBytes(host());
        const QByteArray portBytes(port());
        const QByteArray connected = connect(hostBytes.constData(), portBytes.constData());
        ok = connected.isEmpty();
        if (ok) {
            reply = request(commandScheme, path, params);
            // The mark counts wherever it stands in the reply, not just at the start.
            ok = !reply.contains(Corvane::errorMark);
        } else {
            // connect() has reported its failure already.
            reply.clear();
        }
    } catch (const std::exception &error) {
        ok = false;
        reply = QByteArray(Corvane::errorMark) + "request: " + error.what();
    } catch (...) {
        ok = false;
        reply = QByteArray(Corvane::errorMark) + "request: unexpected failure";
    }
    // Runs on every path, also after a failed connect. An exception from close() stays here and
    // turns the command into a failure.
    try {
        close();
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        reportFailure(reply);
        reply.clear();
    }
    return qMakePair(reply, ok);
}

QByteArray InternetNester::createJob(const QString &jobName, const QByteArray &data, int jobTime)
{
    if (token().isEmpty() || jobName.isEmpty() || data.isEmpty())
        return QByteArray();
    // The data passes through QString, so bytes that are not valid UTF-8 are sent as replacement
    // characters. The job time goes out as a bare number.
    const QByteArray params = "{job_name: " + quoted(jobName) + ", marker_data: "
        + quoted(QString::fromUtf8(data)) + ", job_time:" + QByteArray::number(jobTime) + ", }";
    return quotedPayload(sendCommand(scheme, QStringLiteral("nesting/create"), params).first);
}

QByteArray InternetNester::listJobs(const QString &userName)
{
    if (token().isEmpty())
        return QByteArray();
    const QByteArray params = "{user_name: " + quoted(userName) + ", }";
    // Drops the 8-byte session head and nothing at the end, unlike quotedPayload(). An empty reply
    // stays empty.
    return sendCommand(scheme, QStringLiteral("nesting/list"), params).first.mid(8);
}

QByteArray InternetNester::moveJob(const QString &jobId, int step)
{
    if (token().isEmpty())
        return QByteArray();
    const QByteArray params
        = "{move_step: " + QByteArray::number(step) + ", jobid: " + quoted(jobId) + ", }";
    // The reply goes back whole, head included.
    return sendCommand(scheme, QStringLiteral("nesting/move"), params).first;
}

QByteArray InternetNester::pickup(const QString &path, const QString &jobId)
{
    if (token().isEmpty())
        return QByteArray();
    QByteArray payload = quotedPayload(sendCommand(scheme, path, jobIdParams(jobId)).first);
    // The four-character text \r\n has to be replaced before the two-character \n. The other way
    // round, its tail would match first and leave a stray \r in the text. Both forms end up as a
    // real CR LF.
    payload.replace("\\r\\n", "\r\n");
    payload.replace("\\n", "\r\n");
    return payload;
}

QByteArray InternetNester::pickupJob(const QString &jobId)
{
    return pickup(QStringLiteral("nesting/pickup"), jobId);
}

QByteArray InternetNester::pickupJobEx(const QString &jobId)
{
    return pickup(QStringLiteral("nesting/pickupex"), jobId);
}

QByteArray InternetNester::cancelJob(const QString &jobId)
{
    // The service takes a cancel without a token.
    return sendCommand(scheme, QStringLiteral("nesting/cancel"), jobIdParams(jobId)).first;
}
