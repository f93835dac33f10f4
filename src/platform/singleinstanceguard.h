#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Lets one instance of the program run per user. The lock is a file in the
// user's runtime folder holding the owner's process id: a process that ends in
// any way, a crash included, leaves no lock that blocks the next start.
class SingleInstanceGuard
{
public:
    // lockPath empty: "<runtime folder>/<name>.lock".
    explicit SingleInstanceGuard(const QString &name, const QString &lockPath = QString());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when this process now holds the lock (or already did); false while
    // another live process holds it or the lock cannot be written.
    bool acquire();
    bool isHeld() const { return m_held; }
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
