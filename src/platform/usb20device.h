#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <cstdint>

// A device file opened for the cutter vendor's USB 2.0 driver. On Linux the
// node is the kernel's printer-class node (usblp) of a cutter that shows itself
// as a USB printer; it is written as a file. Error codes (err) are errno
// values, the driver's own codes (0xE008000x) or ErrorIoPending.
//
// Transfers on a descriptor opened without overlapped mode block up to the
// write or read limit. In overlapped mode a transfer that cannot go at once
// stays pending (err ErrorIoPending): waitEvent() waits for the descriptor
// to become ready and overlappedResult() finishes the transfer.
class CDevice
{
public:
    static constexpr quint32 ErrorIoPending = 997;
    static constexpr quint32 ErrorIoIncomplete = 996;
    // The driver's own error codes.
    static constexpr quint32 ErrorTimeout = 0xE0080001;
    static constexpr quint32 ErrorTargetBusy = 0xE0080002;
    static constexpr quint32 ErrorDataClear = 0xE0080003;
    // Transfer slots: writes, reads and control requests.
    static constexpr int WriteIndex = 1;
    static constexpr int ReadIndex = 2;
    static constexpr int ControlIndex = 3;

    CDevice();
    virtual ~CDevice();
    CDevice(const CDevice &) = delete;
    CDevice &operator=(const CDevice &) = delete;

    // 0 opened, 1 already open, 2 the node did not open (err), 3 no events.
    virtual int open(const QString &path, bool overlapped, quint32 &err);
    // True when nothing is left open; closing a closed device succeeds.
    virtual bool close(quint32 &err);
    // Drops the pending transfers.
    virtual bool cancelIo(quint32 &err);
    virtual bool write(const char *buffer, quint32 length, quint32 &transferred, quint32 &err,
                       bool wait);
    virtual bool read(char *buffer, quint32 length, quint32 &transferred, quint32 &err, bool wait);
    virtual bool ioControl(quint32 code, const void *input, quint32 inputLength, void *output,
                           quint32 outputLength, quint32 &returned, quint32 &err, bool wait);
    virtual bool waitWrite(int milliseconds);
    virtual bool waitRead(int milliseconds);
    virtual bool waitIoControl(int milliseconds);
    virtual bool writeResult(quint32 &transferred, quint32 &err, bool wait);
    virtual bool readResult(quint32 &transferred, quint32 &err, bool wait);
    virtual bool ioControlResult(quint32 &transferred, quint32 &err, bool wait);
    // False for an index above 3; true at once when that index has no event;
    // else true when its pending transfer can go on, or with none pending when
    // the device has finished the last one, within the time.
    virtual bool waitEvent(int index, int milliseconds);
    virtual bool overlappedResult(int index, quint32 &transferred, quint32 &err, bool wait);
    virtual bool createEvents();
    virtual void closeEvents();
    // The system's English text for an error code; the language is always English here.
    virtual void errorText(quint32 code, QString &text, int primaryLanguage, int subLanguage);

    bool isOpen() const { return m_fd >= 0; }

protected:
    int descriptor() const { return m_fd; }
    // Limits of one blocking write or read, in milliseconds.
    int m_writeLimitMs = 3000;
    int m_readLimitMs = 3000;

private:
    struct Pending
    {
        bool active = false;
        const char *writeFrom = nullptr;
        char *readInto = nullptr;
        quint32 length = 0;
        quint32 transferred = 0;
    };

    bool transfer(int index, const char *from, char *into, quint32 length, quint32 &transferred,
                  quint32 &err, bool wait);
    // Moves bytes of a pending transfer until it is done or limitMs passed.
    bool finish(int index, Pending &pending, int limitMs, quint32 &err);
    void releaseHandle();

    int m_fd = -1;
    bool m_overlappedMode = false;
    std::array<bool, 4> m_events {};
    std::array<Pending, 4> m_pending {};
    QMutex m_mutex;
};

// The requests of the vendor's driver on top of the device file.
class CUSB20DDevice : public CDevice
{
public:
    static constexpr quint32 CodeSetParameterA = 0x22200C;
    static constexpr quint32 CodeSetParameterB = 0x222010;
    static constexpr quint32 CodeReset = 0x222080;
    static constexpr quint32 CodeStatus = 0x222084;
    static constexpr quint32 CodeDriverText = 0x222000;
    static constexpr quint32 CodeQuery = 0x222040;
    static constexpr quint32 DriverTextSize = 1024;

    // The write limit in milliseconds.
    virtual bool setParameterA(quint32 value, quint32 &err);
    // The read limit in milliseconds.
    virtual bool setParameterB(quint32 value, quint32 &err);
    virtual bool reset(quint32 &err);
    // The printer port status byte.
    virtual bool status(quint32 &out, quint32 &err);
    // The device's IEEE 1284 id text.
    virtual bool driverText(QString &text, quint32 &err);
    // The USB vendor id of the device.
    virtual bool query0(quint32 &out, quint32 &err);
    // The USB product id of the device.
    virtual bool query1(quint32 &out, quint32 &err);
    virtual void statusText(quint32 code, QString &text);

    bool ioControl(quint32 code, const void *input, quint32 inputLength, void *output,
                   quint32 outputLength, quint32 &returned, quint32 &err, bool wait) override;

private:
    bool query(quint32 which, quint32 &out, quint32 &err);
};

class QUuid;

// The USB vendor ids whose printer-class nodes belong to the driver's interface
// class: the service configuration's "Usb20DriverVendors/<class guid without
// braces, lower case>", hexadecimal ids separated by commas. None are shipped,
// so without a configured vendor the driver finds no device.
QList<quint16> usb20DriverVendorIds(const QUuid &interfaceClass);
