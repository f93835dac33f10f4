#include "output/modeljob.h"

#include "model/svgconfig.h"
#include "output/hpgloptions.h"
#include "output/plotdialects.h"

#include <QString>

namespace {

// The encoder's plain opening and closing, as plotdialects.cpp looks for them.
const QByteArray kOpening = QByteArrayLiteral("IN;PU;SP1;");
const QByteArray kClosing = QByteArrayLiteral(";SP0;PU0,0;IN; ");

JobSpelling spellingOf(int id)
{
    // finishJobForDevice: models 40 and 35 keep the encoder's form.
    switch (id) {
    case 40:
    case 35:
        return JobSpelling::Plain;
    case 14:
        return JobSpelling::Absolute;
    case 46:
        return JobSpelling::Letters;
    default:
        return JobSpelling::EachPoint;
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

double plotEndSetting()
{
    bool ok = false;
    const double plotEnd = CSVGConfig::value(QStringLiteral("PlotEnd")).toDouble(&ok);
    return ok ? plotEnd : 1.0;
}

} // namespace

ModelJob::ModelJob(const QJsonObject &record, int endPosition, double rightEdgeMm, double plotEnd)
    : m_record(record)
    , m_id(record.value(QStringLiteral("id")).toInt())
    , m_startCode(record.value(QStringLiteral("start_code")).toString().toUtf8())
    , m_endCode(record.value(QStringLiteral("end_code")).toString().toUtf8())
    , m_endPosition(endPosition)
    , m_rightEdgeMm(rightEdgeMm)
    , m_plotEnd(plotEnd)
    , m_spelling(spellingOf(m_id))
{
}

ModelJob::ModelJob(const QJsonObject &record, int endPosition, double rightEdgeMm)
    : ModelJob(record, endPosition, rightEdgeMm, plotEndSetting())
{
}

bool ModelJob::spellsAsMade(const HpglOptions &options)
{
    return options.pen == 1 && options.force <= 0 && options.speed <= 0;
}

void ModelJob::finishPlain(QByteArray &job) const
{
    applyEndPosition(job, m_endPosition, m_rightEdgeMm, m_plotEnd);
    if (m_id != 40 && m_id != 35)
        adaptHpglForDevice(job, m_record);
    applyStartEndCodes(job, m_record);
}

QByteArray ModelJob::spelled(const QByteArray &plain) const
{
    QByteArray closing = plain;
    switch (m_spelling) {
    case JobSpelling::Absolute: {
        // The model's rewrite is a few replacements, none reaching past an
        // opening or a closing: on one alone they give what they give in the
        // job.
        QJsonObject model;
        model.insert(QStringLiteral("id"), 14);
        adaptHpglForDevice(closing, model);
        break;
    }
    case JobSpelling::Letters:
        // A part holding "PU" has every "PU" written "U"; an opening or a
        // closing holds no cut.
        closing.replace("PU", "U");
        break;
    case JobSpelling::Plain:
    case JobSpelling::EachPoint:
        break;
    }
    return closing;
}

QByteArray ModelJob::endOfJob() const
{
    QByteArray closing = kClosing;
    applyEndPosition(closing, m_endPosition, m_rightEdgeMm, m_plotEnd);
    closing = spelled(closing);
    if (m_spelling == JobSpelling::EachPoint) {
        // The rewrite trims the job's end and closes it with ';'.
        while (!closing.isEmpty() && isBlank(closing.back()))
            closing.chop(1);
        if (!closing.endsWith(';'))
            closing.append(';');
    } else if (m_spelling == JobSpelling::Letters) {
        closing.append(';');
    }
    return closing;
}

ModelJob::Frame ModelJob::whole() const
{
    Frame frame;
    frame.bareOpening = true;
    // The generic rewrite takes the opening away.
    frame.head = m_startCode;
    if (m_spelling != JobSpelling::EachPoint)
        frame.head += spelled(kOpening);
    frame.tail = endOfJob() + m_endCode;
    return frame;
}

ModelJob::Frame ModelJob::strip(const StripPlace &place) const
{
    Frame frame;
    frame.bareOpening = true;
    if (m_id == 40 || m_id == 46 || m_id == 35) {
        // The strip's patch of a plain strip whose commands are a mark: what
        // stands before the mark is the strip's opening, what follows its
        // closing.
        static const QString kMark = QStringLiteral("\x01");
        QString plain = QString::fromLatin1(kOpening) + kMark + QString::fromLatin1(kClosing);
        patchSegmentForDevice(plain, m_id, place.position, place.count, place.frameUnits,
                              place.lowestEdge, place.lastRightEdge, place.frameLengthMm,
                              place.firstStrip);
        const int mark = plain.indexOf(kMark);
        frame.head = plain.left(mark).toUtf8();
        frame.tail = spelled(plain.mid(mark + 1).toUtf8());
        // The model's wrapper of the whole job, before the first strip and
        // after the last; the letters' rewrite closes the job with ';'.
        QByteArray wrapped("\x01");
        wrapSegmentedJob(wrapped, m_id);
        const int wrappedMark = wrapped.indexOf('\x01');
        if (place.first)
            frame.head.prepend(m_startCode + wrapped.left(wrappedMark));
        if (place.last) {
            frame.tail += wrapped.mid(wrappedMark + 1);
            if (m_spelling == JobSpelling::Letters)
                frame.tail += ';';
            frame.tail += m_endCode;
        }
        return frame;
    }
    // The generic rewrite takes the job's opening away, the first strip's.
    if (!(m_spelling == JobSpelling::EachPoint && place.first))
        frame.head = spelled(kOpening);
    if (place.first)
        frame.head.prepend(m_startCode);
    frame.tail = place.last ? endOfJob() + m_endCode : spelled(kClosing);
    return frame;
}
