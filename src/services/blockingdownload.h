#pragma once

#include <QByteArray>
#include <QString>

// One GET on a fresh access manager, waited for in a local event loop (timers
// are still processed; presses are ignored). A download that has not finished
// after timeoutMs, or brings more than maxBytes, is aborted, so a silent or
// endless host can never hang the caller or exhaust its memory.
struct BlockingDownload
{
    static constexpr int DefaultTimeoutMs = 15000;

    bool ok = false; // finished without a network error
    QByteArray body;
    QString errorText; // empty when ok

    // maxBytes fits what the address holds: ReplyLimit::Picture, ReplyLimit::Design.
    static BlockingDownload get(const QString &url, qint64 maxBytes,
                                int timeoutMs = DefaultTimeoutMs);
};
