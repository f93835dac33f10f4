/*
 * Ties a lock file to the guard's lifetime: the constructor settles the path, acquire() takes the
 * lock and the destructor frees it if held.
 */
#include "platform/singleinstanceguard.h"

#include <QDir>
#include <QStandardPaths>

SingleInstanceGuard::SingleInstanceGuard(const QString &name, const QString &lockPath)
    : m_path(lockPath)
{
    if (m_path.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        m_path = QDir(folder).filePath(name + QStringLiteral(".lock"));
    }
    m_lock = std::make_unique<QLockFile>(m_path);
    // Only a lock whose owner is gone counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_held)
        m_lock->unlock();
}

bool SingleInstanceGuard::acquire()
{
    // A zero timeout answers at once. QLockFile refuses a second lock by its holder, so a held
    // lock is not tried again.
    if (!m_held)
        m_held = m_lock->tryLock(0);
    return m_held;
}
