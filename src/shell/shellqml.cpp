#include "shell/shellqml.h"

#include "services/networkmanager.h"

#include <QQmlEngine>

static void initShellResource()
{
    // Outside any namespace, as the resource initialiser requires.
    Q_INIT_RESOURCE(shell);
}

namespace ShellQml {

void initResources()
{
    initShellResource();
}

void registerTypes()
{
    qmlRegisterType<NetworkManager>("vur.iv.ezurava", 1, 0, "NetworkManager");
}

} // namespace ShellQml
