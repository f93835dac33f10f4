#pragma once

#include <QBasicMutex>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>

class OnlineNester;

// Held by the worker while a request uses the nesting client (constant-initialised, so it
// exists before any static constructor runs). The window's thread never takes it: it would
// wait as long as the service stalls. Tests read a fake client's records under it.
extern QBasicMutex nesterMutex;

// Runs every request of the online nesting dialog on a thread of its own, one at a time in the
// order posted, so that a service that stalls holds no window.
class Worker : public QThread
{
    Q_OBJECT
public:
    explicit Worker(OnlineNester *service, QObject *parent = nullptr);
    ~Worker() override; // finishes and waits

    // work runs on the worker's thread with the client; then done runs on the thread of
    // receiver, unless receiver is gone by then. Starts the thread when it is not running.
    void post(std::function<void(OnlineNester &)> work, QObject *receiver,
              std::function<void()> done);
    // Ends the thread once the request in hand is done; requests still waiting are dropped.
    void finish();

protected:
    void run() override;

private:
    struct Request
    {
        std::function<void(OnlineNester &)> work;
        QPointer<QObject> receiver;
        std::function<void()> done;
    };

    OnlineNester *m_service; // not owned
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Request> m_queue;
    bool m_finishing = false;
};
