#pragma once

#include <QString>

// Whether the program can reach its online service. Start-up does not go on
// without it. A system that is online with its service down is not, and a
// container without a network configuration Qt recognises is, when the
// configured service answers (loopback included, how a local service is reached).
class ConnectivityProbe
{
public:
    virtual ~ConnectivityProbe();

    virtual bool isOnline() const = 0;

    // The probe in use: the system's unless a test installed another.
    static const ConnectivityProbe &current();

    // Installs a probe for the lifetime of the guard and restores the previous one after.
    class Override
    {
    public:
        explicit Override(const ConnectivityProbe &probe);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const ConnectivityProbe *m_previous;
    };

private:
    static const ConnectivityProbe *s_override;
};

// Online when a TCP connection to the configured API host opens within the timeout.
class SystemConnectivityProbe : public ConnectivityProbe
{
public:
    explicit SystemConnectivityProbe(int timeoutMs = 3000)
        : m_timeoutMs(timeoutMs)
    {
    }
    bool isOnline() const override;

    // Whether a TCP connection to the host and port of url opens within
    // timeoutMs (the scheme's default port when the URL names none), through
    // the proxy the system names for url as requests to it go: an http
    // proxy must set up its tunnel, and its answer is read within 64 KiB.
    static bool hostAnswers(const QString &url, int timeoutMs);

private:
    int m_timeoutMs;
};

// A fixed answer, for tests.
class FixedConnectivityProbe : public ConnectivityProbe
{
public:
    explicit FixedConnectivityProbe(bool online)
        : m_online(online)
    {
    }
    bool isOnline() const override { return m_online; }

private:
    bool m_online;
};
