#include "output/plotdialects.h"

#include "model/svgconfig.h"

#include <QStringList>

#include <cmath>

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
        QStringList parts = QString::fromLatin1(job).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &part : parts) {
            if (part.contains(QLatin1String("PU"))) {
                part.replace(QLatin1String("PU"), QLatin1String("U"));
            } else if (part.contains(QLatin1String("PD")) && part.contains(QLatin1Char(','))) {
                part.replace(QLatin1String("PD"), QLatin1String("D"));
                part = splitCoordinatePairs(part, QStringLiteral(";D"));
            }
        }
        job = parts.join(QLatin1Char(';')).toLatin1() + ';';
        return;
    }
    QStringList parts
        = QString::fromLatin1(job).mid(10).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &part : parts) {
        if (part.count(QLatin1Char(',')) > 1)
            part = splitCoordinatePairs(part, QStringLiteral(";PD"));
    }
    job = parts.join(QLatin1Char(';')).toLatin1().trimmed();
    if (!job.endsWith(';'))
        job.append(';');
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
