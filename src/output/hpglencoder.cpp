#include "output/hpglencoder.h"

#include "document/svgdocument.h"
#include "geometry/plane.h"
#include "output/dashpieces.h"
#include "output/lengthunit.h"
#include "output/plotterunit.h"
#include "output/segmentlength.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Option millimetres in pixels at 96 per inch, read the way the option text
// has always been read ("%f" and "mm"), in the C locale.
double optionMillimetresInPixels(double millimetres)
{
    const QByteArray text = QByteArray::number(millimetres, 'f', 6) + "mm";
    return parseLengthWithUnit(text.toStdString(), "px");
}

bool sameUnitPoint(const QPointF &a, const QPointF &b)
{
    return toPlotterUnit(a.x()) == toPlotterUnit(b.x()) && toPlotterUnit(a.y()) == toPlotterUnit(b.y());
}

// How many decimal digits v has (1 for 0), from its highest bit and one
// comparison instead of a loop of them: every command has two numbers.
inline int decimalLength(quint32 v)
{
    static constexpr quint32 kPowers[]
        = { 1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u };
    // v | 1 counts 0 as 1, and changes no comparison: every power but 1 is even.
    const quint32 w = v | 1u;
    const int bits = 32 - __builtin_clz(w);
    // bits x log10(2), rounded down: the digits, or one more than them.
    const int guess = (bits * 1233) >> 12;
    return guess + (w >= kPowers[guess] ? 1 : 0);
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The four digits of every number below 10^4, leading zeros kept, the first
// digit in the lowest byte: a number below 10^8 is two of them in one word.
struct FourDigits
{
    quint32 of[10000];
};

constexpr FourDigits makeFourDigits()
{
    FourDigits digits {};
    for (quint32 n = 0; n < 10000; ++n) {
        digits.of[n] = quint32('0' + n / 1000) | (quint32('0' + n / 100 % 10) << 8)
            | (quint32('0' + n / 10 % 10) << 16) | (quint32('0' + n % 10) << 24);
    }
    return digits;
}

constexpr FourDigits kFourDigits = makeFourDigits();

// A number below 10^8 in decimal: eight digits at fixed places of one word
// whatever the length, two lookups of four, then the number's own stored from
// it (a loop that runs once for four digits and twice for five would keep the
// processor guessing wrong). Eight bytes are written.
inline char *appendBelow100Million(char *out, quint32 u)
{
    // u / 10^4 by a multiply: exact for every 32-bit u, and left to itself
    // the compiler divides at some call sites, dearer than the instructions
    // it saves.
    const auto high = quint32((quint64(u) * 3518437209u) >> 45);
    const quint64 digits
        = kFourDigits.of[high] | (quint64(kFourDigits.of[u - high * 10000]) << 32);
    // The leading zeros are the lowest bytes that hold '0'; the last digit
    // is kept whatever it is.
    // Unsigned 64 bits throughout: no widening of the count before it moves
    // the pointer.
    const quint64 zeroBits
        = quint64(unsigned(__builtin_ctzll((digits ^ 0x3030303030303030ULL) | (1ULL << 56))))
        & ~quint64(7);
    const quint64 own = digits >> zeroBits;
    std::memcpy(out, &own, 8);
    return out + (8 - (zeroBits >> 3));
}
#endif

// The number in decimal: the job is mostly numbers, nearly all below 10^8.
// At most 20 characters; up to 8 bytes past a shorter number may be written
// over.
inline char *appendDecimal(char *out, qint64 value)
{
    static constexpr char kPairs[]
        = "00010203040506070809101112131415161718192021222324252627282930"
          "31323334353637383940414243444546474849505152535455565758596061"
          "62636465666768697071727374757677787980818283848586878889909192"
          "93949596979899";
    quint64 v = quint64(value);
    if (value < 0) {
        *out++ = '-';
        v = 0 - v;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (v < 100000000u)
        return appendBelow100Million(out, quint32(v));
#endif
    if (v <= 0xffffffffu) {
        auto u = quint32(v);
        char *const end = out + decimalLength(u);
        char *p = end;
        while (u >= 100) {
            const quint32 pair = (u % 100) * 2;
            u /= 100;
            p -= 2;
            p[0] = kPairs[pair];
            p[1] = kPairs[pair + 1];
        }
        if (u >= 10) {
            p[-2] = kPairs[u * 2];
            p[-1] = kPairs[u * 2 + 1];
        } else {
            p[-1] = char('0' + u);
        }
        return end;
    }
    int length = 1;
    for (quint64 limit = 10; length < 20 && v >= limit; limit *= 10)
        ++length;
    char *const end = out + length;
    char *p = end;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    return end;
}

HpglDesign loadDesign(const QString &svgPath)
{
    CSVGDocument document;
    document.loadFile(svgPath);
    return HpglDesign::fromDocument(document);
}

} // namespace

const char *ConversionCancelled::what() const noexcept
{
    return "The conversion was cancelled.";
}

NoPathError::NoPathError()
    : std::runtime_error("No paths found")
{
}

HpglEncoder::HpglEncoder(const HpglOptions &options, HpglDesign design, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_design(std::move(design))
{
    const double dotsPerMmX = m_options.resolutionX / 25.4;
    const double dotsPerMmY = m_options.resolutionY / 25.4;
    const double mean = (dotsPerMmX + dotsPerMmY) * 0.5;
    // Knife offset and overcut go through pixels at 96 per inch, so one
    // millimetre of option is about 151 plotter units at 1016 per inch.
    m_overcutDots = optionMillimetresInPixels(m_options.overcut) * mean;
    m_toolOffsetDots = optionMillimetresInPixels(m_options.toolOffset) * mean;
    const double scaledFlat
        = m_options.flat / (1016.0 / ((m_options.resolutionX + m_options.resolutionY) / 2.0));
    m_arcStep = m_toolOffsetDots > 0.0 ? scaledFlat / m_toolOffsetDots * 4.5 : 0.0;
    m_cornerArc = CornerArc(m_toolOffsetDots, m_arcStep);
    resetOffsetWindow();
    setSpelling(JobSpelling::Plain);
}

HpglEncoder::HpglEncoder(const HpglOptions &options, const QString &svgPath, QObject *parent)
    : HpglEncoder(options, loadDesign(svgPath), parent)
{
}

HpglEncoder::Prefix HpglEncoder::Prefix::of(const QByteArray &letters)
{
    Prefix prefix;
    prefix.length = std::min<int>(letters.size(), int(sizeof(prefix.text)));
    std::memcpy(prefix.text, letters.constData(), size_t(prefix.length));
    return prefix;
}

void HpglEncoder::setSpelling(JobSpelling spelling, bool bareOpening)
{
    m_spelling = spelling;
    m_bareOpening = bareOpening;
    switch (spelling) {
    case JobSpelling::Plain:
        m_movePrefix = Prefix::of(";PU");
        m_cutPrefix = Prefix::of(";PD");
        m_continuation = Prefix::of(",");
        break;
    case JobSpelling::EachPoint:
        m_movePrefix = Prefix::of(";PU");
        m_cutPrefix = Prefix::of(";PD");
        m_continuation = Prefix::of(";PD");
        break;
    case JobSpelling::Absolute:
        m_movePrefix = Prefix::of(";PU;PA");
        m_cutPrefix = Prefix::of(";PD;PA");
        m_continuation = Prefix::of(",");
        break;
    case JobSpelling::Letters:
        m_movePrefix = Prefix::of(";U");
        m_cutPrefix = Prefix::of(";D");
        m_continuation = Prefix::of(";D");
        break;
    }
    Q_ASSERT(m_movePrefix.length <= Prefix::kShort && m_cutPrefix.length <= Prefix::kShort
             && m_continuation.length <= Prefix::kShort);
    m_ownPenPrefix = penPrefix(m_options.pen);
    std::memcpy(&m_cutWord, m_cutPrefix.text, sizeof(m_cutWord));
    std::memcpy(&m_continuationWord, m_continuation.text, sizeof(m_continuationWord));
}

HpglEncoder::Prefix HpglEncoder::penPrefix(int pen) const
{
    switch (m_spelling) {
    case JobSpelling::Absolute:
        return Prefix::of(";PU;SP3");
    case JobSpelling::Letters:
        return Prefix::of(";U;SP" + QByteArray::number(pen));
    case JobSpelling::Plain:
    case JobSpelling::EachPoint:
        break;
    }
    return Prefix::of(";PU;SP" + QByteArray::number(pen));
}

QByteArray HpglEncoder::encode(const QByteArray &head, const QByteArray &tail)
{
    JobBuffer job;
    job.append(head);
    encodeInto(job);
    return job.take(tail);
}

void HpglEncoder::encodeInto(JobBuffer &job)
{
    // The job starts without a last command, pen or point.
    m_job = &job;
    m_openingBare = m_bareOpening;
    m_shapePointWritten = false;
    m_lastCommand = Command::None;
    m_lastX = 0;
    m_lastY = 0;
    m_lastPen = -1;
    resetOffsetWindow();
    if (compensating() && m_options.precut) {
        offsetCommand(Command::PU, QPointF(0.0, 0.0), m_options.pen);
        offsetCommand(Command::PD, QPointF(0.0, 8.0 * m_toolOffsetDots), m_options.pen);
    }
    walkShapes();
    // A design whose shapes give no point (none, empty ones, dashes that all
    // fall into gaps) is no job, precut or not.
    if (!m_shapePointWritten)
        throw NoPathError();
    if (compensating()) {
        // Pushes the last real command out of the window; this entry itself
        // is never written.
        offsetCommand(Command::PU, QPointF(0.0, 0.0), 0);
    }
    m_job = nullptr;
}

QPointF HpglEncoder::extendSegment(const QPointF &p1, const QPointF &p2, double d)
{
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    if (dx == 0.0 && dy == 0.0)
        throw std::invalid_argument("The length between the two points cannot be zero.");
    return extendKnown(p2, dx, dy, segmentLength(dx, dy), d);
}

void HpglEncoder::walkShapes()
{
    const int count = m_design.polygons.size();
    const int parts = m_design.part ? std::max(m_design.parts, 0) : 0;
    // Progress counts the polygons at hand and the parts still to come.
    const qint64 steps = qint64(count) + parts;
    const auto reach = [this, steps](qint64 step) {
        if (!m_progress)
            return;
        const int percent = int(step * 100 / steps);
        if (percent != m_percent) {
            m_percent = percent;
            if (!m_progress(percent))
                throw ConversionCancelled();
        }
    };
    for (int i = 0; i < count; ++i) {
        reach(i);
        // Each polygon goes once it is cut.
        encodeShape(std::exchange(m_design.polygons[i], QPolygonF()));
    }
    for (int k = 0; k < parts; ++k) {
        reach(qint64(count) + k);
        QVector<QPolygonF> polygons = m_design.part(k);
        for (QPolygonF &polygon : polygons)
            encodeShape(std::exchange(polygon, QPolygonF()));
    }
}

QPointF HpglEncoder::toDots(const QPointF &mm) const
{
    return QPointF(mm.x() * m_options.resolutionX / 25.4, mm.y() * m_options.resolutionY / 25.4);
}

namespace {

// A polygon in document millimetres seen in plotter units, each point mapped
// as it is read: an outline may hold millions of points, and a copy of them
// all would be written once and read once more.
class PolygonInDots
{
public:
    PolygonInDots(const QPolygonF &polygon, double shift, double height, double resolutionX,
                  double resolutionY)
        : m_polygon(polygon)
        , m_shift(shift)
        , m_height(height)
        , m_resolutionX(resolutionX)
        , m_resolutionY(resolutionY)
    {
    }

    int size() const { return m_polygon.size(); }
    // As mapping into the page and then HpglEncoder::toDots() give it.
    QPointF at(int i) const
    {
        const QPointF &p = m_polygon.at(i);
        const double x = p.x() + m_shift;
        const double y = m_height - p.y();
        return QPointF(x * m_resolutionX / 25.4, y * m_resolutionY / 25.4);
    }

private:
    const QPolygonF &m_polygon;
    const double m_shift;
    const double m_height;
    const double m_resolutionX;
    const double m_resolutionY;
};

} // namespace

QVector<QPolygonF> HpglEncoder::dashesInDots(const QPolygonF &polygon) const
{
    const double shift = m_options.AbsoluteOffset > 0.0 ? m_options.AbsoluteOffset : 0.0;
    QPolygonF inMillimetres;
    inMillimetres.reserve(polygon.size());
    for (const QPointF &p : polygon)
        inMillimetres.append(QPointF(p.x() + shift, m_design.height - p.y()));
    QVector<QPolygonF> polylines;
    QPolygonF current;
    for (const DashPiece &piece :
         dashPieces(inMillimetres, m_options.CuttingLength, m_options.CuttingGap)) {
        if (!piece.solid)
            continue;
        if (piece.kind == 0) {
            if (!current.isEmpty()) {
                polylines.append(current);
                current.clear();
            }
            if (!piece.points.isEmpty())
                current.append(toDots(piece.points.last()));
        } else {
            for (const QPointF &p : piece.points)
                current.append(toDots(p));
        }
    }
    if (!current.isEmpty())
        polylines.append(current);
    return polylines;
}

void HpglEncoder::encodeShape(const QPolygonF &polygon)
{
    if (polygon.isEmpty())
        return;

    // Each shape starts with no previous point, so a shape that begins at
    // the plotter's origin keeps its first edge.
    std::optional<QPointF> previous;
    if (!m_options.windowcutting) {
        const double shift = m_options.AbsoluteOffset > 0.0 ? m_options.AbsoluteOffset : 0.0;
        encodeLine(PolygonInDots(polygon, shift, m_design.height, m_options.resolutionX,
                                 m_options.resolutionY),
                   previous);
        return;
    }
    for (const QPolygonF &line : dashesInDots(polygon))
        encodeLine(line, previous);
}

template<class Line>
void HpglEncoder::encodeLine(const Line &line, std::optional<QPointF> &previous)
{
    const int pen = m_options.pen;
    const int count = line.size();
    Command command = Command::PU;
    // The last point written in whole units, rounded once rather than again
    // for every point compared with it.
    qint64 previousX = previous ? toPlotterUnit(previous->x()) : 0;
    qint64 previousY = previous ? toPlotterUnit(previous->y()) : 0;
    for (int i = 0; i < count; ++i) {
        const QPointF p = line.at(i);
        const qint64 x = toPlotterUnit(p.x());
        const qint64 y = toPlotterUnit(p.y());
        if (previous && x == previousX && y == previousY) {
            // A dash that starts where the last one ended (a gap shorter
            // than a plotter unit) goes on cutting from there; skipping
            // only its start would move to its end with the knife up.
            if (i == 0)
                command = Command::PD;
            continue;
        }
        offsetCommand(command, p, pen);
        m_shapePointWritten = true;
        command = Command::PD;
        previous = p;
        previousX = x;
        previousY = y;
    }

    // A closed outline is cut again past its start by the overcut length.
    if (!(m_overcutDots > 0.0) || count == 0 || !previous || !sameUnitPoint(line.at(0), *previous))
        return;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const QPointF p = line.at(i);
        if (sameUnitPoint(p, *previous))
            continue;
        sum += distance(*previous, p);
        if (sum >= m_overcutDots) {
            offsetCommand(command, extendSegment(*previous, p, -(sum - m_overcutDots)), pen);
            break;
        }
        offsetCommand(command, p, pen);
        previous = p;
    }
}

void HpglEncoder::resetOffsetWindow()
{
    m_window.fill(OffsetEntry());
    m_windowStart = 0;
}

// Numbers written by the shortest path: at least 0 and below 10^8.
constexpr quint64 kShortNumbers = 100000000u;

Q_ALWAYS_INLINE char *HpglEncoder::appendPoint(char *out, qint64 x, qint64 y)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Nearly every point: both numbers at least 0 and below 10^8, known at
    // once (a negative number's bits are above them all).
    if (quint64(x | y) < kShortNumbers) {
        out = appendBelow100Million(out, quint32(x));
        *out++ = ',';
        return appendBelow100Million(out, quint32(y));
    }
#endif
    out = appendDecimal(out, x);
    *out++ = ',';
    return appendDecimal(out, y);
}

// Inlined where the knife's commands are made: nearly every command of a job
// with the knife offset is a point of a corner's arc.
Q_ALWAYS_INLINE void HpglEncoder::writeUnits(Command command, qint64 x, qint64 y, int pen)
{
    // Repeats are recognised before negative values are raised to 0, against
    // the last point as it was written.
    if (command == m_lastCommand && x == m_lastX && y == m_lastY)
        return;
    if (!m_options.center && (x | y) < 0) {
        x = std::max<qint64>(x, 0);
        y = std::max<qint64>(y, 0);
    }
    // Most commands go on with the pen of the one before: the corner arcs
    // are cuts that continue a cut.
    if (pen != m_lastPen || m_openingBare) {
        writeWithPen(command, x, y, pen);
        return;
    }
    const Prefix &prefix = command != Command::PD ? m_movePrefix
        : m_lastCommand == Command::PD            ? m_continuation
                                                  : m_cutPrefix;
    char *out = m_job->room(kLongestCommand);
    out = prefix.appendShortTo(out);
    m_job->commit(appendPoint(out, x, y));
    m_lastCommand = command;
    m_lastX = x;
    m_lastY = y;
}

Q_ALWAYS_INLINE void HpglEncoder::writeCommand(Command command, const QPointF &point, int pen)
{
    writeUnits(command, toPlotterUnit(point.x()), toPlotterUnit(point.y()), pen);
}

// A corner's arc is dozens of cuts in a row with the pen of the command
// before them: the last command, and where the job is written, are held here,
// where the compiler keeps them in registers instead of reading them again
// after every byte the job is given, and handed back at the end.
class HpglEncoder::CutRun
{
public:
    explicit CutRun(HpglEncoder &encoder)
        : m_encoder(encoder)
        , m_job(*encoder.m_job)
        , m_cutting(encoder.m_lastCommand == Command::PD)
        , m_x(encoder.m_lastX)
        , m_y(encoder.m_lastY)
    {
        takeRoom(m_out, m_last);
    }
    ~CutRun()
    {
        m_job.commit(m_out);
        if (m_cutting)
            m_encoder.m_lastCommand = Command::PD;
        m_encoder.m_lastX = m_x;
        m_encoder.m_lastY = m_y;
    }
    CutRun(const CutRun &) = delete;
    CutRun &operator=(const CutRun &) = delete;

    // As writeUnits() writes a cut with the pen of the command before it.
    Q_ALWAYS_INLINE void operator()(qint64 x, qint64 y)
    {
        const Words words(m_encoder);
        cut(words, x, y, m_cutting, m_x, m_y, m_out, m_last);
    }

    // The points of a corner's arc, x in the low and y in the high 32 bits
    // of each: the loop holds the run in locals, as a byte written to the
    // job could otherwise be any of its members.
    void packed(const qint64 *points, int count)
    {
        int i = 0;
        // Once the run cuts from a point of 32 bits, every point goes on from
        // the one before, and the last one is compared packed as they are.
        for (; i < count && !(m_cutting && fitsPacked(m_x, m_y)); ++i)
            (*this)(qint64(qint32(points[i])), points[i] >> 32);
        if (i == count)
            return;
        const Words words(m_encoder);
        const quint64 word = words.continuation;
        const qint64 length = words.continuationLength;
        qint64 last = pack(m_x, m_y);
        char *out = m_out;
        char *lastStart = m_last;
        for (; i < count; ++i) {
            const qint64 point = points[i];
            if (point == last)
                continue;
            qint64 x = qint64(qint32(point));
            qint64 y = point >> 32;
            if (out > lastStart) {
                m_job.commit(out);
                takeRoom(out, lastStart);
            }
            std::memcpy(out, &word, sizeof(word));
            out += length;
            if (Q_LIKELY(quint64(x | y) < kShortNumbers)) {
                out = appendPoint(out, x, y);
                last = point;
                continue;
            }
            // Raised to 0 or not, the point still fits 32 bits.
            raiseIfNeeded(words, x, y);
            out = appendPoint(out, x, y);
            last = pack(x, y);
        }
        m_x = qint64(qint32(last));
        m_y = last >> 32;
        m_out = out;
        m_last = lastStart;
    }

private:
    // What every cut of the run reads: the first Prefix::kShort letters of
    // the cut's and the continuation's prefixes as words, their lengths.
    struct Words
    {
        explicit Words(const HpglEncoder &encoder)
            : cut(encoder.m_cutWord)
            , continuation(encoder.m_continuationWord)
            , cutLength(encoder.m_cutPrefix.length)
            , continuationLength(encoder.m_continuation.length)
            , raise(!encoder.m_options.center)
        {
        }
        const quint64 cut;
        const quint64 continuation;
        const int cutLength;
        const int continuationLength;
        const bool raise;
    };

    Q_ALWAYS_INLINE void cut(const Words &words, qint64 x, qint64 y, bool &cutting, qint64 &lastX,
                             qint64 &lastY, char *&out, char *&last)
    {
        if (cutting && x == lastX && y == lastY)
            return;
        raiseIfNeeded(words, x, y);
        if (out > last) {
            m_job.commit(out);
            takeRoom(out, last);
        }
        // The prefix as one word chosen, not a prefix read through a pointer.
        const quint64 word = cutting ? words.continuation : words.cut;
        const int length = cutting ? words.continuationLength : words.cutLength;
        std::memcpy(out, &word, sizeof(word));
        out = appendPoint(out + length, x, y);
        cutting = true;
        lastX = x;
        lastY = y;
    }

    static bool fitsPacked(qint64 x, qint64 y) { return x == qint32(x) && y == qint32(y); }
    static qint64 pack(qint64 x, qint64 y)
    {
        return qint64(quint64(quint32(x)) | (quint64(quint32(y)) << 32));
    }

    // Negative numbers raised to 0 unless the job is centred. Both numbers
    // tested at once, and first as the test of short numbers that writing
    // them makes as well: a negative one is rare.
    static Q_ALWAYS_INLINE void raiseIfNeeded(const Words &words, qint64 &x, qint64 &y)
    {
        if (quint64(x | y) >= kShortNumbers && words.raise && (x | y) < 0) {
            x = std::max<qint64>(x, 0);
            y = std::max<qint64>(y, 0);
        }
    }

    // Room for several commands at once.
    Q_ALWAYS_INLINE void takeRoom(char *&out, char *&last)
    {
        out = m_job.room(JobBuffer::kLongestPiece);
        last = out + (JobBuffer::kLongestPiece - kLongestCommand);
    }

    HpglEncoder &m_encoder;
    JobBuffer &m_job;
    bool m_cutting;
    qint64 m_x;
    qint64 m_y;
    // Where the next command goes, and the last place one may start.
    char *m_out = nullptr;
    char *m_last = nullptr;
};

void HpglEncoder::offsetCommand(Command command, const QPointF &point, int pen)
{
    if (!compensating()) {
        writeCommand(command, point, pen);
        return;
    }

    // The oldest entry makes room for the newest; the window turns in place.
    const unsigned start = m_windowStart;
    const OffsetEntry &newest = m_window[(start + 3) & 3];
    OffsetEntry &entry = m_window[start];
    if (newest.valid) {
        entry.dx = point.x() - newest.point.x();
        entry.dy = point.y() - newest.point.y();
        entry.length = segmentLength(entry.dx, entry.dy);
    } else {
        entry.dx = 0.0;
        entry.dy = 0.0;
        entry.length = 0.0;
    }
    entry.command = command;
    entry.point = point;
    entry.pen = pen;
    entry.valid = true;
    m_windowStart = (start + 1) & 3;
    const OffsetEntry &e0 = m_window[(start + 1) & 3];
    const OffsetEntry &e1 = m_window[(start + 2) & 3];
    const OffsetEntry &e2 = m_window[(start + 3) & 3];
    const OffsetEntry &e3 = entry;
    const double t = m_toolOffsetDots;

    // Nearly every command: a cut that goes on from a cut with the same pen.
    // Its point past the corner, the corner's arc and the point where the
    // next cut starts are written as one run of cuts.
    if (e1.valid && e2.command == Command::PD && e3.command == Command::PD && e2.pen == m_lastPen
        && e3.pen == e2.pen && !m_openingBare) {
        CutRun run(*this);
        const QPointF p3 = extendKnown(e2.point, e2.dx, e2.dy, e2.length, t);
        run(toPlotterUnit(p3.x()), toPlotterUnit(p3.y()));
        const double d = e3.length;
        const QPointF p4 = d >= t ? extendKnown(e2.point, -e3.dx, -e3.dy, d, -t)
                                  : extendKnown(e3.point, e3.dx, e3.dy, d, t - d);
        m_cornerArc.turn(e2.point, p3, p4, run);
        run(toPlotterUnit(p4.x()), toPlotterUnit(p4.y()));
        return;
    }

    if (!e2.valid)
        return;
    if (!e1.valid) {
        writeCommand(e2.command, e2.point, e2.pen);
        return;
    }

    // Where the blade's tip must go for e2: past it along the cut, or, for
    // a move, shifted as the knife trails behind its last cut. Each entry's
    // difference runs from the one before it, so e2's from e1 and e1's from
    // e0; turned round, a difference gives the same length and point.
    QPointF p3;
    if (e2.command == Command::PD) {
        p3 = extendKnown(e2.point, e2.dx, e2.dy, e2.length, t);
        writeCommand(Command::PD, p3, e2.pen);
    } else {
        if (e0.valid) {
            const QPointF q = extendKnown(e1.point, e1.dx, e1.dy, e1.length, t);
            p3 = e2.point - (e1.point - q);
        } else {
            p3 = e2.point;
        }
        writeCommand(Command::PU, p3, e2.pen);
    }

    if (e3.command != Command::PD)
        return;

    const double d = e3.length;
    const QPointF p4 = d >= t ? extendKnown(e2.point, -e3.dx, -e3.dy, d, -t)
                              : extendKnown(e3.point, e3.dx, e3.dy, d, t - d);
    if (e2.pen == m_lastPen && !m_openingBare) {
        CutRun run(*this);
        m_cornerArc.turn(e2.point, p3, p4, run);
    } else {
        const int pen2 = e2.pen;
        m_cornerArc.turn(e2.point, p3, p4,
                         [this, pen2](qint64 x, qint64 y) { writeUnits(Command::PD, x, y, pen2); });
    }
    writeCommand(Command::PD, p4, e3.pen);
}

void HpglEncoder::writeWithPen(Command command, qint64 x, qint64 y, int pen)
{
    char *out = m_job->room(kLongestCommand);
    const Prefix &prefix = command == Command::PD ? m_cutPrefix : m_movePrefix;
    if (m_openingBare) {
        // What a model's opening leaves of the first command: its letters.
        std::memcpy(out, prefix.text + 1, size_t(prefix.length - 1));
        out += prefix.length - 1;
        m_openingBare = false;
    } else {
        const Prefix selection = pen == m_options.pen ? m_ownPenPrefix : penPrefix(pen);
        out = selection.appendTo(out);
        out = prefix.appendTo(out);
    }
    m_job->commit(appendPoint(out, x, y));
    m_lastPen = pen;
    m_lastCommand = command;
    m_lastX = x;
    m_lastY = y;
}
