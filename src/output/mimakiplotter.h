#pragma once

#include "output/abstractplotter.h"
#include "platform/usb20device.h"

#include <QUuid>

#include <memory>

// A cutter reached through the vendor's USB 2.0 driver, found as a device
// interface of the driver's class. Each piece sets the driver's write and read
// limits, then goes out in as many writes as the driver takes. The node is
// opened for transfers that stay pending: while the cutter takes nothing the
// writer waits, as long as it holds the line, with the window live.
class MimakiPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    // The driver's limit for one blocking transfer, set before every piece.
    // This writer never blocks: a cutter that takes nothing for longer is
    // waited for, not given up.
    static constexpr quint32 LimitMs = 3000;
    static QUuid interfaceClass();

    // device: the driver to use; none means the system's.
    explicit MimakiPlotter(JobPtr job, std::unique_ptr<CUSB20DDevice> device = nullptr);
    ~MimakiPlotter() override;

    // True when nothing is left open.
    bool close() override;
    // Opens the first present interface of the class whose vendor the driver serves.
    bool open() override;
    // The piece's length once the device took all of it; 0 on a driver error
    // or after Abort.
    qint64 write(const JobPiece &piece) override;
    bool flush() override { return true; }

    CUSB20DDevice &device() { return *m_device; }

protected:
    bool openInterfaceOf(const QUuid &interfaceClass);

private:
    qint64 fail(quint32 err);
    // One block of a piece, from blockAt in it; false when the piece fails
    // (said so) or Abort came.
    bool writeBlock(const QByteArray &block, qint64 blockAt);
    // Waits out a transfer left pending at position of the piece; the bytes
    // it moved, -1 on an error or Abort.
    qint64 finishPendingWrite(qint64 position);
    qint64 stopAtOnce();

    std::unique_ptr<CUSB20DDevice> m_device;
};

// The same cutter family behind the driver's second interface class.
class MimakiPlotter2 : public MimakiPlotter
{
    Q_OBJECT

public:
    static QUuid interfaceClass();

    explicit MimakiPlotter2(JobPtr job, std::unique_ptr<CUSB20DDevice> device = nullptr);

    bool open() override;
};
