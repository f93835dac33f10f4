#pragma once

#include "services/svgapplication.h"
#include "support/testenvironment.h"

namespace ZorbixTest {

// Points the service configuration at a file that does not exist, so that the
// application object never reads the services.ini of a build folder. A test
// that starts a StandIn replaces it and then calls
// svgApp->resetNetworkManager().
void isolateServiceConfig(const IsolatedEnvironment &environment);

} // namespace ZorbixTest

// Like ZORBIX_TEST_MAIN, with the program's application object (svgApp), built
// inside the isolated environment.
#define ZORBIX_APP_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        ZorbixTest::IsolatedEnvironment environment;                                               \
        ZorbixTest::isolateServiceConfig(environment);                                             \
        SVGApplication app(argc, argv);                                                            \
        environment.initApplication();                                                             \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
