#pragma once

#include "output/abstractplotter.h"

#include <array>

// A cutter driven through its vendor's USB library, which opens a data pipe and
// a status pipe. Every write loads the library, sends the piece in parts of 256
// bytes, each once the status pipe reports room for it (however long the cutter
// takes to make it), and unloads it again.
class SummaPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    static constexpr int PartSize = 256;
    static constexpr int StatusReadSize = 16;

    // libraryFolder: where the vendor library lives; empty means the program's folder.
    explicit SummaPlotter(JobPtr job, const QString &libraryFolder = QString());

    bool close() override { return true; }
    // True when the library file is there; else says so in a red line.
    bool open() override;
    // The piece's length once every part went out, 0 on any failure.
    qint64 write(const JobPiece &piece) override;
    bool flush() override { return true; }

    QString libraryPath() const { return m_libraryPath; }

    // The leading decimal number of a status reply (leading blanks, one sign,
    // digits up to the first non-digit; none gives 0), as the cutter's
    // unsigned 32-bit count of free bytes.
    static quint32 freeSpaceOf(const QByteArray &reply);

private:
    using PipeName = std::array<char, 32>;

    void report(const QString &text);
    qint64 transfer(const JobPiece &piece, int data, int status);
    bool waitForRoom(int status, int partLength);

    QString m_libraryPath;
    PipeName m_dataPipe {};
    PipeName m_statusPipe {};
};
