#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// One present device interface of an interface class.
struct DeviceInterfaceNode
{
    // The interface named like a system device path,
    // "\\?\usb#vid_0483&pid_5740#<serial>#{class guid}": cutter records select
    // interfaces by texts matched against it.
    QString matchKey;
    // The device node a back-end opens ("/dev/usb/lp0"). Only the enumeration
    // makes these paths, never text from a record.
    QString nodePath;
    // The interface's USB device is also a serial port (it carries a tty).
    bool isComPort = false;
};

class InterfaceEnumerator
{
public:
    virtual ~InterfaceEnumerator();

    // The present interfaces of the class, COM ports included and flagged.
    virtual QList<DeviceInterfaceNode> presentInterfaces(const QUuid &interfaceClass) const = 0;

    // The enumerator in use: the machine's unless a test installed another.
    static const InterfaceEnumerator &current();

    class Override
    {
    public:
        explicit Override(const InterfaceEnumerator &enumerator);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const InterfaceEnumerator *m_previous;
    };

private:
    static const InterfaceEnumerator *s_override;
};

// Linux has no interface classes named by GUIDs: every class maps to the USB
// printer-class nodes of the usblp driver ("<sysfs>/class/usbmisc/lp*",
// opened as "<dev>/usb/lpN"), the way cutters present themselves to the kernel.
class SysfsPrinterInterfaces : public InterfaceEnumerator
{
public:
    explicit SysfsPrinterInterfaces(const QString &sysfsRoot = QStringLiteral("/sys"),
                                    const QString &devRoot = QStringLiteral("/dev"));

    QList<DeviceInterfaceNode> presentInterfaces(const QUuid &interfaceClass) const override;

private:
    QString nodePathOf(const QString &classEntry, const QString &name) const;

    QString m_root;
    QString m_devRoot;
};
