#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

// The nesting stand-in as a child process on 127.0.0.1; stopped by its PID.
class StandIn
{
public:
    explicit StandIn(const QStringList &arguments = {});
    ~StandIn();

    bool started() const { return !m_port.isEmpty(); }
    QByteArray port() const { return m_port; }
    // Every frame and every complete message the stand-in received so far.
    QList<QByteArray> frames();
    QList<QByteArray> messages();

private:
    void collect();

    QProcess m_process;
    QByteArray m_port;
    QByteArray m_output;
    QList<QByteArray> m_frames;
    QList<QByteArray> m_messages;
};
