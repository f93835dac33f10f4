#pragma once

#include <QJsonObject>

class NetworkManager;

// Where the cut dialog gets the service's list of cutter models. The reply is
// the service's JSON object ({"error": ...} on failure); tests hand in canned ones.
class DeviceListSource
{
public:
    virtual ~DeviceListSource() = default;
    virtual QJsonObject fetch() = 0;
};

// POSTs "user/printer_lists" with the saved login token, blocking in a local
// event loop.
class ServiceDeviceListSource : public DeviceListSource
{
public:
    explicit ServiceDeviceListSource(NetworkManager *network);
    QJsonObject fetch() override;

private:
    NetworkManager *const m_network; // not owned
};
