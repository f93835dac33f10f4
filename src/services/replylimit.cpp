/*
 * Puts a size ceiling and three clocks on a network reply and aborts it when one of them is
 * passed. The handlers that watch() connects all end in stop(), which records the reason as a
 * property on the reply, where exceeded(), timedOut() and errorText() find it. times() and
 * uploadTimes() choose the clocks from a byte count, unless a ScopedTimes object has put its own
 * values into the mutex-guarded globals.
 */
#include "services/replylimit.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const char kExceededProperty[] = "zorbixReplyTooLarge";
const char kTimedOutProperty[] = "zorbixReplyTooSlow";

// The slowest line an upload is given time for, in bytes per second.
constexpr qint64 kSlowestUpload = 64 * 1024;

// Set by ScopedTimes; read from every thread that makes requests.
QMutex g_testTimesLock;
bool g_hasTestTimes = false;
ReplyLimit::Times g_testTimes {};

bool testTimes(ReplyLimit::Times &times)
{
    QMutexLocker lock(&g_testTimesLock);
    if (g_hasTestTimes)
        times = g_testTimes;
    return g_hasTestTimes;
}

void stop(QNetworkReply *reply, const char *why)
{
    // The first reason wins: a reply already marked does not get the other mark as well, and one
    // that finished in time is not marked at all.
    if (reply->isFinished() || reply->property(kExceededProperty).toBool()
        || reply->property(kTimedOutProperty).toBool())
        return;
    reply->setProperty(why, true);
    reply->abort();
}

QTimer *singleShot(QObject *parent, int milliseconds)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    return timer;
}

} // namespace

namespace ReplyLimit {

Times times(qint64 maxBytes)
{
    Times limits {};
    if (testTimes(limits))
        return limits;
    // The bounds are inclusive: a limit of exactly 16 MiB gets 30 seconds overall, one byte more
    // gets 60, and a limit above 64 MiB gets 300.
    if (maxBytes <= Json)
        return Times { 30000, 15000, 15000 };
    if (maxBytes <= Picture)
        return Times { 60000, 20000, 20000 };
    return Times { 300000, 30000, 30000 };
}

Times uploadTimes(qint64 bytes)
{
    Times limits {};
    if (testTimes(limits))
        return limits;
    // One minute plus the sending time at the slowest rate: 6553600 bytes add 100000 ms, giving
    // 160000 ms. A negative size counts as zero.
    const qint64 overall = 60000 + qMax<qint64>(0, bytes) * 1000 / kSlowestUpload;
    // The cap of one day, 86400000 ms, keeps the value within an int before the narrowing cast.
    return Times { int(qMin<qint64>(overall, 24 * 3600 * 1000)), 30000, 30000 };
}

void watch(QNetworkReply *reply, qint64 maxBytes)
{
    watch(reply, maxBytes, times(maxBytes));
}

void watch(QNetworkReply *reply, qint64 maxBytes, const Times &limits)
{
    // An announced length past the limit ends the reply before its body comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool known = false;
        const qint64 announced
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes)
            stop(reply, kExceededProperty);
    });
    // A reply without a length (or with a false one) is stopped as it grows.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64) {
                         // Exactly maxBytes is still allowed; the first byte beyond it stops the
                         // reply.
                         if (received > maxBytes)
                             stop(reply, kExceededProperty);
                     });

    if (reply->isFinished())
        return;
    // The timers go with the reply; a finished reply stops them.
    QTimer *overall = singleShot(reply, limits.overallMs);
    QTimer *idle = singleShot(reply, limits.idleMs);
    QTimer *header = singleShot(reply, limits.headerMs);
    for (QTimer *timer : { overall, idle, header }) {
        QObject::connect(timer, &QTimer::timeout, reply,
                         [reply] { stop(reply, kTimedOutProperty); });
        // All three clocks start at once, so a request that reports no upload progress still has a
        // limit on the wait for its header.
        timer->start();
    }
    // Calling start() on a running timer begins its interval anew, so idle fires only after a full
    // interval without progress. The overall clock is not restarted anywhere.
    const auto moved = [idle] { idle->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, moved);
    // While the request is still being sent, the header's clock has not started.
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, [idle, header] {
        idle->start();
        header->start();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, header, [idle, header] {
        idle->start();
        header->stop();
    });
    QObject::connect(reply, &QNetworkReply::finished, overall, [overall, idle, header] {
        overall->stop();
        idle->stop();
        header->stop();
    });
}

bool exceeded(const QNetworkReply *reply)
{
    return reply && reply->property(kExceededProperty).toBool();
}

bool timedOut(const QNetworkReply *reply)
{
    return reply && reply->property(kTimedOutProperty).toBool();
}

QString errorText(const QNetworkReply *reply)
{
    if (exceeded(reply))
        return QCoreApplication::translate("ReplyLimit", "The reply is larger than expected");
    if (timedOut(reply))
        return QCoreApplication::translate("ReplyLimit", "No answer from the server in time");
    return reply ? reply->errorString() : QString();
}

ScopedTimes::ScopedTimes(const Times &times)
{
    QMutexLocker lock(&g_testTimesLock);
    // The override in force before is kept, so these objects can be nested, provided they are
    // destroyed in the reverse order of their creation. Replies already being watched keep the
    // times they started with.
    m_hadTimes = g_hasTestTimes;
    m_previous = g_testTimes;
    g_hasTestTimes = true;
    g_testTimes = times;
}

ScopedTimes::~ScopedTimes()
{
    QMutexLocker lock(&g_testTimesLock);
    g_hasTestTimes = m_hadTimes;
    g_testTimes = m_previous;
}

} // namespace ReplyLimit
