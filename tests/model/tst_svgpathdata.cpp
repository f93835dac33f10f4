/*
 * Tests a list of SVG path segments: how path text becomes segments, and how segments become text,
 * a painter path, an outline polygon and a bounding box. Parsing tests compare string dumps of the
 * list, so one failure shows the whole difference. Geometry tests follow arcs and curves through
 * their cubic pieces and samples, including input that gives nothing to draw. Two tests near the
 * end hold a shortcut against the long way round: the box taken directly against the box of the
 * polygon, and geometry made along with its text against geometry read back from that text.
 */
#include "model/svgconfig.h"
#include "model/svgentitytexts.h"
#include "model/svgpathdata.h"
#include "model/svgpathwriting.h"
#include "model/svgrect.h"
#include "support/testenvironment.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>

#include <cmath>
#include <cstdint>

namespace {

// Twelve significant digits hide binary rounding noise in the dumps. Zero needs the extra test
// because -0.0 == 0.0 is true, and the reader is expected to keep the sign.
QString num(double value)
{
    const QString text = QString::number(value, 'g', 12);
    return value == 0.0 && std::signbit(value) ? QStringLiteral("-0") : text;
}

// A compact dump of a segment list: "M 10 10|L 30 10|Z".
QString describe(const CSVGPathData &data)
{
    QStringList parts;
    for (int i = 0; i < data.segmentCount(); ++i) {
        const CSVGPathSeg *segment = data.segment(i);
        // Computed for each segment but left out for ClosePath, whose coordinates are a fixed
        // filler and no position.
        const QString end = num(segment->x) + QLatin1Char(' ') + num(segment->y);
        // There is no default branch, so a compiler that warns about unhandled enumerators points
        // here when a segment type is added. Without a case, such a segment would be missing from
        // the dump.
        switch (segment->type()) {
        case CSVGPathSegType::Moveto:
            parts << QStringLiteral("M ") + end;
            break;
        case CSVGPathSegType::Lineto:
            parts << QStringLiteral("L ") + end;
            break;
        case CSVGPathSegType::CurvetoCubic: {
            const auto *c = static_cast<const CSVGPathSegCurvetoCubic *>(segment);
            parts << QStringLiteral("C %1 %2 %3 %4 ")
                         .arg(num(c->x1), num(c->y1), num(c->x2), num(c->y2))
                    + end;
            break;
        }
        case CSVGPathSegType::CurvetoQuadratic: {
            const auto *q = static_cast<const CSVGPathSegCurvetoQuadratic *>(segment);
            parts << QStringLiteral("Q %1 %2 ").arg(num(q->x1), num(q->y1)) + end;
            break;
        }
        case CSVGPathSegType::CurvetoCubicSmooth: {
            const auto *s = static_cast<const CSVGPathSegCurvetoCubicSmooth *>(segment);
            parts << QStringLiteral("S %1 %2 ").arg(num(s->x2), num(s->y2)) + end;
            break;
        }
        case CSVGPathSegType::CurvetoQuadraticSmooth:
            parts << QStringLiteral("T ") + end;
            break;
        case CSVGPathSegType::Arc: {
            const auto *a = static_cast<const CSVGPathSegArc *>(segment);
            // The first arg() call fills %1 to %3 at once; the two calls after it each take the
            // lowest place still open, which puts the flags into %4 and %5.
            parts << QStringLiteral("A %1 %2 %3 %4 %5 ")
                         .arg(num(a->r1()), num(a->r2()), num(a->angle()))
                         .arg(int(a->largeArc()))
                         .arg(int(a->sweep()))
                    + end;
            break;
        }
        case CSVGPathSegType::ClosePath:
            parts << QStringLiteral("Z");
            break;
        }
    }
    return parts.join(QLatin1Char('|'));
}

// Control points of curves are elements of a painter path too, so they are checked along with the
// end points.
bool allFinite(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

bool allFinite(const QPolygonF &polygon)
{
    for (const QPointF &p : polygon) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

// The tolerance applies to each axis by itself and is inclusive. A NaN coordinate makes the result
// false.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Every number of the segments, exactly, with the sign of zero.
QString exactDump(const CSVGPathData &data)
{
    // The sign is written apart from the magnitude so that negative zero differs from zero in the
    // dump. Seventeen digits tell any two different finite doubles apart.
    const auto exact = [](double value) {
        return (std::signbit(value) ? QStringLiteral("-") : QString())
            + QString::number(std::fabs(value), 'g', 17);
    };
    QStringList parts;
    for (int i = 0; i < data.segmentCount(); ++i) {
        const CSVGPathSeg *segment = data.segment(i);
        QString part = QString::number(int(segment->type()));
        // Only cubic curves have their control points dumped. That is enough for lists that come
        // from a QPainterPath, which holds nothing but moves, lines and cubics; a quadratic or an
        // arc would be compared by type and end point alone.
        if (segment->type() == CSVGPathSegType::CurvetoCubic) {
            const auto *c = static_cast<const CSVGPathSegCurvetoCubic *>(segment);
            part += QLatin1Char(' ') + exact(c->x1) + QLatin1Char(' ') + exact(c->y1)
                + QLatin1Char(' ') + exact(c->x2) + QLatin1Char(' ') + exact(c->y2);
        }
        if (segment->type() != CSVGPathSegType::ClosePath)
            part += QLatin1Char(' ') + exact(segment->x) + QLatin1Char(' ') + exact(segment->y);
        parts << part;
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Needed for the column of painter paths in writtenGeometryIsWhatTheTextReads_data, and has to
// come before the first addColumn or QFETCH with that type.
Q_DECLARE_METATYPE(QPainterPath)

class tst_SvgPathData : public QObject
{
    Q_OBJECT

private slots:
    void parseAndWrite_data();
    void parseAndWrite();
    void numbersReadAsLengthsDo();
    void parseReplacesAndNullLeavesEmpty();
    void hugeNumbersStayFiniteAndRoundTrip();
    void entityTextsAreRemovedNotBlanked();
    void writerCollapsesClosePathRuns();

    void editingBySegment();
    void removeSegment();

    void painterPathSmoothControlPoints();
    void zeroRadiusArcDrawsNothing();
    void arcEndsAtItsEndPoint_data();
    void arcEndsAtItsEndPoint();
    void degenerateArcsGiveNoPieces_data();
    void degenerateArcsGiveNoPieces();
    void sampleCubicSpacing();
    void outlinePolygonAndBounds();
    void boundsAreThoseOfTheOutlinePolygon_data();
    void boundsAreThoseOfTheOutlinePolygon();
    void boundsOfTransformedPath();
    void writtenGeometryIsWhatTheTextReads_data();
    void writtenGeometryIsWhatTheTextReads();
};

void tst_SvgPathData::parseAndWrite_data()
{
    // Three columns: the text to read, the segments as describe() dumps them, and the text that
    // pathData() writes. The written form has two decimals, so it may say less than the segments
    // do.
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("written");

    QTest::newRow("lines") << "M0 0 L10 0 L10 10"
                           << "M 0 0|L 10 0|L 10 10"
                           << "M0.00 0.00 L10.00 0.00 L10.00 10.00";
    // Pairs after the first one of a moveto are lines, each relative to the point before: (10, 10)
    // + (20, 0) = (30, 10), then + (0, 20) = (30, 30).
    QTest::newRow("relative moveto repeats as lines") << "m10,10 20,0 0,20z"
                                                      << "M 10 10|L 30 10|L 30 30|Z"
                                                      << "M10.00 10.00 L30.00 10.00 L30.00 30.00 Z";
    // The reader puts a ClosePath before a moveto that is not the first segment, even though the
    // text has no Z there.
    QTest::newRow("later subpath closes the one before")
        << "M0 0 L10 0 M20 20 L30 20"
        << "M 0 0|L 10 0|Z|M 20 20|L 30 20"
        << "M0.00 0.00 L10.00 0.00 Z M20.00 20.00 L30.00 20.00";
    QTest::newRow("closed subpath gets a second Z, written once")
        << "M0 0 L5 5 Z M1 1 L2 2"
        << "M 0 0|L 5 5|Z|Z|M 1 1|L 2 2"
        << "M0.00 0.00 L5.00 5.00 Z M1.00 1.00 L2.00 2.00";
    // The relative move starts from (10, 10), where the subpath began, and gives (15, 15).
    QTest::newRow("m after Z is relative to the subpath start") << "M10 10 Z m5 5"
                                                                << "M 10 10|Z|Z|M 15 15"
                                                                << "M10.00 10.00 Z M15.00 15.00";
    // The inserted ClosePath does not move the current point: (10, 0) + (5, 5) = (15, 5). Counting
    // from the subpath start would give (5, 5).
    QTest::newRow("m after an open subpath keeps the current point")
        << "M0 0 L10 0 m5 5"
        << "M 0 0|L 10 0|Z|M 15 5"
        << "M0.00 0.00 L10.00 0.00 Z M15.00 5.00";
    QTest::newRow("second point starts a number") << "M0.5.5"
                                                  << "M 0.5 0.5"
                                                  << "M0.50 0.50";
    // The segment keeps 0.001 although the written text shows 0.00.
    QTest::newRow("exponent") << "M1e-3 2"
                              << "M 0.001 2"
                              << "M0.00 2.00";
    QTest::newRow("minus starts a number") << "M10-20"
                                           << "M 10 -20"
                                           << "M10.00 -20.00";
    // A plus ends the number before it, and a number that begins with plus reads as 0. The text
    // therefore holds 1, 0 and 2: a move to (1, 0) and a line whose missing y is 0.
    QTest::newRow("plus inside a number splits it") << "M1e+5 2"
                                                    << "M 1 0|L 2 0"
                                                    << "M1.00 0.00 L2.00 0.00";
    QTest::newRow("leading plus reads as zero") << "M+5 6"
                                                << "M 0 6"
                                                << "M0.00 6.00";
    // Reading cuts after five fraction digits and writing rounds to two, so 1.999999 is stored as
    // 1.99999 and written as 2.00.
    QTest::newRow("five fraction digits, truncated") << "M0.123456789 1.999999"
                                                     << "M 0.12345 1.99999"
                                                     << "M0.12 2.00";
    QTest::newRow("lineto first") << "L5"
                                  << "L 5 0"
                                  << "L5.00 0.00";
    // With nothing after the letter there is no segment. In the next row a single blank is enough
    // to count as one zero, and the missing y is filled with another.
    QTest::newRow("command without numbers") << "M0 0 L"
                                             << "M 0 0"
                                             << "M0.00 0.00";
    QTest::newRow("blank after command is one zero") << "M0 0 L "
                                                     << "M 0 0|L 0 0"
                                                     << "M0.00 0.00 L0.00 0.00";
    QTest::newRow("H and v") << "M1 2 H5 v3"
                             << "M 1 2|L 5 2|L 5 5"
                             << "M1.00 2.00 L5.00 2.00 L5.00 5.00";
    // The numbers are taken in the order radii, angle, large-arc flag, end point; the sweep flag
    // is the one left out.
    QTest::newRow("arc with six numbers has sweep 0")
        << "M0 0 A5 5 0 1 10 20"
        << "M 0 0|A 5 5 0 1 0 10 20"
        << "M0.00 0.00 A5.00 5.00 0.00 1 0 10.00 20.00";
    // 0.5 cuts to 0, while -1 and 2 stay nonzero and count as set.
    QTest::newRow("arc flags truncate toward zero")
        << "M0 0 A5 5 30 0.5 -1 10 0 A5 5 0 2 0 20 0"
        << "M 0 0|A 5 5 30 0 1 10 0|A 5 5 0 1 0 20 0"
        << "M0.00 0.00 A5.00 5.00 30.00 0 1 10.00 0.00 A5.00 5.00 0.00 1 0 20.00 0.00";
    // The run 010 is split into the flags 0 and 1 and the x coordinate 0. The minus then starts y,
    // -0.1.
    QTest::newRow("arc flags without separators")
        << "M10-20A5.5.3-4 010-.1"
        << "M 10 -20|A 5.5 0.3 -4 0 1 0 -0.1"
        << "M10.00 -20.00 A5.50 0.30 -4.00 0 1 0.00 -0.10";
    QTest::newRow("smooth quadratic is kept") << "M0 0 Q5 10 10 0 T20 0"
                                              << "M 0 0|Q 5 10 10 0|T 20 0"
                                              << "M0.00 0.00 Q5.00 10.00 10.00 0.00 T20.00 0.00";
    // Control points and end point of a group all count from the point where the group starts, so
    // c from (10, 10) gives 11, 12 and 13. For the arc only the end point is shifted, (18, 18) +
    // (3, 4) = (21, 22); radii, angle and flags stay as they are.
    QTest::newRow("relative commands")
        << "M10 10 c1 1 2 2 3 3 s1 1 2 2 q1 1 2 2 t1 1 a5 5 0 0 1 3 4 l1 1 h1 v1"
        << "M 10 10|C 11 11 12 12 13 13|S 14 14 15 15|Q 16 16 17 17|T 18 18"
           "|A 5 5 0 0 1 21 22|L 22 23|L 23 23|L 23 24"
        << "M10.00 10.00 C11.00 11.00 12.00 12.00 13.00 13.00 S14.00 14.00 15.00 15.00 "
           "Q16.00 16.00 17.00 17.00 T18.00 18.00 A5.00 5.00 0.00 0 1 21.00 22.00 "
           "L22.00 23.00 L23.00 23.00 L23.00 24.00";
    QTest::newRow("incomplete group reads zeros") << "M0 0 C1 2 3"
                                                  << "M 0 0|C 1 2 3 0 0 0"
                                                  << "M0.00 0.00 C1.00 2.00 3.00 0.00 0.00 0.00";
    QTest::newRow("unknown letters drop their numbers") << "M0 0 B5 5 E7 L1 1"
                                                        << "M 0 0|L 1 1"
                                                        << "M0.00 0.00 L1.00 1.00";
    QTest::newRow("other separators are skipped")
        << QStringLiteral("M 1,2;3\u00A04\tL5\n6") << "M 1 2|L 3 4|L 5 6"
        << "M1.00 2.00 L3.00 4.00 L5.00 6.00";
    QTest::newRow("Z ignores numbers") << "M0 0 Z5 5"
                                       << "M 0 0|Z"
                                       << "M0.00 0.00 Z";
    QTest::newRow("text before the first letter is ignored") << "12 34 M1 2"
                                                             << "M 1 2"
                                                             << "M1.00 2.00";
    // The sign survives both the reading of -0 and the rounding of -0.001 to two decimals.
    QTest::newRow("negative zero is written with its sign") << "M-0 -0.001"
                                                            << "M -0 -0.001"
                                                            << "M-0.00 -0.00";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("blanks only") << "   \n\t "
                                 << ""
                                 << "";
    QTest::newRow("letters that are no commands") << "hello"
                                                  << ""
                                                  << "";
    // Nothing follows a and b directly, so they give no segment. The blank after c is one zero,
    // the rest of its group is filled with zeros, and z closes.
    QTest::newRow("a blank before the next letter is a zero") << "abc xyz"
                                                              << "C 0 0 0 0 0 0|Z"
                                                              << "C0.00 0.00 0.00 0.00 0.00 0.00 Z";
    // Unlike a lone L, a lone moveto does make a segment. The relative form in the next row moves
    // to the current point and gets the inserted ClosePath before it.
    QTest::newRow("M alone") << "M"
                             << "M 0 0"
                             << "M0.00 0.00";
    QTest::newRow("m alone after a point") << "M3 4 m"
                                           << "M 3 4|Z|M 3 4"
                                           << "M3.00 4.00 Z M3.00 4.00";
    // A minus without digits reads as negative zero, which the dump keeps apart from zero.
    QTest::newRow("signs and points only") << "M-+.-.e-"
                                           << "M -0 0|L -0 0"
                                           << "M-0.00 0.00 L-0.00 0.00";
    // An exponent out of range makes the whole number 0, in either direction and even when the
    // digits before it are zero.
    QTest::newRow("exponent out of range reads zero") << "M1e999 5 L0e400 1e-400"
                                                      << "M 0 5|L 0 0"
                                                      << "M0.00 5.00 L0.00 0.00";
    // The broken exponent is dropped as a whole: 1e5e2 reads as 1, not as 1e5.
    QTest::newRow("exponent that is no integer is ignored") << "M1e5e2 2E2"
                                                            << "M 1 200"
                                                            << "M1.00 200.00";
}

void tst_SvgPathData::parseAndWrite()
{
    QFETCH(QString, d);
    QFETCH(QString, segments);
    QFETCH(QString, written);

    CSVGPathData data;
    data.parsePathData(d);
    QCOMPARE(describe(data), segments);
    QCOMPARE(data.pathData(), written);

    // Written data reads back to what it says.
    CSVGPathData again;
    // Only the text is compared the second time. Segments may differ after a round trip, since
    // 0.001 comes back as 0 and a run of ClosePath segments comes back shorter, but writing again
    // has to give the same text.
    again.parsePathData(data.pathData());
    QCOMPARE(again.pathData(), written);
}

// Every number token reads as CSVGConfig::parseLength reads it (a result
// beyond the range of a double counts as 0).
void tst_SvgPathData::numbersReadAsLengthsDo()
{
    // A fixed seed keeps the sequence of tokens the same on each run.
    QRandomGenerator random(77);
    // Forty digits against one point, one e and one E: each of the three comes up about once in 43
    // draws, so most tokens are mainly digits.
    const QString body = QStringLiteral("0123456789012345678901234567890123456789.eE");
    for (int i = 0; i < 50000; ++i) {
        // One token by construction: an optional sign, digits, at most one
        // point, "e" or "E", and "-" only right after "e" or "E".
        QString token;
        const int sign = int(random.bounded(4));
        if (sign == 1)
            token += QLatin1Char('-');
        else if (sign == 2)
            token += QLatin1Char('+');
        // One token in five may reach 29 characters, more digits than a 64-bit integer holds; the
        // others stay below ten and cover the ordinary case.
        const int length = int(random.bounded(i % 5 == 0 ? 30 : 10));
        bool hasPoint = false;
        for (int k = 0; k < length; ++k) {
            QChar c = body.at(int(random.bounded(body.size())));
            if (c == QLatin1Char('.')) {
                // A second point would start another number in path data, as in M0.5.5, so it is
                // left out and the token gets shorter.
                if (hasPoint)
                    continue;
                hasPoint = true;
            }
            token += c;
            // Only a minus is added inside a token. A plus there would split it into two numbers
            // in path data.
            if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && random.bounded(3) == 0)
                token += QLatin1Char('-');
        }

        // An empty token would leave the 7 as the first number of the moveto and test nothing.
        if (token.isEmpty())
            continue;
        double expected = CSVGConfig::parseLength(token);
        if (!std::isfinite(expected))
            expected = 0.0;
        CSVGPathData data;
        // The 7 acts as a marker: if the token were read as two numbers or swallowed what follows,
        // y or the segment count would be wrong.
        data.parsePathData(QStringLiteral("M ") + token + QStringLiteral(" 7"));
        const CSVGPathSeg *move = data.segment(0);
        // The count is tested first because segment(0) is null for an empty list. The sign is
        // tested apart since != does not tell -0 from 0.
        if (data.segmentCount() != 1 || move->x != expected
            || std::signbit(move->x) != std::signbit(expected) || move->y != 7.0)
            QFAIL(qPrintable(QStringLiteral("token \"%1\": %2 (%3 segments) instead of %4")
                                 .arg(token, describe(data))
                                 .arg(data.segmentCount())
                                 .arg(expected, 0, 'g', 17)));
    }
}

void tst_SvgPathData::parseReplacesAndNullLeavesEmpty()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 L1 1 L2 2"));
    QCOMPARE(data.segmentCount(), 3);
    data.parsePathData(QStringLiteral("M5 5"));
    QCOMPARE(describe(data), QStringLiteral("M 5 5"));
    data.parsePathData(QString());
    QVERIFY(data.isEmpty());
    QCOMPARE(data.pathData(), QString());
    // The list is filled again so that the emptiness checked below comes from the call with the
    // null pointer, whose length of 5 must not be followed.
    data.parsePathData(QStringLiteral("M1 1"));
    data.parsePathData(nullptr, 5);
    QVERIFY(data.isEmpty());
}

void tst_SvgPathData::hugeNumbersStayFiniteAndRoundTrip()
{
    CSVGPathData data;
    // More integer digits than 64 bits hold, relative steps that overflow to
    // infinity, and a run of digits beyond the range of a double.
    data.parsePathData(QStringLiteral("M123456789012345678901234567890 1e300 L1e308 1e308 "
                                      "l1e308 1e308 L")
                       + QString(5000, QLatin1Char('9')) + QStringLiteral(" 1"));
    // Four segments: the overflowing step and the overlong digits lose their values but not their
    // segments, so the later numbers keep their places.
    QCOMPARE(data.segmentCount(), 4);
    // Relative, because assembling thirty digits in floating point may be off in the last bits.
    QVERIFY(std::fabs(data.segment(0)->x / 1.2345678901234568e29 - 1.0) < 1e-12);
    QCOMPARE(data.segment(0)->y, 1e300);
    QCOMPARE(data.segment(1)->x, 1e308);
    // 1e308 + 1e308 is infinite, and a coordinate that is not finite is stored as 0.
    QCOMPARE(data.segment(2)->x, 0.0);
    QCOMPARE(data.segment(2)->y, 0.0);
    QCOMPARE(data.segment(3)->x, 0.0);
    QCOMPARE(data.segment(3)->y, 1.0);

    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    QVERIFY(allFinite(outline));
    QVERIFY(allFinite(data.buildPainterPath()));

    // Large values are written with all their digits and read back.
    const QString text = data.pathData();
    // The value is written out in full without an exponent. The digits past the first sixteen or
    // so belong to the double nearest to 1e300, not to the input. The blanks on both sides make
    // sure that the whole number matches and not a part of a longer one.
    QVERIFY(text.contains(
        QLatin1Char(' ')
        + QStringLiteral("1000000000000000052504760255204420248704468581108159154915854115511802"
                         "4579889081957863713750804478640437044438328838781769425232353604305756"
                         "4479218478670698284838720092657580373783023379478809005936895323497079"
                         "9945081119038967640880074652742780142494579258788820056842838115669472"
                         "196386865459400540160.00")
        + QLatin1Char(' ')));
    CSVGPathData again;
    again.parsePathData(text);
    QCOMPARE(again.segmentCount(), 4);
    QVERIFY(std::fabs(again.segment(0)->y / 1e300 - 1.0) < 1e-12);
    QVERIFY(std::fabs(again.segment(1)->y / 1e308 - 1.0) < 1e-12);
}

void tst_SvgPathData::entityTextsAreRemovedNotBlanked()
{
    // Exact case only; removed, not replaced by a blank.
    QCOMPARE(removeEntityTexts(QStringLiteral("a&#XA;b&#xa;c&#xA;d")),
             QStringLiteral("a&#XA;b&#xa;cd"));
    // Removing &#20; joins the digits around it: L1&#20;2 becomes L12, a line to x = 12 whose
    // missing y is 0.
    const QString d = QStringLiteral("M0 0&#xA;L5 5&#xD;&#x9;L1&#20;2");
    QCOMPARE(removeEntityTexts(d), QStringLiteral("M0 0L5 5L12"));
    CSVGPathData data;
    data.parsePathData(removeEntityTexts(d));
    QCOMPARE(describe(data), QStringLiteral("M 0 0|L 5 5|L 12 0"));

    const QString plain = QStringLiteral("M0 0 L1 1");
    // Text without any such entity has to come back as the same shared buffer, without a copy.
    QVERIFY(removeEntityTexts(plain).isSharedWith(plain));
}

void tst_SvgPathData::writerCollapsesClosePathRuns()
{
    // Segments appended by hand get no inserted ClosePath, so the list holds exactly what the
    // calls below add.
    CSVGPathData data;
    data.moveTo(0, 0);
    data.lineTo(1, 0);
    data.closePath();
    data.closePath();
    data.closePath();
    // A line ends the run, so the ClosePath after it is written again.
    data.lineTo(2, 2);
    data.closePath();
    QCOMPARE(data.pathData(), QStringLiteral("M0.00 0.00 L1.00 0.00 Z L2.00 2.00 Z"));

    // The first segment does not count as the one before.
    CSVGPathData leading;
    leading.parsePathData(QStringLiteral("Z Z Z M1 1"));
    // Three from the text and one inserted before the moveto. The second is written because its
    // predecessor is the first segment; the third and fourth are dropped.
    QCOMPARE(describe(leading), QStringLiteral("Z|Z|Z|Z|M 1 1"));
    QCOMPARE(leading.pathData(), QStringLiteral("Z Z M1.00 1.00"));
}

void tst_SvgPathData::editingBySegment()
{
    CSVGPathData data;
    QCOMPARE(data.segment(0), nullptr);
    QCOMPARE(data.segmentFromEnd(0), nullptr);

    // An append returns the segment it made, valid until the list changes.
    QCOMPARE(data.moveTo(1, 2)->type(), CSVGPathSegType::Moveto);
    QCOMPARE(data.lineTo(3, 4)->x, 3.0);
    QCOMPARE(data.curveTo(5, 6, 7, 8, 9, 10)->x2, 7.0);
    CSVGPathSegClosePath *close = data.closePath();
    QCOMPARE(data.segmentFromEnd(0), close);
    // Fetched anew after the last append, because an append may invalidate the pointers handed out
    // by earlier ones.
    CSVGPathSegMoveto *move = data.segment(0);
    CSVGPathSegLineto *line = data.segment(1);
    CSVGPathSegCurvetoCubic *curve = data.segment(2);
    QCOMPARE(data.segmentCount(), 4);
    QCOMPARE(data.segment(0), move);
    QCOMPARE(data.segment(3), close);
    QCOMPARE(data.segment(4), nullptr);
    QCOMPARE(data.segment(-1), nullptr);
    QCOMPARE(data.segmentFromEnd(0), close);
    // Counting from the end starts at 0 for the last segment, so 3 is the first of four. Out of
    // range on either side gives null, not a neighbour.
    QCOMPARE(data.segmentFromEnd(1), curve);
    QCOMPARE(data.segmentFromEnd(3), move);
    QCOMPARE(data.segmentFromEnd(4), nullptr);
    QCOMPARE(data.segmentFromEnd(-1), nullptr);
    QCOMPARE(close->type(), CSVGPathSegType::ClosePath);
    // A ClosePath has no position of its own and carries this filler instead. Code that reads x
    // and y has to look at the type first, or the filler ends up in its geometry.
    QCOMPARE(close->x, -100000.0);
    QCOMPARE(close->y, -100000.0);

    // Coordinates change in place; the text follows.
    line->x = 30;
    // -7.125 is exact in binary and lies halfway between two hundredths; the text below pins that
    // it is written as -7.12.
    curve->x2 = -7.125;
    QCOMPARE(data.pathData(),
             QStringLiteral("M1.00 2.00 L30.00 4.00 C5.00 6.00 -7.12 8.00 9.00 10.00 Z"));
    QCOMPARE(curve->text(), QStringLiteral("C5.00 6.00 -7.12 8.00 9.00 10.00"));

    // Segment pointers of a parsed path are those of its list.
    data.parsePathData(QStringLiteral("M0 0 L1 1 Z"));
    QCOMPARE(data.segmentFromEnd(0)->type(), CSVGPathSegType::ClosePath);
    QCOMPARE(data.segmentFromEnd(0)->x, -100000.0);
    // Pins the number behind Lineto, so renumbering the enumeration fails here.
    QCOMPARE(static_cast<int>(data.segment(1)->type()), 2);
}

void tst_SvgPathData::removeSegment()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 L1 1 L2 2"));
    CSVGPathData other;
    // Has the same type and coordinates as the first segment of data, so the refusal below shows
    // that a segment is found by its address and not by its contents.
    const CSVGPathSeg *foreign = other.moveTo(0, 0);

    QVERIFY(!data.removeSegment(foreign));
    QVERIFY(!data.removeSegment(nullptr));
    QCOMPARE(data.segmentCount(), 3);

    QVERIFY(data.removeSegment(data.segment(1)));
    QCOMPARE(data.pathData(), QStringLiteral("M0.00 0.00 L2.00 2.00"));
    // A pointer fetched before an earlier removal could be stale, so each call asks the list for
    // its segment again.
    QVERIFY(data.removeSegment(data.segmentFromEnd(0)));
    QCOMPARE(data.pathData(), QStringLiteral("M0.00 0.00"));
    // Only one segment is left, so segment(5) is null, and removing null is refused without harm
    // to the list.
    QVERIFY(!data.removeSegment(data.segment(5)));
}

void tst_SvgPathData::painterPathSmoothControlPoints()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 Q5 10 10 0 T20 0"));
    const QPainterPath path = data.buildPainterPath();
    // One element for the move and three for each curve: elements 1 to 3 belong to Q, 4 to 6 to T,
    // with the end point last in each group.
    QCOMPARE(path.elementCount(), 7);
    // The quadratic is the cubic whose control points lie two thirds of the
    // way from each end to the quadratic's control point.
    QCOMPARE(QPointF(path.elementAt(1)), QPointF(10.0 / 3, 20.0 / 3));
    QCOMPARE(QPointF(path.elementAt(2)), QPointF(20.0 / 3, 20.0 / 3));
    // T reflects that control point (5, 10) about the quadratic's end: (15, -10).
    QCOMPARE(QPointF(path.elementAt(4)), QPointF(10 + 10.0 / 3, -20.0 / 3));
    QCOMPARE(QPointF(path.elementAt(5)), QPointF(20 - 10.0 / 3, -20.0 / 3));
    QCOMPARE(QPointF(path.elementAt(6)), QPointF(20, 0));

    // After a line, S starts from the current point: only a curve before it
    // is reflected.
    data.parsePathData(QStringLiteral("M1 1 L5 5 S8 8 9 9 S12 12 13 13"));
    const QPainterPath smooth = data.buildPainterPath();
    // Elements 0 and 1 are the move and the line, so the first S begins at 2 and the second at 5.
    QCOMPARE(QPointF(smooth.elementAt(2)), QPointF(5, 5));
    QCOMPARE(QPointF(smooth.elementAt(5)), QPointF(10, 10)); // 2 * (9, 9) - (8, 8)
}

void tst_SvgPathData::zeroRadiusArcDrawsNothing()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 A0 5 0 0 1 10 0"));
    // The one element is the move; the arc adds neither a curve nor a line to its end point.
    QCOMPARE(data.buildPainterPath().elementCount(), 1);
    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    // A moveto alone adds no points to the outline, so with the arc gone there is nothing, and the
    // bounds fall back to a zero rectangle.
    QVERIFY(outline.isEmpty());
    QCOMPARE(CSVGPathData::outlineBounds(outline), QRectF(0, 0, 0, 0));
}

void tst_SvgPathData::arcEndsAtItsEndPoint_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<double>("r1");
    QTest::addColumn<double>("r2");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("largeArc");
    QTest::addColumn<bool>("sweep");
    QTest::addColumn<QPointF>("end");
    // The end point alone would not show which of the possible arcs was drawn; the middle tells
    // sweep and size apart.
    QTest::addColumn<QPointF>("middle"); // the point halfway along the arc

    QTest::newRow("half circle, sweep 1 goes up")
        << QPointF(0, 0) << 5.0 << 5.0 << 0.0 << false << true << QPointF(10, 0) << QPointF(5, -5);
    QTest::newRow("half circle, sweep 0 goes down")
        << QPointF(0, 0) << 5.0 << 5.0 << 0.0 << false << false << QPointF(10, 0) << QPointF(5, 5);
    // Ends 10 apart cannot be reached with radius 1, so the radii grow to 5 and the arc equals the
    // half circle of the first row.
    QTest::newRow("radii too small grow to reach")
        << QPointF(0, 0) << 1.0 << 1.0 << 0.0 << false << true << QPointF(10, 0) << QPointF(5, -5);
    QTest::newRow("negative radii count as positive")
        << QPointF(0, 0) << -5.0 << -5.0 << 0.0 << false << false << QPointF(10, 0)
        << QPointF(5, 5);
    // The circle is centred on the origin, and the middle is at 45 degrees: 10 * cos 45 =
    // 7.0710678.
    QTest::newRow("quarter circle") << QPointF(10, 0) << 10.0 << 10.0 << 0.0 << false << true
                                    << QPointF(0, 10) << QPointF(7.0710678, 7.0710678);
    // Same ends and circle, but the long way round: 270 degrees, with the middle opposite to that
    // of the row above.
    QTest::newRow("large arc of the same circle")
        << QPointF(10, 0) << 10.0 << 10.0 << 0.0 << true << false << QPointF(0, 10)
        << QPointF(-7.0710678, -7.0710678);
    // Turned by 90 degrees, the radius of 10 lies along y and the one of 5 along x. The ends are
    // the two tips of the long axis, the centre is (0, 10), and the middle is 5 to the right of
    // it.
    QTest::newRow("rotated ellipse") << QPointF(0, 0) << 10.0 << 5.0 << 90.0 << false << true
                                     << QPointF(0, 20) << QPointF(5, 10);
}

void tst_SvgPathData::arcEndsAtItsEndPoint()
{
    QFETCH(QPointF, start);
    QFETCH(double, r1);
    QFETCH(double, r2);
    QFETCH(double, angle);
    QFETCH(bool, largeArc);
    QFETCH(bool, sweep);
    QFETCH(QPointF, end);
    QFETCH(QPointF, middle);

    const QVector<CSVGCubicPiece> pieces
        = CSVGPathData::arcToCubics(start, r1, r2, angle, largeArc, sweep, end);
    QVERIFY(!pieces.isEmpty());
    QCOMPARE(pieces.first().start, start);
    // Each piece has to start where the one before ended, or the drawn arc would have gaps.
    for (int i = 1; i < pieces.size(); ++i)
        QCOMPARE(pieces[i].start, pieces[i - 1].end);
    // The last end is allowed a small error rather than being held to the exact end point, so
    // callers should not compare it for equality.
    QVERIFY2(near(pieces.last().end, end, 1e-5),
             qPrintable(QStringLiteral("ends at %1, %2")
                            .arg(pieces.last().end.x())
                            .arg(pieces.last().end.y())));

    QPainterPath path(start);
    for (const CSVGCubicPiece &piece : pieces)
        path.cubicTo(piece.c1, piece.c2, piece.end);
    // Halfway is measured by length along the path. This matches the middle of the arc because the
    // arc in each row is symmetric about it; the wider tolerance leaves room for the cubic
    // approximation.
    const QPointF halfway = path.pointAtPercent(0.5);
    QVERIFY2(near(halfway, middle, 0.05),
             qPrintable(QStringLiteral("halfway at %1, %2").arg(halfway.x()).arg(halfway.y())));
}

void tst_SvgPathData::degenerateArcsGiveNoPieces_data()
{
    QTest::addColumn<QString>("d");
    QTest::newRow("end equals start") << "M5 5 A10 10 0 0 1 5 5";
    QTest::newRow("zero radius") << "M0 0 A5 0 0 0 1 10 0";
    // Squaring 1e200 gives 1e400, beyond the range of a double, so the centre cannot be worked
    // out. In the next row the distance between the ends overflows in the same way.
    QTest::newRow("radii beyond range") << "M0 0 A1e200 1e200 0 0 1 10 0";
    QTest::newRow("coordinates beyond range") << "M-1e200 0 A1 1 0 0 1 1e200 0";
}

void tst_SvgPathData::degenerateArcsGiveNoPieces()
{
    QFETCH(QString, d);
    CSVGPathData data;
    data.parsePathData(d);
    const auto *arc = static_cast<const CSVGPathSegArc *>(data.segmentFromEnd(0));
    // The pointer was cast before its type was known; this check has to pass before the arc
    // members are used.
    QCOMPARE(arc->type(), CSVGPathSegType::Arc);
    const QPointF start(data.segment(0)->x, data.segment(0)->y);
    QVERIFY(CSVGPathData::arcToCubics(start, *arc).isEmpty());

    // Only what came before the arc is drawn.
    CSVGPathData before;
    // The reference is the text up to the arc command, so the test holds for any start without a
    // fixed element count.
    before.parsePathData(d.left(d.indexOf(QLatin1Char('A'))));
    const QPainterPath path = data.buildPainterPath();
    QCOMPARE(path.elementCount(), before.buildPainterPath().elementCount());
    QVERIFY(allFinite(path));
    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    QVERIFY(outline.isEmpty());
    // The segment itself is kept and written.
    QVERIFY(data.pathData().contains(QLatin1Char('A')));
}

void tst_SvgPathData::sampleCubicSpacing()
{
    // A straight cubic with evenly spread control points moves 2 per step.
    QPolygonF outline;
    CSVGPathData::sampleCubic(outline, QPointF(0, 0), QPointF(40.0 / 3, 0), QPointF(80.0 / 3, 0),
                              QPointF(40, 0));
    // Twenty steps give 21 points. Control points at one and two thirds make x grow evenly, 40 /
    // 20 = 2 per step, so no sample is close enough to be dropped.
    QCOMPARE(outline.size(), 21);
    QCOMPARE(outline.first(), QPointF(0, 0));
    QVERIFY(near(outline.last(), QPointF(40, 0)));

    // Points under 1 apart are dropped, the end too when it is that close.
    outline.clear();
    CSVGPathData::sampleCubic(outline, QPointF(0, 0), QPointF(0.2, 0), QPointF(0.4, 0),
                              QPointF(0.6, 0.6));
    // No sample gets 1 away from the first point on either axis, so the start is all that remains
    // and the curve's end is missing from the polygon.
    QCOMPARE(outline, QPolygonF({ QPointF(0, 0) }));

    // 1 in either direction is enough.
    outline.clear();
    CSVGPathData::sampleCubic(outline, QPointF(0, 0), QPointF(0, 0), QPointF(0, 1), QPointF(0, 1));
    // The curve rises from 0 to 1, so only its last sample is a full unit away; a distance of
    // exactly 1 is kept.
    QCOMPARE(outline.size(), 2);
    QVERIFY(near(outline.last(), QPointF(0, 1)));
}

// The box is taken without sampling the curves that lie within the box of
// the points every walk adds: it must be the outline polygon's box still.
void tst_SvgPathData::boundsAreThoseOfTheOutlinePolygon_data()
{
    QTest::addColumn<QString>("d");
    // The ends lie at y = 50, but halfway the upper curve reaches 50 * 0.25 - 17 * 0.75 = -0.25
    // and the lower one 100.25. A box from end points alone would miss both.
    QTest::newRow("curves reaching past their ends")
        << "M0 50C0 -17 100 -17 100 50C100 117 0 117 0 50Z";
    // The first curve has its control points inside the square and cannot leave it. The second has
    // one at y = -30 and dips to about -1.28 at t = 0.8, so it has to be sampled.
    QTest::newRow("curves inside, one reaching out")
        << "M0 0L100 0L100 100L0 100Z M10 10C20 20 30 30 40 40C50 50 60 -30 90 10";
    // All points of this curve are within 1 of (50, 0), so sampling may drop its end. A box that
    // took in (50.2, 0.5) regardless would then be larger than the polygon's.
    QTest::newRow("open path ending in a curve within a unit of its samples")
        << "M0 0L50 0C50 0.2 50.1 0.4 50.2 0.5";
    // The control point at x = 0 lies on the edge of the square, the limiting case of a curve that
    // stays within the box.
    QTest::newRow("curve whose control point touches the box")
        << "M0 0L100 0L100 100L0 100Z M10 10C0 20 30 30 40 40Z";
    QTest::newRow("curve alone") << "M5 5C-20 30 60 -40 12 9";
    QTest::newRow("quadratic, smooth and arc")
        << "M0 0Q50 -40 100 0T200 0S250 60 300 0A40 20 0 0 1 380 0Z";
    QTest::newRow("far from the origin")
        << "M100000 100000C100000 99990 100010 99990 100010 100000Z";
}

void tst_SvgPathData::boundsAreThoseOfTheOutlinePolygon()
{
    QFETCH(QString, d);
    CSVGPathData data;
    data.parsePathData(d);
    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    // The polygon is the reference: the box has to match the samples it holds, not the exact
    // extent of the curves.
    QCOMPARE(data.outlinePolygonBounds(), outline.boundingRect());
}

void tst_SvgPathData::outlinePolygonAndBounds()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 L10 0 L10 10 Z"));
    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    // Each line gives its two ends; the ClosePath the start and the current point.
    QCOMPARE(outline,
             QPolygonF({ QPointF(0, 0), QPointF(10, 0), QPointF(10, 0), QPointF(10, 10),
                         QPointF(0, 0), QPointF(10, 10) }));
    QCOMPARE(CSVGPathData::outlineBounds(outline), QRectF(0, 0, 10, 10));

    // The outline is appended to what the caller holds.
    data.buildOutlinePolygon(outline);
    // Six points from the first call and six from the second. A caller that wants a fresh outline
    // has to clear the polygon first.
    QCOMPARE(outline.size(), 12);

    CSVGPathData empty;
    QPolygonF none;
    empty.buildOutlinePolygon(none);
    QVERIFY(none.isEmpty());
    QCOMPARE(CSVGPathData::outlineBounds(none), QRectF(0, 0, 0, 0));

    // A second Moveto inside an open subpath does not move the subpath start.
    data.parsePathData(QStringLiteral("M0 0 L4 0"));
    // Appending by hand leaves the subpath open; in parsed text a ClosePath would have been
    // inserted before this moveto.
    data.moveTo(20, 20);
    data.lineTo(24, 20);
    data.closePath();
    outline.clear();
    data.buildOutlinePolygon(outline);
    // A ClosePath adds the subpath start and then the current point, so the start is the last but
    // one: still (0, 0) and not (20, 20).
    QCOMPARE(outline.at(outline.size() - 2), QPointF(0, 0));
    QCOMPARE(CSVGPathData::outlineBounds(outline), QRectF(0, 0, 24, 20));
}

void tst_SvgPathData::boundsOfTransformedPath()
{
    CSVGPathData data;
    data.parsePathData(QStringLiteral("M0 0 A5 5 0 0 1 10 0 L10 20 L0 20 Z"));

    QPolygonF outline;
    data.buildOutlinePolygon(outline);
    const QRectF local = CSVGPathData::outlineBounds(outline);
    // The arc rises to y = -5, but the outline holds samples of it, so its top may stop a little
    // short of that.
    QVERIFY(local.top() > -5.001 && local.top() < -4.85);
    QCOMPARE(local.left(), 0.0);
    QCOMPARE(local.right(), 10.0);
    QCOMPARE(local.bottom(), 20.0);

    const QPainterPath path = data.buildPainterPath();
    QTransform transform;
    // QTransform applies the call made last to the point first, so the turn comes before the move
    // although it is written after it.
    transform.translate(100, 50);
    transform.rotate(90);
    const QRectF mapped = transform.map(path).boundingRect();
    // (x, y) turns into (-y, x), then moves by (100, 50).
    QVERIFY(std::fabs(mapped.left() - 80) < 1e-6);
    // The top of the arc, y = -5, becomes x = 100 + 5 = 105. This edge gets a wider tolerance than
    // the others because it comes from a curve approximating the arc, while they come from end
    // points.
    QVERIFY(std::fabs(mapped.right() - 105) < 1e-3);
    QVERIFY(std::fabs(mapped.top() - 50) < 1e-6);
    QVERIFY(std::fabs(mapped.bottom() - 60) < 1e-6);
}

void tst_SvgPathData::writtenGeometryIsWhatTheTextReads_data()
{
    QTest::addColumn<QPainterPath>("path");

    // 2.675 has no exact binary form, so its nearest double decides how it rounds, and -0.001
    // rounds to a negative zero. The later -7.125, 0.375 and 40.125 are exact and true ties.
    QPainterPath closed(QPointF(2.675, -0.001));
    closed.lineTo(99.995, 1.005);
    closed.cubicTo(QPointF(-7.125, 0.375), QPointF(1e-9, -1e-9), QPointF(40.125, 12.5));
    closed.lineTo(2.675, -0.001);
    QTest::newRow("closed, ties and negative zero") << closed;
    QPainterPath open(QPointF(1.23456, 7.89));
    open.lineTo(-3.333333, 4.444444);
    QTest::newRow("open") << open;
    QPainterPath huge(QPointF(0, 0));
    huge.lineTo(1.5e12, -2e13);
    huge.lineTo(0, 0);
    QTest::newRow("beyond the plain reading") << huge;
    // The second move comes while the first subpath is still open, so the ClosePath that reading
    // the text would insert has to appear in the direct geometry too.
    QPainterPath twice(QPointF(0, 0));
    twice.lineTo(10, 0);
    twice.lineTo(10, 10);
    twice.moveTo(20, 20);
    twice.lineTo(30, 20.005);
    QTest::newRow("two subpaths") << twice;
    QTest::newRow("empty") << QPainterPath();

    // Design-sized numbers, many next to a rounding boundary.
    QRandomGenerator random(98);
    QPainterPath many(QPointF(0.004999, -0.005));
    for (int i = 0; i < 3000; ++i) {
        // Gives thousandths from about -1000 to 1000. Those that end in 5, such as 1230 / 1000 +
        // 0.005 = 1.235, lie halfway between two hundredths.
        const double boundary = (std::int64_t(random.bounded(2000000)) - 1000000) / 1000.0 + 0.005;
        // Takes the value itself, the next double toward zero and the next one upward in turn, so
        // that the last bit can decide which way a number is rounded.
        const double x = i % 3 == 0 ? boundary : std::nextafter(boundary, i % 3 == 1 ? 0.0 : 1e9);
        // The power runs from 10^0 to 10^10 with the index, so y goes from below one to about five
        // thousand million in magnitude.
        const double y = (random.generateDouble() - 0.5) * std::pow(10.0, i % 11);
        if (i % 4 == 0)
            many.cubicTo(QPointF(y, x), QPointF(-x, y), QPointF(x, y));
        else
            many.lineTo(x, y);
    }
    QTest::newRow("many numbers") << many;
}

// The geometry made without reading the text is the one reading it gives.
void tst_SvgPathData::writtenGeometryIsWhatTheTextReads()
{
    QFETCH(QPainterPath, path);
    // Gives the text, the segments, the painter path and the outline box in one object; each is
    // checked below against what parsing the text gives.
    const auto geometry = writtenPathGeometry(path);
    QCOMPARE(geometry->text, CSVGPathData::fromPainterPath(path).pathData());
    CSVGPathData read;
    read.parsePathData(geometry->text);
    // Exact, with the sign of zero: the segments have to hold the numbers as rounded in the text,
    // not those of the original path.
    QCOMPARE(exactDump(geometry->data), exactDump(read));
    QCOMPARE(geometry->path, read.buildPainterPath());
    // The shorter call that returns only the path has to agree with the path of the full geometry.
    QCOMPARE(writtenPath(path), geometry->path);
    QCOMPARE(geometry->outlineBox.toQRectF(), read.outlinePolygonBounds());
}

ZORBIX_TEST_MAIN(tst_SvgPathData)
#include "tst_svgpathdata.moc"
