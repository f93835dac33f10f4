#pragma once

#include "output/abstractplotter.h"
#include "output/kdcontrollerdll.h"

// A cutter behind a controller card of the vendor's library: each piece sets
// the feed (and, for segmented cutting, the frames), hands over the HPGL bytes
// and starts the processing.
class KDPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    // feedLength: the film the design uses, in millimetres. libraryFolder:
    // where the vendor library lives; empty means the program's folder.
    KDPlotter(JobPtr job, double feedLength, const QString &libraryFolder = QString());

    // True when CloseCard succeeds.
    bool close() override;
    // The card cuts what StartProcess handed it after the job has gone out:
    // it stays open, and its library decides when the back-end goes.
    void releaseAfterJob() override { }
    // Opens the card; the result is that of IsBusy.
    bool open() override;
    // The piece's length when every card call succeeded, else 0.
    qint64 write(const JobPiece &piece) override;
    bool flush() override { return true; }

    double feedLength() const { return m_feedLength; }
    // Segmented cutting: frames of frameLength mm (-1 or less: off) overlapping by overlapLength
    // mm.
    double frameLength() const { return m_frameLength; }
    void setFrameLength(double millimetres) { m_frameLength = millimetres; }
    double overlapLength() const { return m_overlapLength; }
    void setOverlapLength(double millimetres) { m_overlapLength = millimetres; }

private:
    qint64 fail(const QString &text);

    double m_feedLength;
    double m_frameLength = -1;
    double m_overlapLength = 0;
    KDControllerDll m_card;
};
