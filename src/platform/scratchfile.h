#pragma once

#include <QByteArray>
#include <QString>

// A file of the system's temporary folder without a name: it is removed as
// it is made, so that it goes with its descriptor, also when the program
// dies. For data too large to keep in memory that is read back only by its
// maker.
class ScratchFile
{
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Makes the file; false with the reason in errorString().
    bool create();
    bool isOpen() const { return m_fd >= 0; }
    // Appends size bytes; false, with the reason, when not all were written.
    bool append(const char *data, qint64 size);
    qint64 size() const { return m_size; }
    // At most length bytes from offset on; false, with the reason, when they
    // cannot be read.
    bool readAt(qint64 offset, qint64 length, QByteArray &out) const;
    QString errorString() const { return m_error; }

private:
    void fail(int error) const;

    int m_fd = -1;
    qint64 m_size = 0;
    mutable QString m_error;
};
