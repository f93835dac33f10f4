#pragma once

#include "output/abstractplotter.h"

// A cutter driven through its vendor's USB library: every write loads the
// library, opens the cutter, checks that it is online and sends the whole job.
class GunnerPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    // libraryFolder: where the vendor library lives; empty means the program's folder.
    explicit GunnerPlotter(JobPtr job, const QString &libraryFolder = QString());

    bool close() override { return true; }
    // True when the library file is there; else says so in a red line.
    bool open() override;
    // Sends the whole job; returns its length, 0 when the cutter did not get it.
    qint64 write(const JobPiece &piece) override;
    bool flush() override { return true; }

    QString libraryPath() const { return m_libraryPath; }

private:
    // A status line: red unless told otherwise.
    void report(const QString &text, const QColor &colour = QColor(Qt::red));
    qint64 send(intptr_t handle);

    QString m_libraryPath;
};
