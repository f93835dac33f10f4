// Fuzz target of the reply frame reader: arbitrary bytes arrive through a
// stream double and are read exchange after exchange. Every exchange takes at
// most one frame, exactly as the length prefix says, and a length above the cap
// is refused before anything is allocated (run with -malloc_limit_mb).

#include "common/corvane/src/service/framereader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const quint32 cap = 1u << 20;

class StreamDouble : public Corvane::FrameSource
{
public:
    StreamDouble(const char *data, int size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool readExactly(char *out, std::size_t size, QByteArray &error) override
    {
        if (size > std::size_t(m_size - m_pos)) {
            m_pos = m_size;
            error = "End of file";
            return false;
        }
        std::memcpy(out, m_data + m_pos, size);
        m_pos += int(size);
        return true;
    }

    int pos() const { return m_pos; }

private:
    const char *m_data;
    int m_size;
    int m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    StreamDouble stream(bytes, int(size));
    for (;;) {
        const int start = stream.pos();
        const QByteArray reply = Corvane::readFrame(stream, cap);
        if (int(size) - start < 4) {
            if (!reply.startsWith(Corvane::errorMark))
                std::abort();
            return 0;
        }
        const auto *p = reinterpret_cast<const uchar *>(bytes + start);
        const quint32 length
            = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        if (length > cap) {
            if (!reply.startsWith(Corvane::errorMark) || stream.pos() != start + 4)
                std::abort();
            return 0;
        }
        if (std::size_t(start) + 4 + length > size) {
            if (!reply.startsWith(Corvane::errorMark))
                std::abort();
            return 0;
        }
        // One frame, no byte more, no byte less.
        if (stream.pos() != start + 4 + int(length)
            || reply != QByteArray(bytes + start + 4, int(length)))
            std::abort();
    }
}
