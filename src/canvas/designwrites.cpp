#include "canvas/designwrites.h"

#include "platform/threadpriority.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

namespace DesignWrites {

namespace {

// One thread each: writes of a kind land in the order they were asked for.
// Autosaves leave the processor to the window whenever both want it; a save
// is what the operator waits for.
class WriterPool : public QThreadPool
{
public:
    explicit WriterPool(bool lowPriority)
        : m_lowPriority(lowPriority)
    {
        setMaxThreadCount(1);
        // A thread kept alive between writes keeps its lowered priority.
        setExpiryTimeout(-1);
    }
    bool lowPriority() const { return m_lowPriority; }

private:
    bool m_lowPriority;
};

struct SavePool : WriterPool
{
    SavePool()
        : WriterPool(false)
    {
    }
};
struct AutosavePool : WriterPool
{
    AutosavePool()
        : WriterPool(true)
    {
    }
};
Q_GLOBAL_STATIC(SavePool, savePool)
Q_GLOBAL_STATIC(AutosavePool, autosavePool)

WriterPool *poolOf(Kind kind)
{
    if (kind == Kind::Save)
        return savePool();
    return autosavePool();
}

class Write : public QRunnable
{
public:
    Write(std::function<void()> write, bool lowPriority)
        : m_write(std::move(write))
        , m_lowPriority(lowPriority)
    {
    }
    void run() override
    {
        if (m_lowPriority)
            lowerCurrentThreadPriority();
        m_write();
    }

private:
    std::function<void()> m_write;
    bool m_lowPriority;
};

// What the writes report goes through this object of the window's thread,
// made there with the first write.
QObject *reporter()
{
    static QObject *object = [] {
        auto *made = new QObject;
        // Goes with the program's event loop.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, made,
                         [made] { delete made; });
        return made;
    }();
    return object;
}

} // namespace

// The pools' threads must end before the program's static data goes: a
// write still running then would read it freed.
void waitForThePools()
{
    savePool()->waitForDone();
    autosavePool()->waitForDone();
}

void run(Kind kind, std::function<void()> write)
{
    if (QCoreApplication::instance()) {
        reporter();
        // Once per application object: the program's own end waits in the
        // shell, any other (a test) as its application object goes.
        static QCoreApplication *registered = nullptr;
        if (registered != QCoreApplication::instance()) {
            registered = QCoreApplication::instance();
            qAddPostRoutine(&waitForThePools);
        }
    }
    WriterPool *pool = poolOf(kind);
    pool->start(new Write(std::move(write), pool->lowPriority()));
}

void waitForAll()
{
    // A save may hand an autosave over when it ends, never the other way.
    waitForThePools();
    // And what they reported has been heard.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(reporter(), QEvent::MetaCall);
}

void postToWindowThread(std::function<void()> call)
{
    if (!QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(reporter(), std::move(call), Qt::QueuedConnection);
}

} // namespace DesignWrites
