#pragma once

#include <QString>
#include <QVector>

#include <array>
#include <optional>

// The USB devices present on the machine, each with the properties a cutter
// search reads. A property the system does not know stays empty (nullopt).
struct UsbDeviceInfo
{
    enum Property {
        DeviceDescription,
        HardwareId, // "USB\VID_0483&PID_5740&REV_0200": upper-case hex, four digits each
        CompatibleId, // "USB\Class_02&SubClass_00&Prot_00"
        Service, // the driver bound to the device
        Class, // the setup class the device was listed under
        ClassGuid,
        Driver,
        Manufacturer,
        LocationInformation,
        DevicePowerData,
        FriendlyName,
        LocationPath,
        PropertyCount
    };

    std::array<std::optional<QString>, PropertyCount> properties;

    std::optional<QString> property(Property p) const { return properties[p]; }
};

class UsbInventory
{
public:
    virtual ~UsbInventory();

    // Every present USB device, in a stable order (the same for two calls
    // while nothing is plugged in or out). On failure: an empty list and
    // *error set to an errno value.
    virtual QVector<UsbDeviceInfo> presentDevices(int *error) const = 0;

    // The inventory in use: the machine's unless a test installed another.
    static const UsbInventory &current();

    class Override
    {
    public:
        explicit Override(const UsbInventory &inventory);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const UsbInventory *m_previous;
    };

private:
    static const UsbInventory *s_override;
};

// Reads the USB devices from sysfs ("<root>/bus/usb/devices/*"); tests point
// root at a fixture tree.
class SysfsUsbInventory : public UsbInventory
{
public:
    explicit SysfsUsbInventory(const QString &sysfsRoot = QStringLiteral("/sys"));

    QVector<UsbDeviceInfo> presentDevices(int *error) const override;

    // The USB setup class every listed device belongs to.
    static QString usbClassGuid();

private:
    UsbDeviceInfo readDevice(const QString &devicePath) const;

    QString m_root;
};
