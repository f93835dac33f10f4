// A second process for the single-instance tests.
//   startupchild hold <lock>   holds the instance lock, prints "held", waits to be killed
//   startupchild start <lock>  starts the program without network (closing it when asked
//                              to retry) and prints each message it showed as
//                              "title|text"; exits with its code
#include "platform/connectivityprobe.h"
#include "platform/secretstore.h"
#include "platform/singleinstanceguard.h"
#include "shell/runapplication.h"
#include "support/scriptedprompt.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString lock = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("hold")) {
        SingleInstanceGuard guard(QStringLiteral("zorbix"), lock);
        if (!guard.acquire())
            return 3;
        std::puts("held");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (mode != QLatin1String("start"))
        return 2;

    MemorySecretStore secrets;
    SecretStore::Override secretsInUse(secrets);
    // Offline: a start that gets past the lock ends at the network check.
    FixedConnectivityProbe offline(false);
    ConnectivityProbe::Override probeInUse(offline);
    ZorbixTest::ScriptedPrompt prompt;
    // Asked to retry without the service, the operator closes the program.
    prompt.answers.enqueue(QMessageBox::Close);
    StartupLayers layers;
    layers.instanceLockPath = lock;
    int programArgc = 1;
    const int code = runApplication(programArgc, argv, layers);
    for (const auto &message : prompt.messages)
        std::printf("%s|%s\n", qPrintable(message.title), qPrintable(message.text));
    return code;
}
