#include "support/nestingstandin.h"

#include <QElapsedTimer>

#include <signal.h>

namespace ZorbixTest {

NestingStandIn::NestingStandIn(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZORBIX_NESTING_STANDIN_PATH),
                    QStringList { "--port", "0" } + arguments);
    // Deadlines, not waits: generous for a loaded machine.
    if (!m_process.waitForStarted(60000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (!m_output.contains('\n') && timer.elapsed() < 60000 && m_process.waitForReadyRead(60000))
        m_output += m_process.readAllStandardOutput();
    const int end = m_output.indexOf('\n');
    // "port 4711" has its line end at index 9, so mid(5, 4) yields "4711". Otherwise the port
    // stays empty and started() is false.
    if (end > 0 && m_output.startsWith("port "))
        m_port = m_output.mid(5, end - 5);
    m_output.remove(0, end + 1);
}

NestingStandIn::~NestingStandIn()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // Gives the process five seconds to end after SIGTERM; the QProcess destructor kills one
        // that is still running.
        m_process.waitForFinished(5000);
    }
}

void NestingStandIn::collect()
{
    // The stand-in writes a record before it answers, so what the client has
    // seen answered is already in the pipe.
    while (m_process.waitForReadyRead(50))
        m_output += m_process.readAllStandardOutput();
    m_output += m_process.readAllStandardOutput();
    int end;
    // Takes complete lines only; an unfinished one stays in m_output for the next call. "frame
    // QUJD" is stored as the frame "ABC".
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QByteArray line = m_output.left(end);
        m_output.remove(0, end + 1);
        const int blank = line.indexOf(' ');
        const QByteArray bytes = QByteArray::fromBase64(line.mid(blank + 1));
        if (line.startsWith("frame "))
            m_frames.append(bytes);
        else if (line.startsWith("message "))
            m_messages.append(bytes);
    }
}

QList<QByteArray> NestingStandIn::frames()
{
    collect();
    return m_frames;
}

QList<QByteArray> NestingStandIn::messages()
{
    collect();
    return m_messages;
}

QList<QByteArray> NestingStandIn::messagesWith(const QByteArray &part)
{
    QList<QByteArray> found;
    for (const QByteArray &message : messages()) {
        if (message.contains(part))
            found.append(message);
    }
    return found;
}

} // namespace ZorbixTest
