/*
 * Redirects the service configuration through an environment variable, which must be set before
 * the application is constructed.
 */
#include "support/apptestmain.h"

#include <QFile>

namespace ZorbixTest {

void isolateServiceConfig(const IsolatedEnvironment &environment)
{
    qputenv("ZORBIX_SERVICE_CONFIG",
            QFile::encodeName(environment.root() + QStringLiteral("/no-services.ini")));
}

} // namespace ZorbixTest
