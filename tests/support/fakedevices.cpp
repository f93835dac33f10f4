/*
 * Fills a serial port entry from a device path and USB ids; "/dev/pts/3" gives the port name "3".
 */
#include "support/fakedevices.h"

#include <QFileInfo>

namespace ZorbixTest {

SerialPortEntry FixedSerialPortLister::port(const QString &systemLocation, quint16 vendorId,
                                            quint16 productId)
{
    SerialPortEntry entry;
    entry.portName = QFileInfo(systemLocation).fileName();
    entry.systemLocation = systemLocation;
    entry.vendorIdentifier = vendorId;
    entry.productIdentifier = productId;
    return entry;
}

} // namespace ZorbixTest
