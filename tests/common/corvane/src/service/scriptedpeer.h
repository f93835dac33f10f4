#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A peer on 127.0.0.1 that follows a script on its own thread, so that the
// blocking client can run on the test's thread. It accepts one connection, and
// another at each accept step.
class ScriptedPeer
{
public:
    struct Step
    {
        enum Kind { Send, ReadFrame, Sleep, Close, Accept } kind;
        QByteArray bytes;
        int ms = 0;
    };
    static Step send(const QByteArray &bytes) { return { Step::Send, bytes, 0 }; }
    static Step sendFrame(const QByteArray &payload);
    static Step readFrame() { return { Step::ReadFrame, {}, 0 }; }
    static Step sleep(int ms) { return { Step::Sleep, {}, ms }; }
    static Step close() { return { Step::Close, {}, 0 }; }
    // Closes the connection (when open) and accepts the next one.
    static Step accept() { return { Step::Accept, {}, 0 }; }

    explicit ScriptedPeer(QList<Step> script);
    ~ScriptedPeer();

    QByteArray port() const { return QByteArray::number(m_port); }
    // Waits for the script to end; returns the frames read and the bytes left over.
    QList<QByteArray> finish();
    QByteArray leftover() const;

private:
    void run();
    bool readExactly(int fd, char *data, int size);

    QList<Step> m_script;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_frames;
    QByteArray m_leftover;
    std::atomic<bool> m_done { false };
};

// A port on 127.0.0.1 where nothing listens.
QByteArray closedPort();
