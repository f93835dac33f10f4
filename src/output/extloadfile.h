#pragma once

#include "output/hpgldesign.h"
#include "output/jobsource.h"
#include "output/modeljob.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// Converts one SVG file of the plot road into an HPGL job, with the cutting
// options taken from the settings and the chosen cutter model's record.
//
// Whole-file road: moved to a QThread whose started() runs process(); the
// job arrives by jobMade() (and, for a receiver that wants it in one array,
// hpglData()) and the end by finished(). Segment road: made on
// the stack and convertToHpgl() called directly, once per strip file.
//
// A conversion never lets an exception out: a failed encoding sends no
// hpglData(), leaves its reason in errorText() and, on the worker road, shows
// it as a red status line before finished().
class ExtLoadFile : public QObject
{
    Q_OBJECT

public:
    ExtLoadFile(const QString &filePath, const QJsonObject &deviceRecord);
    // Whole-file road with the design at hand: process() converts design,
    // the outlines of the document the file at filePath was written from,
    // and does not read that file again.
    ExtLoadFile(const QString &filePath, const QJsonObject &deviceRecord, HpglDesign design);

    // The job of the SVG file at path, read as UTF-8 text; hpglData() is
    // emitted with its bytes first. Empty when the conversion failed, with
    // the reason in errorText(). Converting writes HpglOptions::current(),
    // so one conversion runs at a time.
    QString convertToHpgl(const QString &path, const QJsonObject &deviceRecord);

    // The job of process() finished for the model: written in the model's
    // form as it is made, with the end position and the record's codes
    // (what finishJobForDevice() gives the plain job). A large job of the
    // model is kept on file, to be read back as it is sent.
    void finishForModel(int endPosition, double rightEdgeMm);

    // One strip of the segment road: design converted with the options of
    // the strip's record and written in the model's form after what job
    // holds (ModelJob::strip). False when the conversion failed, with the
    // reason in errorText(); job then holds part of the strip.
    bool convertStrip(HpglDesign design, const QJsonObject &stripRecord, const ModelJob &model,
                      const ModelJob::StripPlace &place, JobBuffer &job);

    // Stops the running conversion between two shapes (from any thread); it
    // then fails with "The conversion was cancelled." and sends no job. The
    // worker stays cancelled: later strips of the same job fail as well.
    void cancel() { m_cancelled = true; }

    // Why the last convertToHpgl() failed; empty after a success.
    QString errorText() const { return m_errorText; }

    // The encoder option list for the file: resolution, orientation, mirrors,
    // overcut, precut, knife offset, flatness and alignment from the settings
    // (overcut, precut, knife offset and flatness overridden by the record),
    // the path, fixed force and speed of 0, then window cutting, dash and gap
    // lengths and the x shift from the record.
    static QStringList optionList(const QString &path, const QJsonObject &deviceRecord);

signals:
    // The share of the conversion done, 0 to 100, between shapes.
    void progress(int percent);
    void newPolygon(QPolygonF poly);
    void finished();
    void statusUpdate(QString text, QColor textColor);
    // The job in one array; read back whole only when something listens.
    void hpglData(QByteArray data);
    // The job, to be read a piece at a time.
    void jobMade(JobPtr job);

public slots:
    // Converts the stored file when its name ends in ".svg" (any case) and
    // reports the outcome as a status line; always ends with finished().
    void process();

private:
    void convertStoredFile();
    // The job; null on failure, with the reason in m_errorText.
    JobPtr convert(const QString &path, const QJsonObject &deviceRecord);
    // Runs encode with the options of the path and record parsed into
    // HpglOptions::current(); false on failure, with the reason in
    // m_errorText.
    template<class Encode>
    bool withOptions(const QString &path, const QJsonObject &deviceRecord, Encode encode);

    const QString m_filePath;
    const QJsonObject m_deviceRecord;
    QString m_errorText;
    // Handed over to the encoder by the first conversion.
    std::optional<HpglDesign> m_design;
    std::optional<ModelJob> m_model;
    std::atomic<bool> m_cancelled { false };
};
