#pragma once

#include "output/hpgldesign.h"
#include "output/hpglencoder.h"
#include "output/modeljob.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QCommandLineParser;

// Reads the cutting options into HpglOptions::current() and turns designs
// into whole HPGL jobs. Made on the stack for one conversion.
class HpglOutput : public QObject
{
    Q_OBJECT

public:
    explicit HpglOutput(QObject *parent = nullptr);

    // Declares the eighteen options on parser and reads arguments into the
    // process-wide record, rewriting every field. Elements "--name=value" set
    // an option (the last one wins, the first element counts too); other
    // elements are ignored, undeclared options included.
    void parseOptions(QCommandLineParser &parser, const QStringList &arguments);

    // Encodes design with the process-wide options and frames the body into
    // a whole job ("IN", force, speed, body, ";SP0;PU0,0;IN; "). Every
    // std::runtime_error of the encoder leaves as std::runtime_error "No path
    // found. Please convert the object to a path."; other exceptions (the
    // encoder's std::invalid_argument) pass unchanged. A design handed over
    // (moved) lets the encoder free each outline once it is cut.
    QByteArray encodeDesignToHpgl(HpglDesign design);
    // The same for the SVG file at path; the file is loaded inside the same
    // guard, so a file that cannot be read fails as "No path found...".
    QByteArray encodeSvgToHpgl(const QString &path);

    // The whole job of the model, written in its form as it is made: what
    // encodeDesignToHpgl() and finishJobForDevice() give, with the same
    // failures.
    QByteArray encodeDesignForModel(HpglDesign design, const ModelJob &model);
    // The same written into job (which may keep it on file), after what it holds.
    void encodeDesignForModel(HpglDesign design, const ModelJob &model, JobBuffer &job);
    // One strip of the model's segmented job written after what job holds
    // (the strip patched and the job wrapped and finished as the segment
    // road does), with the same failures; job keeps what came before.
    // Throws std::logic_error when the options are not those the model's
    // form is made from (ModelJob::spellsAsMade).
    void encodeStripForModel(HpglDesign design, const ModelJob &model,
                             const ModelJob::StripPlace &place, JobBuffer &job);

    // Passed to the encoder of each conversion; ConversionCancelled leaves
    // the encode functions unchanged when it stops one.
    void setProgressHandler(ConversionProgress handler) { m_progress = std::move(handler); }

private:
    template<class Source> QByteArray encodeToHpgl(Source source);

    ConversionProgress m_progress;
};
