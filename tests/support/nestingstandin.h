#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace ZorbixTest {

// Runs tools/nesting-standin (the local nesting service) as a child process on
// 127.0.0.1 and stops it by its PID. Options as the stand-in's command line.
class NestingStandIn
{
public:
    explicit NestingStandIn(const QStringList &arguments = {});
    ~NestingStandIn();
    NestingStandIn(const NestingStandIn &) = delete;
    NestingStandIn &operator=(const NestingStandIn &) = delete;

    bool started() const { return !m_port.isEmpty(); }
    QByteArray port() const { return m_port; }
    // Every frame and every complete message the stand-in received so far.
    QList<QByteArray> frames();
    QList<QByteArray> messages();
    // The messages received so far that contain part.
    QList<QByteArray> messagesWith(const QByteArray &part);

private:
    void collect();

    QProcess m_process;
    QByteArray m_port;
    QByteArray m_output;
    QList<QByteArray> m_frames;
    QList<QByteArray> m_messages;
};

} // namespace ZorbixTest
