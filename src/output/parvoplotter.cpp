#include "output/parvoplotter.h"

const QByteArray ParvoPlotter::Header = QByteArrayLiteral("PLOTJOB-V1.0");

const std::array<quint8, 16> ParvoPlotter::Shifts
    = { 3, 17, 29, 41, 53, 67, 79, 97, 101, 113, 127, 139, 151, 163, 179, 191 };

ParvoPlotter::ParvoPlotter(const QByteArray &job)
    : RoPlotter(job)
{
    setJob(frame(job));
}

QByteArray ParvoPlotter::frame(const QByteArray &job)
{
    QByteArray framed;
    framed.reserve(Header.size() + job.size() + 1);
    framed += Header;
    for (int i = 0; i < job.size(); ++i)
        framed += char(quint8(quint8(job.at(i)) + Shifts[size_t(i % 16)]));
    framed += '@';
    return framed;
}
