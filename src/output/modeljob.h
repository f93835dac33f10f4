#pragma once

#include "output/hpglencoder.h"

#include <QByteArray>
#include <QJsonObject>

struct HpglOptions;

// What a cutter model's job is made of around the encoder's commands, so
// that the encoder writes the job in the model's form as it makes it: the
// spelling of its commands and, for the whole design or each strip, what
// comes before the first command and after the last. The bytes are those the
// plot road's edits give the encoder's plain job (finishJobForDevice, and for
// strips patchSegmentForDevice and wrapSegmentedJob before it), without a
// pass over the whole job.
class ModelJob
{
public:
    // The model's record ("id", "start_code", "end_code"), the end position
    // and the design's right edge; plotEnd is the setting "PlotEnd".
    ModelJob(const QJsonObject &record, int endPosition, double rightEdgeMm, double plotEnd);
    // The same with "PlotEnd" read from the settings.
    ModelJob(const QJsonObject &record, int endPosition, double rightEdgeMm);

    // Whether an encoder with these options writes its plain job in the
    // shape the model's form is made from: "IN;PU;SP1;" first (pen 1, no
    // force, no speed), as the conversion's option list gives. Other options
    // are finished after encoding (finishJobForDevice).
    static bool spellsAsMade(const HpglOptions &options);

    JobSpelling spelling() const { return m_spelling; }

    // Finishes a plain job as the plot road's edits do (finishJobForDevice):
    // for options the model's form is not made from.
    void finishPlain(QByteArray &job) const;

    // Before and after one design's commands, and whether its first command
    // is written bare (HpglEncoder::setSpelling).
    struct Frame
    {
        QByteArray head;
        bool bareOpening = false;
        QByteArray tail;
    };

    // The whole design in one job: the encoder's opening and closing, the
    // end position, and the record's start and end codes.
    Frame whole() const;

    // One strip of the segment road, position j of count (counted as
    // patchSegmentForDevice counts them, strips without content included),
    // with the frame length P, the lowest edge B and the last right edge R
    // in plotter units and the frame length L in millimetres. first and last
    // say whether this is the first and the last strip written into the
    // job; what comes before the first and after the last of the job (the
    // model's wrapper and the codes) is part of their frames.
    struct StripPlace
    {
        int position = 0;
        int count = 1;
        int frameUnits = 0;
        int lowestEdge = 0;
        int lastRightEdge = 0;
        double frameLengthMm = 0.0;
        int firstStrip = 0;
        bool first = true;
        bool last = true;
    };
    Frame strip(const StripPlace &place) const;

private:
    // The encoder's closing as the end position leaves it, spelled, as the
    // last of the job.
    QByteArray endOfJob() const;
    // An opening or a closing of the plain job in the model's spelling.
    QByteArray spelled(const QByteArray &plain) const;

    const QJsonObject m_record;
    const int m_id;
    const QByteArray m_startCode;
    const QByteArray m_endCode;
    const int m_endPosition;
    const double m_rightEdgeMm;
    const double m_plotEnd;
    JobSpelling m_spelling = JobSpelling::Plain;
};
