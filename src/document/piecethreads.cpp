#include "document/piecethreads.h"

#include <QThread>

#include <algorithm>

int PieceThreads::count()
{
    const int hardware = QThread::idealThreadCount();
    return std::max(1, hardware < 3 ? hardware : hardware - 2);
}

void PieceThreads::forEach(int count, const std::function<void(int)> &body)
{
    // Pieces differ widely in size: small chunks, handed out as threads free.
#pragma omp parallel for num_threads(PieceThreads::count()) schedule(dynamic, 16)
    for (int i = 0; i < count; ++i)
        body(i);
}
