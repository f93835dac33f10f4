#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// Login token and passwords live here, never in the settings file or the log.
// The program's store is the desktop keyring; tests install a memory store.
class SecretStore
{
public:
    virtual ~SecretStore();

    // The secret stored under key; empty when there is none.
    virtual QString value(const QString &key) = 0;
    virtual void setValue(const QString &key, const QString &secret) = 0;
    virtual void remove(const QString &key) = 0;

    // Keys the program uses.
    static QString tokenKey() { return QStringLiteral("token"); }
    static QString passwordKey() { return QStringLiteral("password"); }

    // The store in use: the keyring store unless a test installed another.
    static SecretStore &current();

    // Installs a store for the lifetime of the guard and restores the previous one after.
    class Override
    {
    public:
        explicit Override(SecretStore &store);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        SecretStore *m_previous;
    };

private:
    static SecretStore *s_override;
};

// Secrets held for the life of the object only.
class MemorySecretStore : public SecretStore
{
public:
    QString value(const QString &key) override;
    void setValue(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

private:
    QHash<QString, QString> m_values;
};

// The desktop keyring (Secret Service or KWallet over D-Bus). Each key is read
// once, waiting at most readTimeoutMs, then held in memory; changes are written
// through. Without a usable keyring the store keeps secrets in memory for the
// session and says so once in the log, naming no secret.
class KeyringSecretStore : public SecretStore
{
public:
    explicit KeyringSecretStore(const QString &service = QStringLiteral("ZORBIX"),
                                int readTimeoutMs = 5000);
    ~KeyringSecretStore() override;

    QString value(const QString &key) override;
    void setValue(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

    // False once the keyring turned out to be missing or refused access.
    bool keyringAvailable() const { return m_keyringAvailable; }

private:
    void keyringFailed(const QString &reason);

    QString m_service;
    int m_readTimeoutMs;
    bool m_keyringAvailable = true;
    QHash<QString, QString> m_values;
    QSet<QString> m_loaded;
    // Parent of running keyring jobs; their callbacks end with the store.
    QObject m_jobs;
};
