/*
 * Turns command-line elements into the shared options record and wraps encoded designs into
 * finished jobs. parseOptions() has to run before an encode function for its values to count,
 * since each encode reads the record afresh. Plain jobs are collected in one byte array by
 * encodeToHpgl(); model jobs are written head, body and tail straight into a JobBuffer, unless the
 * options force the plain road. On both roads the encoder's runtime errors are replaced by one
 * message.
 */
#include "output/hpgloutput.h"

#include "output/hpglencoder.h"
#include "output/hpgloptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDebug>

#include <stdexcept>
#include <utility>

namespace {

struct OptionDeclaration
{
    const char *shortName;
    const char *longName;
    const char *description;
    const char *defaultText;
};

// The default texts pass through the same reader as given values, so each must parse as its
// field's type. After a parse without --CuttingLength or --CuttingGap the record therefore holds
// 20 and 0.2, no longer the lengths from the settings store.
const OptionDeclaration kOptions[] = {
    { "rX", "resolutionX", "Resolution X (dpi)", "1016.0" },
    { "rY", "resolutionY", "Resolution Y (dpi)", "1016.0" },
    { "p", "pen", "Pen number", "1" },
    { "f", "force", "Pen force (g)", "24" },
    { "s", "speed", "Pen speed (cm/s)", "20" },
    { "o", "orientation", "Rotation (Clockwise)", "90" },
    { "mX", "mirrorX", "Mirror X axis", "false" },
    { "mY", "mirrorY", "Mirror Y axis", "false" },
    { "c", "center", "Center zero point", "false" },
    { "oC", "overcut", "Overcut (mm)", "1.0" },
    { "pC", "precut", "Use precut", "true" },
    { "fL", "flat", "Curve flatness", "1.2" },
    { "aA", "autoAlign", "Auto align", "true" },
    { "tO", "toolOffset", "Tool (Knife) offset correction (mm)", "0.25" },
    { "wC", "windowcutting", "windowcutting", "false" },
    { "sL", "CuttingLength", "Solid Line Length", "20" },
    { "gL", "CuttingGap", "Gap Length", "0.2" },
    { "aO", "AbsoluteOffset", "Absolute Offset", "0.0" },
};

class OptionReader
{
public:
    explicit OptionReader(const QCommandLineParser &parser)
        : m_parser(parser)
    {
    }

    // Text that is not a number gives 0 here and in toInt(), not the declared default:
    // "--force=abc" sets force to 0, which drops FS from the job. toInt() also gives 0 for "24.5".
    double toDouble(const char *name) const { return text(name).toDouble(); }
    int toInt(const char *name) const { return text(name).toInt(nullptr, 10); }
    // Exact match: "True", "1" and an empty value all read as false.
    bool toBool(const char *name) const { return text(name) == QLatin1String("true"); }

private:
    QString text(const char *name) const { return m_parser.value(QLatin1String(name)); }

    const QCommandLineParser &m_parser;
};

} // namespace

HpglOutput::HpglOutput(QObject *parent)
    : QObject(parent)
{
}

void HpglOutput::parseOptions(QCommandLineParser &parser, const QStringList &arguments)
{
    for (const OptionDeclaration &d : kOptions) {
        // The long name also serves as the value name; a non-empty one makes the option take a
        // value, so the switches need "=true" or "=false" too.
        parser.addOption(QCommandLineOption(
            { QLatin1String(d.shortName), QLatin1String(d.longName) }, QLatin1String(d.description),
            QLatin1String(d.longName), QLatin1String(d.defaultText)));
    }

    // The parser takes the first element for the program's name, but here
    // every element is an option or a plain argument.
    QStringList commandLine = arguments;
    commandLine.prepend(QStringLiteral("hpgl"));
    // parse(), not process(): an undeclared option must not end the program.
    if (!parser.parse(commandLine))
        qDebug() << "HPGL options:" << parser.errorText();

    // Reached after a failed parse as well; options the parser did not find then yield their
    // declared defaults.
    const OptionReader read(parser);
    HpglOptions &o = HpglOptions::current();
    o.resolutionX = read.toDouble("resolutionX");
    o.resolutionY = read.toDouble("resolutionY");
    o.pen = read.toInt("pen");
    o.force = read.toInt("force");
    o.speed = read.toInt("speed");
    o.orientation = read.toInt("orientation");
    o.mirrorX = read.toBool("mirrorX");
    o.mirrorY = read.toBool("mirrorY");
    o.center = read.toBool("center");
    o.overcut = read.toDouble("overcut");
    o.precut = read.toBool("precut");
    o.flat = read.toDouble("flat");
    o.autoAlign = read.toBool("autoAlign");
    o.toolOffset = read.toDouble("toolOffset");
    o.windowcutting = read.toBool("windowcutting");
    o.CuttingLength = read.toInt("CuttingLength");
    o.CuttingGap = read.toDouble("CuttingGap");
    o.AbsoluteOffset = read.toDouble("AbsoluteOffset");
}

// Defined in this source file because its only callers are here, with HpglDesign and with QString
// as Source.
template<class Source> QByteArray HpglOutput::encodeToHpgl(Source source)
{
    const HpglOptions &options = HpglOptions::current();
    // Each later part brings its own leading semicolon, so leaving one out keeps the list well
    // formed: the defaults give "IN;FS24;VS20", force 0 gives "IN;VS20".
    QByteArray head("IN");
    if (options.force > 0)
        head += ";FS" + QByteArray::number(options.force);
    if (options.speed > 0)
        head += ";VS" + QByteArray::number(options.speed);

    QByteArray job;
    try {
        HpglEncoder encoder(options, std::move(source));
        encoder.setProgressHandler(m_progress);
        job = encoder.encode(head, QByteArrayLiteral(";SP0;PU0,0;IN; "));
    } catch (const std::runtime_error &) {
        throw std::runtime_error("No path found. Please convert the object to a path.");
    }
    return job;
}

QByteArray HpglOutput::encodeDesignToHpgl(HpglDesign design)
{
    return encodeToHpgl(std::move(design));
}

QByteArray HpglOutput::encodeDesignForModel(HpglDesign design, const ModelJob &model)
{
    // A default JobBuffer keeps the job in memory, which suits take(), as that returns one array
    // anyway.
    JobBuffer job;
    encodeDesignForModel(std::move(design), model, job);
    return job.take();
}

void HpglOutput::encodeDesignForModel(HpglDesign design, const ModelJob &model, JobBuffer &job)
{
    const HpglOptions &options = HpglOptions::current();
    if (!ModelJob::spellsAsMade(options)) {
        // Options no cut of the dialog uses: the plain job, finished after.
        QByteArray plain = encodeToHpgl(std::move(design));
        // On this road the whole job stands in memory before it is copied, even when job keeps
        // large content on file.
        model.finishPlain(plain);
        job.append(plain.constData(), plain.size());
        return;
    }
    const ModelJob::Frame frame = model.whole();
    try {
        HpglEncoder encoder(options, std::move(design));
        encoder.setProgressHandler(m_progress);
        encoder.setSpelling(model.spelling(), frame.bareOpening);
        // The head goes in before encoding starts and is not taken back if the encoder throws, so
        // after a failure job holds more than it did before the call.
        job.append(frame.head);
        encoder.encodeInto(job);
        job.append(frame.tail);
    } catch (const std::runtime_error &) {
        throw std::runtime_error("No path found. Please convert the object to a path.");
    }
}

void HpglOutput::encodeStripForModel(HpglDesign design, const ModelJob &model,
                                     const ModelJob::StripPlace &place, JobBuffer &job)
{
    const HpglOptions &options = HpglOptions::current();
    // Unlike the whole-job road there is no plain fallback. The check comes before the first
    // append, so job is untouched when it throws, and it stands outside the try block.
    if (!ModelJob::spellsAsMade(options))
        throw std::logic_error("The strip's options are not those of the cut.");
    const ModelJob::Frame frame = model.strip(place);
    try {
        HpglEncoder encoder(options, std::move(design));
        encoder.setProgressHandler(m_progress);
        encoder.setSpelling(model.spelling(), frame.bareOpening);
        job.append(frame.head);
        encoder.encodeInto(job);
        job.append(frame.tail);
    } catch (const std::runtime_error &) {
        throw std::runtime_error("No path found. Please convert the object to a path.");
    }
}

QByteArray HpglOutput::encodeSvgToHpgl(const QString &path)
{
    return encodeToHpgl(path);
}
