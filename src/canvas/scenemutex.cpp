#include "canvas/scenemutex.h"

#include <QMutex>

QMutex &sceneMutex()
{
    static QMutex mutex;
    return mutex;
}
