#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// Replies are read whole into memory and waited for, so each has a ceiling
// fitting what it carries: a server that sends more, never stops, never
// answers, drips its answer or sends headers without end fails the request
// instead of exhausting memory or keeping a dialog waiting for good.
namespace ReplyLimit {

// Answers of the service: JSON texts, lists, settings, upload answers.
constexpr qint64 Json = 16 * 1024 * 1024;
// Thumbnails, album pictures, pictures back from the image server.
constexpr qint64 Picture = 64 * 1024 * 1024;
// Stored designs (SVG text, or its Base64 behind a short header).
constexpr qint64 Design = 256 * 1024 * 1024;

// The header section of every reply (status line and fields, line ends
// included) and the number of its fields.
constexpr int HeaderBytes = 64 * 1024;
constexpr int HeaderFields = 100;

// Time limits of one request, in milliseconds.
struct Times
{
    int overallMs; // from the start to the last byte of the reply
    int idleMs; // without a byte moving either way
    int headerMs; // from the last byte sent to the end of the reply's header
};

// The limits of a reply of at most maxBytes: the larger what it carries, the
// longer it may take.
Times times(qint64 maxBytes);
// The limits of a request that uploads bytes: long enough for a slow line.
Times uploadTimes(qint64 bytes);

// Aborts reply once it announces or delivers more than maxBytes, or runs past
// the time limits (times(maxBytes) unless given). Connect it before the event
// loop runs again.
void watch(QNetworkReply *reply, qint64 maxBytes);
void watch(QNetworkReply *reply, qint64 maxBytes, const Times &limits);
// True when watch() aborted the reply for its size.
bool exceeded(const QNetworkReply *reply);
// True when watch() aborted the reply for taking too long.
bool timedOut(const QNetworkReply *reply);
// The reply's error text; for a reply past a limit, a text that says which.
QString errorText(const QNetworkReply *reply);

// Replaces every time limit while it lives, so that tests see a silent or
// dripping server given up in a second instead of minutes.
class ScopedTimes
{
public:
    explicit ScopedTimes(const Times &times);
    ~ScopedTimes();
    ScopedTimes(const ScopedTimes &) = delete;
    ScopedTimes &operator=(const ScopedTimes &) = delete;

private:
    bool m_hadTimes;
    Times m_previous;
};

} // namespace ReplyLimit
