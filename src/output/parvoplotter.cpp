#include "output/parvoplotter.h"

const QByteArray ParvoPlotter::Header = QByteArrayLiteral("PLOTJOB-V1.0");

const std::array<quint8, 16> ParvoPlotter::Shifts
    = { 3, 17, 29, 41, 53, 67, 79, 97, 101, 113, 127, 139, 151, 163, 179, 191 };

namespace {

// The header, the job's bytes shifted by their place in the job, and "@",
// made from the job as each part is read.
class FramedJob : public JobSource
{
public:
    explicit FramedJob(JobPtr job)
        : m_job(std::move(job))
    {
    }
    qint64 size() const override { return ParvoPlotter::Header.size() + m_job->size() + 1; }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        const QByteArray &header = ParvoPlotter::Header;
        const qint64 end = qMin(size(), offset + length);
        QByteArray framed;
        framed.reserve(int(qMax<qint64>(0, end - offset)));
        for (qint64 at = offset; at < qMin<qint64>(end, header.size()); ++at)
            framed += header.at(int(at));
        const qint64 from = qMax<qint64>(offset, header.size()) - header.size();
        const qint64 to = qMin(end - header.size(), m_job->size());
        if (to > from) {
            const QByteArray bytes = m_job->read(from, to - from);
            if (bytes.size() != to - from) {
                setFailure(m_job->failure());
                return QByteArray();
            }
            for (int i = 0; i < bytes.size(); ++i)
                framed += char(
                    quint8(quint8(bytes.at(i)) + ParvoPlotter::Shifts[size_t((from + i) % 16)]));
        }
        if (end == size() && offset < end)
            framed += '@';
        return framed;
    }

private:
    const JobPtr m_job;
};

} // namespace

ParvoPlotter::ParvoPlotter(JobPtr job)
    : RoPlotter(job)
{
    setJob(frame(std::move(job)));
}

JobPtr ParvoPlotter::frame(JobPtr job)
{
    return std::make_shared<FramedJob>(std::move(job));
}
