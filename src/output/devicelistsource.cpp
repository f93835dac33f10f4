/*
 * Fetches the list of cutter models with one blocking POST that has an empty JSON body and carries
 * the saved login token as a header.
 */
#include "output/devicelistsource.h"

#include "services/networkmanager.h"
#include "services/serviceendpoints.h"
#include "services/svgapplication.h"

#include <QVariantMap>

ServiceDeviceListSource::ServiceDeviceListSource(NetworkManager *network)
    : m_network(network)
{
}

QJsonObject ServiceDeviceListSource::fetch()
{
    // Both pointers are dereferenced below; without either, an error object is returned and
    // nothing is sent.
    if (!m_network || !svgApp)
        return { { QStringLiteral("error"), QStringLiteral("No network") } };
    QVariantMap headers;
    headers.insert(QStringLiteral("token"), svgApp->savedToken());
    return m_network->syncPost(svgApp->apiBaseUrl() + QLatin1String(ServiceEndpoints::PrinterLists),
                               QJsonObject(), headers);
}
