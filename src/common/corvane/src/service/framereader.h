#pragma once

#include <QByteArray>

#include <cstddef>

namespace Corvane {

// Marker that begins every failure text of the transport and of the service.
inline constexpr char errorMark[] = "_err://crv/";

// Largest reply payload the transport accepts; a peer cannot make it allocate more.
inline constexpr quint32 defaultMaxFrameLength = 64u * 1024u * 1024u;

// Where frame bytes come from: the socket in the program, a buffer in tests.
class FrameSource
{
public:
    virtual ~FrameSource();
    // Reads exactly `size` bytes into `data`. On failure returns false and sets
    // `error` to a description of the cause. May throw.
    virtual bool readExactly(char *data, std::size_t size, QByteArray &error) = 0;
};

// Reads one frame: a 4-byte big-endian length and that many payload bytes.
// Returns the payload (empty for a length of 0), or errorMark and a text when a
// read fails, throws, or the length is above maxLength; nothing past the frame is read.
// failed (when given) tells the last apart from a payload that is itself an error text.
QByteArray readFrame(FrameSource &source, quint32 maxLength = defaultMaxFrameLength,
                     bool *failed = nullptr);

} // namespace Corvane
