#pragma once

#include <QByteArray>
#include <QString>

// Line settings in the codes cutter records use.
struct CommLineSettings
{
    int baudRate = 38400;
    int dataBits = 8;
    // 0 none, 1 odd, 2 even, 3 mark; any other value keeps the port's parity.
    int parity = 0;
    // 1 or 2 stop bits; 3 (one and a half) is refused, Linux has no such setting;
    // any other value keeps the port's setting.
    int stopBits = 1;
};

// A serial port opened directly through termios: an existing port, held
// exclusively, raw, with output held back by the kernel while CTS is low.
class CommPort
{
public:
    CommPort();
    ~CommPort();
    CommPort(const CommPort &) = delete;
    CommPort &operator=(const CommPort &) = delete;

    // False when the port is missing, busy or not a terminal (errorString() says which).
    bool open(const QString &path);
    // False when the port or Linux cannot take the settings.
    bool configure(const CommLineSettings &settings);
    // Discards what the driver holds in both directions.
    void purge();
    // Writes what the driver takes now of size bytes (NUL bytes included),
    // without waiting: 0 when its buffer is full (the cutter holds the line),
    // -1 when the port failed (errorString() says why).
    qint64 writeSome(const char *data, qint64 size);
    // The settings the port has now, read back from the driver.
    CommLineSettings lineSettings() const;
    // The settings configure() last handed to the driver, as it handed them
    // (a pseudo-terminal keeps only its speed and stop bits of them).
    CommLineSettings appliedSettings() const { return m_applied; }

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    QString errorString() const { return m_error; }
    void close();

private:
    bool fail(const QString &what);

    int m_fd = -1;
    QString m_error;
    CommLineSettings m_applied;
};

// Bytes the driver of the terminal fd still holds to send; 0 when fd is no
// terminal (a pseudo-terminal hands everything on at once). -1, with error
// set to the errno value, when the line cannot be asked (a port that has
// gone): nothing is known then of what left it.
qint64 terminalOutputQueue(int fd, int *error = nullptr);

// Where a writer learns whether the cutter raises CTS. Pseudo-terminals have
// no modem lines, so tests install a script of their own.
class CtsSource
{
public:
    virtual ~CtsSource();

    // True when CTS is raised on the port; false when it is low or cannot be read.
    virtual bool ctsRaised(int portHandle) const = 0;

    // The source in use: the port's modem lines unless a test installed another.
    static const CtsSource &current();

    class Override
    {
    public:
        explicit Override(const CtsSource &source);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const CtsSource *m_previous;
    };

private:
    static const CtsSource *s_override;
};

// CTS from the port's modem status (TIOCMGET).
class ModemLineCts : public CtsSource
{
public:
    bool ctsRaised(int portHandle) const override;
};
