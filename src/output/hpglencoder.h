#pragma once

#include "output/cornerarc.h"
#include "output/hpgldesign.h"
#include "output/hpgloptions.h"
#include "output/jobbuffer.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

// Thrown when no shape of the design gives a point to cut.
class NoPathError : public std::runtime_error
{
public:
    NoPathError();
};

// Thrown by encode() when its progress handler asks it to stop. Not a
// std::runtime_error, so no caller takes it for a design without paths.
class ConversionCancelled : public std::exception
{
public:
    const char *what() const noexcept override;
};

// Told the percentage done between shapes; returns false to stop the
// conversion.
using ConversionProgress = std::function<bool(int percent)>;

// How the commands of a job are spelled: as the encoder writes them for
// every cutter, or already in the form a cutter model reads, so that no
// rewrite of the whole job follows (adaptHpglForDevice gives the same bytes
// from the plain job).
enum class JobSpelling {
    // ";PU;SP1", ";PUx,y", ";PDx,y,x,y": the encoder's own.
    Plain,
    // Every point a command of its own: ";PDx,y;PDx,y".
    EachPoint,
    // Moves and cuts to absolute points, the pen as 3: ";PU;SP3", ";PU;PAx,y",
    // ";PD;PAx,y,x,y".
    Absolute,
    // Moves and cuts by their letters alone, a point each: ";U;SP1", ";Ux,y",
    // ";Dx,y;Dx,y".
    Letters,
};

// Turns the outlines of one design into the body of an HPGL cutting job
// (plotter units, y up): overcut of closed outlines, drag-knife compensation
// with corner arcs, the optional precut, window cutting and the x shift of
// segmented cutting. Made for one design and used for one encode().
class HpglEncoder : public QObject
{
    Q_OBJECT

public:
    HpglEncoder(const HpglOptions &options, HpglDesign design, QObject *parent = nullptr);
    // The design of the SVG file at svgPath (one user unit = one millimetre),
    // loaded into a document of the encoder's own. A file that cannot be read
    // gives an empty design, so encode() throws NoPathError.
    HpglEncoder(const HpglOptions &options, const QString &svgPath, QObject *parent = nullptr);

    // The job body, between head and tail when they are given (the job's
    // opening and closing, so that the job is put together once). Throws
    // NoPathError when the design gives no point, and std::invalid_argument
    // from extendSegment() or for window cutting with a dash length below
    // 1 mm. Each outline is flattened when its turn comes and let go after.
    QByteArray encode(const QByteArray &head = QByteArray(), const QByteArray &tail = QByteArray());
    // The same body written after what job holds, so that several designs
    // (the strips of one job) make one job without being joined again.
    // Throws as encode() does; job then holds what was written until then.
    void encodeInto(JobBuffer &job);

    // The spelling of the commands. With a bare opening the first command
    // is written without the pen's selection and without its leading ';'
    // (its letters and numbers alone): what is left of "IN;PU;SP1;PU..."
    // once a model's form takes "IN;PU;SP1;" away or puts its own opening
    // in its place. The pen prefix of the other forms is that of pen 1.
    void setSpelling(JobSpelling spelling, bool bareOpening = false);

    // The point on the line through p1 and p2 at distance d beyond p2; a
    // negative d goes back towards p1, never past it. Throws
    // std::invalid_argument when p1 and p2 coincide.
    // Called between shapes while encode() writes, each time the
    // percentage of the shapes done changes.
    void setProgressHandler(ConversionProgress handler) { m_progress = std::move(handler); }

    static QPointF extendSegment(const QPointF &p1, const QPointF &p2, double d);

    double overcutDots() const { return m_overcutDots; }
    double toolOffsetDots() const { return m_toolOffsetDots; }
    double arcStep() const { return m_arcStep; }

private:
    enum class Command { None, PU, PD };

    struct OffsetEntry
    {
        Command command = Command::None;
        QPointF point;
        int pen = 0;
        bool valid = false;
        // From the entry before this one, when that one was valid: the
        // difference of the points and its length. Each edge of the cut is
        // read up to three times as it passes through the window; its length
        // is found once.
        double dx = 0.0;
        double dy = 0.0;
        double length = 0.0;
    };

    void walkShapes();
    void encodeShape(const QPolygonF &polygon);
    // Cuts one polyline in plotter units: line.size() points, line.at(i)
    // the i-th. previous is the last point written of the shape.
    template<class Line> void encodeLine(const Line &line, std::optional<QPointF> &previous);
    // The solid dashes to cut of a polygon in document millimetres, for
    // window cutting, in plotter units, with the x shift applied and y
    // turned about the height.
    QVector<QPolygonF> dashesInDots(const QPolygonF &polygon) const;
    QPointF toDots(const QPointF &mm) const;
    void resetOffsetWindow();
    // extendSegment() for the segment ending at p2 whose difference (dx, dy)
    // and length are known already: the same point, the same failure.
    static Q_ALWAYS_INLINE QPointF extendKnown(const QPointF &p2, double dx, double dy,
                                               double length, double d)
    {
        if (dx == 0.0 && dy == 0.0)
            throw std::invalid_argument("The length between the two points cannot be zero.");
        if (d < -length)
            d = -length;
        return QPointF(p2.x() + dx / length * d, p2.y() + dy / length * d);
    }
    void offsetCommand(Command command, const QPointF &point, int pen);
    void writeCommand(Command command, const QPointF &point, int pen);
    // The command to a point already in whole units.
    void writeUnits(Command command, qint64 x, qint64 y, int pen);
    // Cuts written one after another with the pen of the command before.
    class CutRun;
    // The first command of the job or after a change of pen.
    void writeWithPen(Command command, qint64 x, qint64 y, int pen);
    // The point in whole units as "x,y".
    static char *appendPoint(char *out, qint64 x, qint64 y);
    // A negative offset means no compensation as well: the corner arcs
    // would never end and the window would keep its last commands.
    bool compensating() const { return m_toolOffsetDots > 0.0; }

    // A few letters written as one word: the prefixes of the commands.
    struct Prefix
    {
        char text[24] = {};
        int length = 0;
        static Prefix of(const QByteArray &letters);
        // Copies the whole room at once (the job's room takes it) and
        // returns the end of the letters.
        char *appendTo(char *out) const
        {
            std::memcpy(out, text, sizeof(text));
            return out + length;
        }
        // The same for a prefix of at most kShort letters (the commands'
        // own, not a pen's selection): one word copied.
        static constexpr int kShort = 8;
        char *appendShortTo(char *out) const
        {
            std::memcpy(out, text, kShort);
            return out + length;
        }
    };
    // The pen's selection in the job's spelling.
    Prefix penPrefix(int pen) const;
    // The longest command text: a pen's selection, a command's letters (each
    // written as a whole prefix, so up to its room) and two numbers with a
    // comma, each number written as up to 8 bytes past it.
    static constexpr int kLongestCommand = 2 * int(sizeof(Prefix::text)) + 20 + 1 + 20 + 8;
    static_assert(kLongestCommand <= JobBuffer::kLongestPiece, "a command fits the room");

    ConversionProgress m_progress;
    int m_percent = -1;
    const HpglOptions m_options;
    HpglDesign m_design;

    // The job being written, during encodeInto().
    JobBuffer *m_job = nullptr;
    // Whether a shape of the design gave a point to cut.
    bool m_shapePointWritten = false;

    JobSpelling m_spelling = JobSpelling::Plain;
    bool m_bareOpening = false;
    // Whether the next command is the first of a bare opening.
    bool m_openingBare = false;
    Prefix m_movePrefix;
    Prefix m_cutPrefix;
    // A cut that goes on from the cut before it.
    Prefix m_continuation;
    Prefix m_ownPenPrefix;
    // The first Prefix::kShort letters of the cut's and the continuation's
    // prefixes as words, for runs of cuts.
    quint64 m_cutWord = 0;
    quint64 m_continuationWord = 0;

    Command m_lastCommand = Command::None;
    qint64 m_lastX = 0;
    qint64 m_lastY = 0;
    int m_lastPen = -1;

    double m_overcutDots = 0.0;
    double m_toolOffsetDots = 0.0;
    double m_arcStep = 0.0;
    // The blade's turn at each corner, from the offset and the arc step.
    CornerArc m_cornerArc { 0.0, 0.0 };

    // The last four commands, oldest at m_windowStart.
    std::array<OffsetEntry, 4> m_window;
    unsigned m_windowStart = 0;
};
