/*
 * Turns an SVG file, or outlines already at hand, into an HPGL job and announces the outcome by
 * signals. optionList() merges the settings with a cutter record into command-line style options,
 * and withOptions() feeds them to a fresh encoder and turns exceptions into m_errorText. Both
 * convert() and convertStrip() run through it, so they share the error text, the progress signal
 * and the cancel flag. process() wraps convert() for a worker thread. finishForModel() has to come
 * before the conversion, because convert() picks the encoding by whether m_model is set.
 */
#include "output/extloadfile.h"

#include "model/svgconfig.h"
#include "output/hpgloutput.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QJsonValue>
#include <QMetaMethod>

#include <climits>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// printf's "%g": six significant digits, no trailing zeros, C locale.
QString gText(double value)
{
    return QString::number(value, 'g', 6);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

double settingDouble(const char *key)
{
    return CSVGConfig::value(QLatin1String(key)).toDouble();
}

bool settingBool(const char *key)
{
    return CSVGConfig::value(QLatin1String(key)).toBool();
}

// A record number overrides the setting, a number written as text too (read
// in the C locale; text that is no number reads 0). Other types leave it.
double numberOverride(const QJsonObject &record, const char *key, double setting)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isDouble())
        return value.toDouble();
    // "0.25" gives 0.25, while "0,25" gives 0 and not the setting.
    if (value.isString())
        return value.toString().toDouble();
    return setting;
}

// The dash length as a whole number of millimetres; anything else is 0.
QString wholeNumberText(const QJsonValue &value)
{
    if (!value.isDouble())
        return QStringLiteral("0");
    const double number = value.toDouble();
    // 12.0 gives "12"; 12.5, an infinity or 3000000000 gives "0". The range test comes before the
    // cast, since casting a double that does not fit the integer type is undefined.
    if (!std::isfinite(number) || number != std::trunc(number) || number < INT_MIN
        || number > INT_MAX)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(number));
}

QString option(const char *name, const QString &value)
{
    // Name and value form one argument, so a negative value such as -5 is not taken for an option
    // of its own.
    return QLatin1String("--") + QLatin1String(name) + QLatin1Char('=') + value;
}

} // namespace

// Without a parent, because a QObject that has one cannot be moved to another thread.
ExtLoadFile::ExtLoadFile(const QString &filePath, const QJsonObject &deviceRecord)
    : QObject(nullptr)
    , m_filePath(filePath)
    , m_deviceRecord(deviceRecord)
{
}

ExtLoadFile::ExtLoadFile(const QString &filePath, const QJsonObject &deviceRecord,
                         HpglDesign design)
    : QObject(nullptr)
    , m_filePath(filePath)
    , m_deviceRecord(deviceRecord)
    , m_design(std::move(design))
{
}

QStringList ExtLoadFile::optionList(const QString &path, const QJsonObject &record)
{
    const double overcut = numberOverride(record, "overcut", settingDouble("PlotOvercut"));
    // The presence of the key decides here, not its type: a record holding the number 1 gives
    // false and the setting is not consulted.
    const bool precut = record.contains(QLatin1String("isprecut"))
        ? record.value(QLatin1String("isprecut")).toBool(false)
        : settingBool("PlotPrecut");
    const double toolOffset = numberOverride(record, "offsetcorrect", settingDouble("toolOffset"));
    const double flat = numberOverride(record, "curveflat", settingDouble("PlotFlat"));

    // Only text is passed on; a missing key or another type leaves the option with an empty value.
    const QJsonValue windowCutting = record.value(QLatin1String("windowcutting"));
    return QStringList {
        option("resolutionX", gText(settingDouble("PlotResolutionX"))),
        option("resolutionY", gText(settingDouble("PlotResolutionY"))),
        option("orientation",
               QString::number(CSVGConfig::value(QStringLiteral("PlotRotation")).toInt())),
        option("mirrorX", boolText(settingBool("PlotMirrorX"))),
        option("mirrorY", boolText(settingBool("PlotMirrorY"))),
        option("overcut", gText(overcut)),
        option("precut", boolText(precut)),
        option("toolOffset", gText(toolOffset)),
        option("flat", gText(flat)),
        option("autoAlign", boolText(settingBool("PlotAutoAlign"))),
        path,
        QStringLiteral("--force=0"),
        QStringLiteral("--speed=0"),
        option("windowcutting", windowCutting.isString() ? windowCutting.toString() : QString()),
        option("CuttingLength", wholeNumberText(record.value(QLatin1String("CuttingLength")))),
        option("CuttingGap", gText(record.value(QLatin1String("CuttingGap")).toDouble(0.0))),
        // A strip's place on the film, to the hundredth of a millimetre
        // however far along: "%g" would round 1240672.5 to 1240670.
        option("AbsoluteOffset",
               CSVGConfig::lengthNumberText(
                   record.value(QLatin1String("AbsoluteOffset")).toDouble(0.0))),
    };
}

QString ExtLoadFile::convertToHpgl(const QString &path, const QJsonObject &deviceRecord)
{
    const JobPtr job = convert(path, deviceRecord);
    return job ? QString::fromUtf8(job->readAll()) : QString();
}

// Keeps the record given to the constructor, not one passed to convertToHpgl(). A second call
// replaces the first model.
void ExtLoadFile::finishForModel(int endPosition, double rightEdgeMm)
{
    m_model.emplace(m_deviceRecord, endPosition, rightEdgeMm);
}

template<class Encode>
bool ExtLoadFile::withOptions(const QString &path, const QJsonObject &deviceRecord, Encode encode)
{
    // Success is read from this text at the end, so a reason left from an earlier strip would make
    // this run fail.
    m_errorText.clear();
    try {
        QCommandLineParser parser;
        HpglOutput output;
        // Returning false asks the encoder to stop. The flag is atomic because cancel() may be
        // called from another thread while this runs.
        output.setProgressHandler([this](int percent) {
            emit progress(percent);
            return !m_cancelled.load();
        });
        // Inside the try, so that a throw while parsing the options is reported like one while
        // encoding.
        output.parseOptions(parser, optionList(path, deviceRecord));
        encode(output);
    } catch (const std::exception &error) {
        m_errorText = QString::fromUtf8(error.what());
    } catch (...) {
        m_errorText = tr("The conversion failed.");
    }
    if (m_errorText.isEmpty())
        return true;
    qDebug() << "HPGL conversion failed:" << m_errorText;
    return false;
}

JobPtr ExtLoadFile::convert(const QString &path, const QJsonObject &deviceRecord)
{
    JobPtr job;
    const bool converted = withOptions(path, deviceRecord, [&](HpglOutput &output) {
        // The design stands for the stored file only; another path is read from disk.
        if (m_design && path == m_filePath) {
            // Handed over, so that each outline goes once it is cut.
            HpglDesign design = std::move(*m_design);
            // A moved-from optional still counts as filled. Without the reset, a second conversion
            // of the same path would encode an emptied design instead of reading the file.
            m_design.reset();
            if (m_model) {
                JobBuffer buffer(JobBuffer::Keep::OnFileWhenLarge);
                output.encodeDesignForModel(std::move(design), *m_model, buffer);
                job = buffer.takeSource();
            } else {
                job = JobSource::ofBytes(output.encodeDesignToHpgl(std::move(design)));
            }
        } else {
            // The plain road: the job is encoded whole in memory, and the model finishes the bytes
            // before they are wrapped as a job.
            QByteArray bytes = output.encodeSvgToHpgl(path);
            if (m_model)
                m_model->finishPlain(bytes);
            job = JobSource::ofBytes(bytes);
        }
    });
    // Leaves before the signals, so receivers never get a job from a failed run.
    if (!converted)
        return nullptr;
    emit jobMade(job);
    // Read back whole only for a receiver that wants it so.
    if (isSignalConnected(QMetaMethod::fromSignal(&ExtLoadFile::hpglData)))
        emit hpglData(job->readAll());
    return job;
}

// Leaves m_design and m_model alone and emits no job signal: the caller supplies the model and
// collects the strips in job. Capturing by reference is sound because encode runs before
// withOptions() returns.
bool ExtLoadFile::convertStrip(HpglDesign design, const QJsonObject &stripRecord,
                               const ModelJob &model, const ModelJob::StripPlace &place,
                               JobBuffer &job)
{
    return withOptions(m_filePath, stripRecord, [&](HpglOutput &output) {
        output.encodeStripForModel(std::move(design), model, place, job);
    });
}

void ExtLoadFile::process()
{
    // A throw out of a slot on the worker thread would end the program, and
    // the thread and the progress dialog wait for finished().
    try {
        convertStoredFile();
    } catch (...) {
        qDebug() << "HPGL conversion: unexpected failure";
    }
    // Placed after the try, so early returns and caught exceptions reach it too.
    emit finished();
}

void ExtLoadFile::convertStoredFile()
{
    // Only logged: the receiver gets finished() without a status line.
    if (m_filePath.isEmpty()) {
        qDebug() << "File path is empty.";
        return;
    }
    if (!m_filePath.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        qDebug() << "File type not recognized D:";
        emit statusUpdate(tr("File type not recognized."), QColor(Qt::darkRed));
        return;
    }

    // The job goes out by hpglData(); only whether there is one matters here.
    const JobPtr job = convert(m_filePath, m_deviceRecord);
    // The error is tested first because a failed conversion also returns a null job, which would
    // otherwise be reported as an empty buffer.
    if (!m_errorText.isEmpty()) {
        emit statusUpdate(m_errorText, QColor(Qt::red));
    } else if (job && !job->isEmpty()) {
        emit statusUpdate(tr("Finished parsing file."), QColor(Qt::black));
    } else {
        qDebug() << "Input text buffer is empty.";
        emit statusUpdate(tr("Input buffer empty."), QColor(Qt::darkRed));
    }
}
