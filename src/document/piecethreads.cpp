#include "document/piecethreads.h"

#include <QThread>

#include <algorithm>

int PieceThreads::count()
{
    const int hardware = QThread::idealThreadCount();
    return std::max(1, hardware < 3 ? hardware : hardware - 2);
}
