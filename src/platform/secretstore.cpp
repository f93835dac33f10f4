/*
 * Keeps secrets behind one interface, with a memory table in front of the desktop keyring. Reads
 * look like plain calls but wait in a nested event loop for the keyring job, while writes and
 * deletions change memory at once and let their jobs finish in the background. A failure reported
 * by any of these jobs goes through keyringFailed(), after which the store works from memory
 * alone.
 */
#include "platform/secretstore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

SecretStore *SecretStore::s_override = nullptr;

SecretStore::~SecretStore() = default;

SecretStore &SecretStore::current()
{
    if (s_override)
        return *s_override;
    static KeyringSecretStore keyring;
    return keyring;
}

SecretStore::Override::Override(SecretStore &store)
    : m_previous(s_override)
{
    s_override = &store;
}

SecretStore::Override::~Override()
{
    s_override = m_previous;
}

QString MemorySecretStore::value(const QString &key)
{
    return m_values.value(key);
}

void MemorySecretStore::setValue(const QString &key, const QString &secret)
{
    m_values.insert(key, secret);
}

void MemorySecretStore::remove(const QString &key)
{
    m_values.remove(key);
}

KeyringSecretStore::KeyringSecretStore(const QString &service, int readTimeoutMs)
    : m_service(service)
    , m_readTimeoutMs(readTimeoutMs)
{
}

// Members are destroyed in reverse order of declaration, so m_jobs, the last one, takes the jobs
// and their callbacks away while the members those callbacks use still exist.
KeyringSecretStore::~KeyringSecretStore() = default;

void KeyringSecretStore::keyringFailed(const QString &reason)
{
    // Several running jobs may fail one after another; the first one logs, and since the flag is
    // never set back, no new job is started after it.
    if (!m_keyringAvailable)
        return;
    m_keyringAvailable = false;
    qWarning().noquote() << QStringLiteral(
                                "Secret store: no usable keyring (%1); secrets are kept in memory "
                                "for this session only")
                                .arg(reason);
}

QString KeyringSecretStore::value(const QString &key)
{
    if (m_loaded.contains(key) || !m_keyringAvailable)
        return m_values.value(key);
    // Marked before the wait, because the nested loop runs other events: a second request for this
    // key made meanwhile returns what memory holds instead of starting another read.
    m_loaded.insert(key);

    auto *job = new QKeychain::ReadPasswordJob(m_service, &m_jobs);
    // With the fallback on, QtKeychain could store secrets unencrypted in a settings file; with it
    // off the job fails and memory takes over.
    job->setInsecureFallback(false);
    job->setKey(key);
    QEventLoop loop;
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString secret;
    // The lambda writes to locals of this call, so it must not run once the call has returned.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        done = true;
        error = job->error();
        errorText = job->errorString();
        secret = job->textData();
        loop.quit();
    });
    QTimer::singleShot(m_readTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finishes within start() has already called quit(), which has no effect before
    // exec(); entering the loop then would wait out the whole timeout.
    if (!done)
        loop.exec();
    if (!done) {
        // The job may still answer later; its result is no longer wanted.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        keyringFailed(QStringLiteral("no answer within %1 ms").arg(m_readTimeoutMs));
        return m_values.value(key);
    }
    // A missing entry is an ordinary answer from a working keyring: the result is empty and the
    // keyring stays in use.
    if (error == QKeychain::NoError)
        m_values.insert(key, secret);
    else if (error != QKeychain::EntryNotFound)
        keyringFailed(errorText);
    return m_values.value(key);
}

void KeyringSecretStore::setValue(const QString &key, const QString &secret)
{
    m_values.insert(key, secret);
    // Counts as loaded, so that a later value() does not replace the new secret with an older one
    // from the keyring.
    m_loaded.insert(key);
    if (!m_keyringAvailable)
        return;
    auto *job = new QKeychain::WritePasswordJob(m_service, &m_jobs);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, &m_jobs, [this](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError)
            keyringFailed(finished->errorString());
    });
    job->start();
}

void KeyringSecretStore::remove(const QString &key)
{
    m_values.remove(key);
    // Keeps value() from fetching the secret again while the deletion is still running or after it
    // failed.
    m_loaded.insert(key);
    if (!m_keyringAvailable)
        return;
    auto *job = new QKeychain::DeletePasswordJob(m_service, &m_jobs);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, &m_jobs, [this](QKeychain::Job *finished) {
        // Deleting an entry that does not exist already has the wanted result.
        if (finished->error() != QKeychain::NoError
            && finished->error() != QKeychain::EntryNotFound)
            keyringFailed(finished->errorString());
    });
    job->start();
}
