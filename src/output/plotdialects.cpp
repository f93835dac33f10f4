#include "output/plotdialects.h"

#include "model/svgconfig.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString kHeader = QStringLiteral("IN;PU;SP1;");
const QString kTrailer = QStringLiteral("SP0;PU0,0;IN;");

// Whole numbers without a point, fractions with up to 6 significant digits;
// a million units or more as a whole number, never in exponent form.
QString trailerNumber(double value)
{
    if (std::fabs(value) >= 1000000.0)
        return QString::number(static_cast<qint64>(std::round(value)));
    return QString::number(value, 'g', 6);
}

// Calls part(begin, end) for every part of [begin, end) between ';', empty
// parts skipped, as QString::split with Qt::SkipEmptyParts gives them.
template<class Part> void forEachPart(const char *begin, const char *end, Part part)
{
    while (begin < end) {
        const auto *stop = static_cast<const char *>(std::memchr(begin, ';', size_t(end - begin)));
        const char *partEnd = stop ? stop : end;
        if (partEnd > begin)
            part(begin, partEnd);
        begin = partEnd + 1;
    }
}

int commaCount(const char *begin, const char *end)
{
    return int(std::count(begin, end, ','));
}

// The part with every "before" (two letters) replaced by after, left to
// right without overlaps, as QString::replace does.
QByteArray replacedPair(const char *begin, const char *end, const char *before, char after)
{
    QByteArray part;
    part.reserve(int(end - begin));
    for (const char *p = begin; p < end; ++p) {
        if (p + 1 < end && p[0] == before[0] && p[1] == before[1]) {
            part += after;
            ++p;
        } else {
            part += *p;
        }
    }
    return part;
}

// The generic rewrite of job[10..]: parts between ';' joined with ';', empty
// ones dropped, every second comma of a coordinate list written as ";PD".
// Jobs are as large as the design is long, so the rewrite runs in the job's
// own buffer: the buffer grows by what the rewrite adds, the job moves to its
// end, and the parts are written from the front, each behind what is still to
// be read. A first pass measures the parts and how far the job must move for
// that to hold.
void rewriteGenericInPlace(QByteArray &job)
{
    static const QByteArray separator(";PD");
    const qsizetype inTotal = job.size();
    const qsizetype start = std::min<qsizetype>(10, inTotal);

    // Parts the usual form (an odd number of commas, none leading) does not
    // cover are rare; they are written by splitCoordinatePairs itself, once,
    // and found again by where they start in the job.
    QVector<QByteArray> unusual;
    QVector<qsizetype> unusualAt;
    qsizetype outTotal = 0;
    qsizetype shift = 0;
    {
        const char *const rest = job.constData() + start;
        bool first = true;
        forEachPart(rest, job.constData() + inTotal, [&](const char *begin, const char *end) {
            const qsizetype length = end - begin;
            const int commas = commaCount(begin, end);
            qsizetype written = length;
            const qsizetype readAt = start + (begin - rest);
            if (commas > 1) {
                if (*begin == ',' || commas % 2 == 0) {
                    unusual.append(splitCoordinatePairs(QString::fromLatin1(begin, int(length)),
                                                        QString::fromLatin1(separator))
                                       .toLatin1());
                    unusualAt.append(readAt);
                    written = unusual.constLast().size();
                } else {
                    written = length + 2 * (commas / 2);
                }
            }
            const qsizetype writeAt = outTotal + (first ? 0 : 1);
            // Where the part's last byte is written must not lie past where
            // its last byte is read from, once the job has moved by shift.
            shift = std::max(shift, writeAt + std::max(written, length) - length - readAt);
            outTotal = writeAt + written;
            first = false;
        });
    }

    const qsizetype size = std::max(outTotal, inTotal + shift);
    job.resize(int(size));
    char *const data = job.data();
    if (shift > 0)
        std::memmove(data + shift, data, size_t(inTotal));
    // Byte by byte: the parts are lists of numbers of a few digits, too
    // short between two commas for a library call each. Within a usual part
    // each byte read writes one or more, so the writing, behind the reading
    // at the part's end, stays behind it throughout.
    const char *const moved = data + shift;
    const char *in = moved + start;
    const char *const inEnd = moved + inTotal;
    char *out = data;
    int nextUnusual = 0;
    bool first = true;
    while (in < inEnd) {
        if (*in == ';') {
            ++in;
            continue;
        }
        // A part begins.
        if (!first)
            *out++ = ';';
        first = false;
        if (nextUnusual < unusualAt.size() && in - moved == unusualAt.at(nextUnusual)) {
            const QByteArray &part = unusual.at(nextUnusual++);
            const auto *stop = static_cast<const char *>(std::memchr(in, ';', size_t(inEnd - in)));
            in = stop ? stop : inEnd;
            std::memmove(out, part.constData(), size_t(part.size()));
            out += part.size();
            continue;
        }
        bool second = false;
        for (; in < inEnd; ++in) {
            const char c = *in;
            if (c == ';')
                break;
            if (c != ',') {
                *out++ = c;
            } else if (second) {
                out[0] = ';';
                out[1] = 'P';
                out[2] = 'D';
                out += 3;
                second = false;
            } else {
                *out++ = ',';
                second = true;
            }
        }
    }

    // Trimmed of white space, as text, and closed by ';'.
    qsizetype from = 0;
    qsizetype to = out - data;
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (to > from && blank(data[to - 1]))
        --to;
    while (from < to && blank(data[from]))
        ++from;
    if (from > 0)
        std::memmove(data, data + from, size_t(to - from));
    job.resize(int(to - from));
    if (!job.endsWith(';'))
        job.append(';');
    job.squeeze();
}

bool containsPair(const char *begin, const char *end, const char *pair)
{
    for (const char *p = begin; p + 1 < end; ++p) {
        if (p[0] == pair[0] && p[1] == pair[1])
            return true;
    }
    return false;
}

// How many times replacedPair() replaces the pair: left to right, without
// overlaps.
qsizetype pairCount(const char *begin, const char *end, const char *pair)
{
    qsizetype count = 0;
    for (const char *p = begin; p + 1 < end; ++p) {
        if (p[0] == pair[0] && p[1] == pair[1]) {
            ++count;
            ++p;
        }
    }
    return count;
}

enum class LetterPart { Other, Move, Cut };

LetterPart letterPartKind(const char *begin, const char *end)
{
    if (containsPair(begin, end, "PU"))
        return LetterPart::Move;
    if (containsPair(begin, end, "PD") && std::find(begin, end, ',') != end)
        return LetterPart::Cut;
    return LetterPart::Other;
}

// The rewrite of the model that names moves "U" and cuts "D" with one pair of
// numbers each: parts between ';' joined with ';' and closed by one, empty
// ones dropped; "PU" becomes "U" in a part that holds it, and in a part of
// numbers that holds "PD" that becomes "D" and every second comma ";D". As
// for the generic rewrite, the job is rewritten in its own buffer: a first
// pass measures the parts and how far ahead of its reading the writing may
// run, the job moves that far, and the parts are written from the front.
void rewriteLettersInPlace(QByteArray &job)
{
    static const QByteArray separator(";D");
    const qsizetype inTotal = job.size();
    // Parts of numbers the usual form (an odd number of commas, none
    // leading) does not cover go through splitCoordinatePairs, once.
    QVector<QByteArray> unusual;
    const auto isUsual
        = [](const char *begin, int commas) { return *begin != ',' && commas % 2 == 1; };
    qsizetype outTotal = 0;
    qsizetype shift = 0;
    {
        const char *const data = job.constData();
        bool first = true;
        forEachPart(data, data + inTotal, [&](const char *begin, const char *end) {
            const qsizetype length = end - begin;
            qsizetype written = length;
            // How far the part's writing may run ahead of its reading.
            qsizetype ahead = 0;
            switch (letterPartKind(begin, end)) {
            case LetterPart::Move:
                written = length - pairCount(begin, end, "PU");
                break;
            case LetterPart::Cut: {
                const int commas = commaCount(begin, end);
                if (isUsual(begin, commas)) {
                    written = length - pairCount(begin, end, "PD") + commas / 2;
                    ahead = commas / 2;
                } else {
                    const QByteArray part = replacedPair(begin, end, "PD", 'D');
                    unusual.append(splitCoordinatePairs(QString::fromLatin1(part),
                                                        QString::fromLatin1(separator))
                                       .toLatin1());
                    written = unusual.constLast().size();
                    ahead = std::max<qsizetype>(0, written - length);
                }
                break;
            }
            case LetterPart::Other:
                break;
            }
            const qsizetype writeAt = outTotal + (first ? 0 : 1);
            shift = std::max(shift, writeAt + ahead - (begin - data));
            outTotal = writeAt + written;
            first = false;
        });
    }
    ++outTotal; // the closing ';'

    const qsizetype size = std::max(outTotal, inTotal + shift);
    job.resize(int(size));
    char *const data = job.data();
    if (shift > 0)
        std::memmove(data + shift, data, size_t(inTotal));
    char *out = data;
    int nextUnusual = 0;
    bool first = true;
    forEachPart(data + shift, data + shift + inTotal, [&](const char *begin, const char *end) {
        if (!first)
            *out++ = ';';
        first = false;
        const LetterPart kind = letterPartKind(begin, end);
        if (kind == LetterPart::Other) {
            std::memmove(out, begin, size_t(end - begin));
            out += end - begin;
            return;
        }
        if (kind == LetterPart::Cut && !isUsual(begin, commaCount(begin, end))) {
            const QByteArray &part = unusual.at(nextUnusual++);
            std::memmove(out, part.constData(), size_t(part.size()));
            out += part.size();
            return;
        }
        // Each byte is read before anything is written over it.
        const char *const pair = kind == LetterPart::Move ? "PU" : "PD";
        bool second = false;
        for (const char *p = begin; p < end; ++p) {
            const char c = *p;
            if (c == pair[0] && p + 1 < end && p[1] == pair[1]) {
                *out++ = pair[1];
                ++p;
            } else if (c == ',' && kind == LetterPart::Cut) {
                if (second) {
                    *out++ = separator[0];
                    *out++ = separator[1];
                } else {
                    *out++ = ',';
                }
                second = !second;
            } else {
                *out++ = c;
            }
        }
    });
    *out++ = ';';
    job.resize(int(out - data));
    job.squeeze();
}

} // namespace

void patchSegmentForDevice(QString &strip, int dialectId, int position, int count, int frameUnits,
                           int lowestEdge, int lastRightEdge, double frameLengthMm, int firstStrip)
{
    const bool last = position >= count - 1;
    const int a = last ? lastRightEdge : frameUnits;
    switch (dialectId) {
    case 40:
        strip.replace(kHeader, QStringLiteral("I%1,%2;PU0,0;PD0,0,0,40;").arg(a).arg(lowestEdge));
        strip.replace(kTrailer, QStringLiteral("PU%1,0;@;\nGR%1;").arg(a));
        break;
    case 46:
        strip = strip.trimmed();
        strip.replace(
            kHeader,
            QStringLiteral("TB26,0,%1,%2;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;").arg(a).arg(lowestEdge));
        strip.replace(kTrailer, QStringLiteral("PU%1,200;PG;\n").arg(frameUnits + 200));
        break;
    case 35: {
        strip.remove(kHeader);
        // The body of strip i carries the absolute offset i x L, so the head
        // moves to the right end of its own strip.
        const double stripIndex = firstStrip + position;
        const double unitsPerFrame = 40.0 * frameLengthMm;
        const double end
            = last ? stripIndex * unitsPerFrame + lastRightEdge : (stripIndex + 1) * unitsPerFrame;
        strip.replace(kTrailer,
                      QStringLiteral("PU%1,0;GR%2;").arg(trailerNumber(end)).arg(frameUnits));
        break;
    }
    default:
        break;
    }
}

void wrapSegmentedJob(QByteArray &job, int dialectId)
{
    if (dialectId == 40) {
        job.prepend("VM1;");
        job.append("VM0;");
    } else if (dialectId == 46) {
        job.append('@');
    }
}

void applyEndPosition(QByteArray &job, int endPosition, double rightEdgeMm)
{
    bool ok = false;
    double plotEnd = CSVGConfig::value(QStringLiteral("PlotEnd")).toDouble(&ok);
    if (!ok)
        plotEnd = 1.0;
    applyEndPosition(job, endPosition, rightEdgeMm, plotEnd);
}

void applyEndPosition(QByteArray &job, int endPosition, double rightEdgeMm, double plotEnd)
{
    const QByteArray trailer = kTrailer.toLatin1();
    const int p = job.lastIndexOf(trailer);
    if (p < 0 || endPosition == 0)
        return;
    double x = rightEdgeMm * 40.0;
    if (endPosition > 0)
        x += endPosition * plotEnd;
    const qint64 units = static_cast<qint64>(std::trunc(x));
    job.replace(p, trailer.size(), "PU" + QByteArray::number(units) + ",0;");
}

QString splitCoordinatePairs(QString part, const QString &separator)
{
    int o = 0;
    for (;;) {
        const int r = part.indexOf(QLatin1Char(','), o + 1);
        o = part.indexOf(QLatin1Char(','), r + 1);
        if (o <= 0)
            break;
        part.replace(o, 1, separator);
    }
    return part;
}

void adaptHpglForDevice(QByteArray &job, const QJsonObject &deviceRecord)
{
    const int id = deviceRecord.value(QStringLiteral("id")).toInt();
    if (id == 14) {
        job.replace("SP1;", "SP3;");
        job.replace("PU", "PU;PA");
        job.replace("PD", "PD;PA");
        job.replace("PU;PA;SP3;", "PU;SP3;");
        return;
    }
    if (id == 46) {
        rewriteLettersInPlace(job);
        return;
    }
    // The header "IN;PU;SP1;" goes.
    rewriteGenericInPlace(job);
}

void applyStartEndCodes(QByteArray &job, const QJsonObject &deviceRecord)
{
    const QString start = deviceRecord.value(QStringLiteral("start_code")).toString();
    const QString end = deviceRecord.value(QStringLiteral("end_code")).toString();
    if (!start.isEmpty())
        job.prepend(start.toUtf8());
    if (!end.isEmpty())
        job.append(end.toUtf8());
}

void finishJobForDevice(QByteArray &job, const QJsonObject &deviceRecord, int endPosition,
                        double rightEdgeMm)
{
    applyEndPosition(job, endPosition, rightEdgeMm);
    const int id = deviceRecord.value(QStringLiteral("id")).toInt();
    if (id != 40 && id != 35)
        adaptHpglForDevice(job, deviceRecord);
    applyStartEndCodes(job, deviceRecord);
}
