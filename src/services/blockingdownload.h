#pragma once

#include <QByteArray>
#include <QString>

// One GET on a fresh access manager, waited for in a local event loop (timers
// and input are still processed). A download that has not finished after
// timeoutMs is aborted, so a silent host can never hang the caller.
struct BlockingDownload
{
    static constexpr int DefaultTimeoutMs = 15000;

    bool ok = false; // finished without a network error
    QByteArray body;
    QString errorText; // empty when ok

    static BlockingDownload get(const QString &url, int timeoutMs = DefaultTimeoutMs);
};
