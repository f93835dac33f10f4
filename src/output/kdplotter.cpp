#include "output/kdplotter.h"

#include "output/vendorlibrary.h"
#include "platform/cuttervendorabi.h"

KDPlotter::KDPlotter(JobPtr job, double feedLength, const QString &libraryFolder)
    : AbstractPlotter(std::move(job))
    , m_feedLength(feedLength)
    , m_card(vendorLibraryPath(libraryFolder, ZORBIX_KD_LIBRARY))
{
}

bool KDPlotter::close()
{
    return m_card.CloseCard() == 0;
}

bool KDPlotter::open()
{
    if (!m_card.isLoaded()) {
        emit statusUpdate(libraryLoadFailure(m_card.loadError()), QColor(Qt::red));
        return false;
    }
    if (m_card.OpenCard(0, 0, nullptr) != 0)
        return false;
    bool busy = false;
    return m_card.IsBusy(busy);
}

qint64 KDPlotter::fail(const QString &text)
{
    emit statusUpdate(text, QColor(Qt::red));
    return 0;
}

qint64 KDPlotter::write(const JobPiece &jobPiece)
{
    // The card's library takes the piece in one buffer, so it is read whole.
    const QByteArray piece = jobPiece.readAll();
    if (piece.size() != jobPiece.size())
        return 0;
    m_card.SetWorkStartPosition(0);
    if (m_card.SetFeedParam(1, true, m_feedLength) != 0)
        return fail(QStringLiteral("ERROR: SetFeedParam()"));
    if (m_frameLength > 0 && m_card.SetSegmentitionParam(true, m_frameLength, m_overlapLength) != 0)
        return fail(QStringLiteral("ERROR: SetSegmentitionParam()"));
    if (m_card.GetLineData(piece.constData(), quint32(piece.size())) != 0)
        return fail(QStringLiteral("ERROR: GetLineData()"));
    if (m_card.StartProcess() != 0)
        return fail(QStringLiteral("ERROR: StartProcess()"));
    return piece.size();
}
