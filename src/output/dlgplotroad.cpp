// The cut dialog's plot road: from the Plot button through the conversion
// and the model's edits to the back-end writing the job, and the result box.
// Every step between the Plot button and the back-end runs on the dialog's
// own thread, one after another; the window only reads the fields, asks, and
// hands the finished job to the back-end.

#include "document/svgdocument.h"
#include "editing/plotcut.h"
#include "editing/plotstrips.h"
#include "editing/plottext.h"
#include "model/svgconfig.h"
#include "output/abstractplotter.h"
#include "output/dialogprogress.h"
#include "output/dlgplot.h"
#include "output/extloadfile.h"
#include "output/hpgldesign.h"
#include "output/jobbuffer.h"
#include "output/modeljob.h"
#include "output/plotdialects.h"
#include "output/plotdocument.h"
#include "platform/cancellation.h"
#include "platform/freedmemory.h"
#include "platform/userprompt.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <utility>

namespace {

constexpr double kMmPerInch = 25.4;
// Plotter units per millimetre.
constexpr int kUnitsPerMm = 40;
constexpr int kAllStrips = DlgPlot::Run::kAllStrips;

// Frame length and overlap are shown in inches in inch mode and used in millimetres.
double lengthUnitFactor()
{
    return CSVGConfig::unit() == 1 ? kMmPerInch : 1.0;
}

// The rectangle in whole millimetres, each value rounded half away from zero.
QRect wholeMillimetres(const QRectF &rect)
{
    return QRect(int(std::lround(rect.left())), int(std::lround(rect.top())),
                 int(std::lround(rect.width())), int(std::lround(rect.height())));
}

// Why the plot file could not be written: the folder and what the system said.
QString cannotWriteText(const QString &reason)
{
    return QCoreApplication::translate("DlgPlot", "The plot file could not be written to %1: %2")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
}

// A new private file of the system temporary folder, named six characters
// and ".svg", holding what write writes to it (UTF-8 text); the file goes
// when the object does. Null when it cannot be written (write says so by
// false; failure then says why), or when the work was cancelled meanwhile.
std::shared_ptr<QTemporaryFile> writePlotFile(const std::function<bool(QIODevice &)> &write,
                                              QString &failure)
{
    auto file
        = std::make_shared<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("XXXXXX.svg")));
    const bool written = file->open() && write(*file) && file->flush();
    if (Cancellation::requested())
        return nullptr;
    if (!written) {
        // A full disk or a folder that takes no files: the system's words.
        QString reason = file->errorString();
        // Qt reports a write the system cut short without its reason, which
        // only the next write meets: one more byte asks for it.
        if (file->isOpen()) {
            file->unsetError();
            if (file->write("\n", 1) != 1 || !file->flush())
                reason = file->errorString();
        }
        failure = cannotWriteText(reason);
        return nullptr;
    }
    file->close();
    return file;
}

QJsonObject recordOf(const QComboBox *deviceBox, int index)
{
    // An entry whose data is not an object (or no entry) gives an empty record.
    return index < 0 ? QJsonObject() : deviceBox->itemData(index).toJsonObject();
}

// A progress dialog of the cut dialog that deletes itself when closed.
DialogProgress *plottingProgress(QWidget *dialog, const QString &title)
{
    auto *progress = new DialogProgress(dialog);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowTitle(title);
    return progress;
}

} // namespace

void DlgPlot::do_plot()
{
    // One run at a time: a nested run would replace the plotter while it writes.
    if (m_plotRunning)
        return;
    if (!m_document) {
        UserPrompt::current().warning(tr("Warring"), tr("There is nothing to plot here."));
        return;
    }

    m_plotRunning = true;
    m_plotButton->setEnabled(false);
    m_deviceBox->setEnabled(false);
    m_run = std::make_unique<Run>();
    Run &run = *m_run;

    run.index = m_deviceBox->currentIndex();
    run.record = recordOf(m_deviceBox, run.index);
    const double factor = lengthUnitFactor();
    // The controller card cuts its frames itself: its plot text stays whole.
    if (m_segmented->isChecked() && run.record.value(QStringLiteral("type")).toInt() != 6) {
        run.frameLength = m_frameBox->value() * factor;
        run.overlap = m_overlapBox->value() * factor;
        QSettings().setValue(QStringLiteral("serial/frame"), run.frameLength);
        if (m_splitCutting->isChecked()) {
            run.firstStrip = m_startBox->value();
            run.lastStrip = m_endSegmentBox->value();
        }
    }
    run.endMarks = m_endBox->currentIndex() > 1;

    if (m_refused) {
        // The overlap check refused the design as the dialog opened and has said why.
        endRun();
        return;
    }
    runProgress(tr("Loading File Progress"));
    // The design is still being frozen: the run follows its drawing.
    if (!m_freezer)
        startPlotText();
}

void DlgPlot::startPlotText()
{
    Run &run = *m_run;
    // A picture shows already: one under way for changed fields would hold
    // the run up; it follows the run instead. The first picture goes on.
    if (m_previewTicket && m_previewShows) {
        m_previewTicket->cancel();
        m_previewTicket.reset();
        m_previewWanted = true;
    }

    const std::shared_ptr<Drawing> drawing = m_drawing;
    const int section = run.record.value(QStringLiteral("section")).toInt();
    const int stripLength = int(std::trunc(run.frameLength));
    const double overlap = run.overlap;
    const int first = run.firstStrip;
    const int last = run.lastStrip;
    const bool endMarks = run.endMarks;
    // The dialog's cut of the design, for the frames of this run: its plot
    // text goes to the plot file as it is written, and the whole-file road
    // converts its polygons.
    run.step = m_queue->post<PlotText>(
        [drawing, stripLength, overlap, first, last, endMarks,
         section](BackgroundQueue::Control &control) {
            // What the window let go since this thread last settled (the
            // picture a newer one replaced, results it took) goes back
            // before the run takes more.
            returnFreedMemory();
            PlotText result;
            // Refused as the dialog opened: the check has said why.
            if (!drawing->cut)
                return result;
            PlotCut::Frames frames;
            frames.stripLength = stripLength;
            frames.overlap = overlap;
            frames.firstStrip = first;
            frames.lastStrip = last;
            frames.endMarks = endMarks;
            std::unique_ptr<PlotCut::Run> cut = drawing->cut->run(frames);
            if (!cut || control.isCancelled())
                return result; // refused, and the operator told why
            qDebug() << "split by frame success";
            result.file = writePlotFile(
                [&cut](QIODevice &file) { return cut->writePlotText(file); }, result.writeFailure);
            if (!result.file)
                return result;
            if (section != 2) {
                // The polygons are made shape by shape as the encoder comes
                // to them, from the drawing's cut, which the run uses.
                const std::shared_ptr<const PlotCut::Run> run(std::move(cut));
                HpglDesign design { drawing->height, {} };
                design.parts = run->parts();
                design.part = [drawing, run](int k) { return run->part(k); };
                result.design = std::make_shared<HpglDesign>(std::move(design));
            }
            return result;
        },
        [this](PlotText result) { afterQuestion([this, result] { handlePlotText(result); }); });
}

void DlgPlot::afterQuestion(std::function<void()> next)
{
    DialogProgress *progress = m_run ? m_run->progress.data() : nullptr;
    if (!progress || !progress->isAsking()) {
        next();
        return;
    }
    // The step's end waits for the answer: closing the dialog that asks
    // would drop the question the operator was given. Yes cancels the run,
    // and what the step made goes on the dialog's thread.
    auto held = std::make_shared<std::function<void()>>(std::move(next));
    auto answers = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    const auto answered = [answers] {
        for (const QMetaObject::Connection &connection : *answers)
            QObject::disconnect(connection);
    };
    // The step goes on once the click has been handled: its next window
    // replaces this one, which must not go while its button is in use.
    const QPointer<DialogProgress> asking(progress);
    (*answers)[0] = connect(progress, &DialogProgress::goesOn, this, [this, held, answered, asking] {
        answered();
        QMetaObject::invokeMethod(
            this,
            [this, held, asking] {
                // Unless the run ended meanwhile (Abort, or the dialog's end).
                if (m_run && asking && m_run->progress == asking)
                    std::exchange(*held, {})();
                else
                    m_queue->release(std::exchange(*held, {}));
            },
            Qt::QueuedConnection);
    });
    (*answers)[1] = connect(progress, &DialogProgress::do_cancel, this, [this, held, answered] {
        answered();
        m_queue->release(std::exchange(*held, {}));
    });
}

void DlgPlot::handlePlotText(PlotText result)
{
    dropRunProgress();
    if (!result.file) {
        if (!result.writeFailure.isEmpty())
            reportConversionFailure(result.writeFailure);
        endRun();
        return;
    }
    m_run->plotFile = std::move(result.file);
    m_run->design = std::move(result.design);
    buildPlotJob();
}

void DlgPlot::buildPlotJob()
{
    if (!UserPrompt::current().confirm(tr("Warning"),
                                       tr("Cutting will be start, do you want to continue?"),
                                       tr("Continue"), UserPrompt::Answer::Accept)) {
        endRun();
        return;
    }

    Run &run = *m_run;
    run.index = m_deviceBox->currentIndex();
    run.record = recordOf(m_deviceBox, run.index);
    const int section = run.record.value(QStringLiteral("section")).toInt();

    const double factor = lengthUnitFactor();
    const double dash = m_dashBox->value();
    const double gap = m_gapBox->value();
    double overlap = m_overlapBox->value() * factor;
    const bool windowCutting = m_windowCheck->isChecked();
    // The conversion reads the text, not a JSON boolean.
    run.record.insert(QStringLiteral("windowcutting"),
                      windowCutting ? QStringLiteral("true") : QStringLiteral("false"));
    run.record.insert(QStringLiteral("CuttingLength"), dash);
    run.record.insert(QStringLiteral("CuttingGap"), gap);

    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("cutting"));
        settings.setValue(QStringLiteral("segmented"), m_segmented->isChecked());
        settings.setValue(QStringLiteral("overlap"), overlap);
        settings.setValue(QStringLiteral("window_gap"), gap);
        settings.setValue(QStringLiteral("window_dash"), dash);
        settings.setValue(QStringLiteral("end_position"), m_endBox->currentIndex());
    }

    double frameLength = -1.0;
    int firstStrip = 0;
    int lastStrip = kAllStrips;
    if (m_segmented->isChecked()) {
        frameLength = m_frameBox->value() * factor;
        if (m_splitCutting->isChecked()) {
            firstStrip = m_startBox->value();
            lastStrip = m_endSegmentBox->value();
        }
    } else {
        overlap = 0.0;
    }
    if (windowCutting)
        frameLength = CSVGConfig::value(QStringLiteral("CuttingFrame")).toInt();
    run.jobFrameLength = frameLength;
    run.jobOverlap = overlap;
    run.jobFirstStrip = firstStrip;
    run.jobLastStrip = lastStrip;
    run.endMarks = m_endBox->currentIndex() > 1;
    run.endPosition = m_endBox->currentData().toInt();

    // A failed or refused conversion must never leave an earlier run's job to be sent.
    m_job.reset();
    if (section == 2)
        convertStrips();
    else
        convertWholeFile();
}

void DlgPlot::convertWholeFile()
{
    Run &run = *m_run;
    const QString path = run.plotFile->fileName();
    const std::shared_ptr<HpglDesign> design = std::move(run.design);
    const QJsonObject record = run.record;
    const int endPosition = run.endPosition;
    const double rightEdge = m_rightEdge;
    runProgress(tr("Loading File Progress"));
    run.step = m_queue->post<Conversion>(
        [path, design, record, endPosition, rightEdge](BackgroundQueue::Control &control) {
            Conversion result;
            // The outlines of the document the plot file was written from,
            // handed over so that each goes once it is cut: the file is not
            // read again.
            const std::unique_ptr<ExtLoadFile> converter = design
                ? std::make_unique<ExtLoadFile>(path, record, std::exchange(*design, HpglDesign()))
                : std::make_unique<ExtLoadFile>(path, record);
            ExtLoadFile &worker = *converter;
            // The job is written in the model's form as it is made.
            worker.finishForModel(endPosition, rightEdge);
            QObject::connect(&worker, &ExtLoadFile::statusUpdate,
                             [&result](const QString &text, const QColor &color) {
                                 result.lines.append({ text, color });
                                 // The worker says a conversion failed only by a red line.
                                 if (color == QColor(Qt::red))
                                     result.failure = text;
                             });
            QObject::connect(&worker, &ExtLoadFile::jobMade,
                             [&result](const JobPtr &job) { result.job = job; });
            QObject::connect(&worker, &ExtLoadFile::progress, [&control, &worker](int percent) {
                control.progress(percent);
                if (control.isCancelled())
                    worker.cancel();
            });
            worker.process();
            if (!result.failure.isEmpty() || control.isCancelled())
                result.job.reset();
            return result;
        },
        [this](Conversion result) { afterQuestion([this, result] { handleConversion(result); }); },
        [this](int percent) {
            if (m_run && m_run->progress)
                m_run->progress->handle_updateProgress(percent);
        });
}

void DlgPlot::convertStrips()
{
    Run &run = *m_run;
    const QJsonObject record = run.record;
    const std::shared_ptr<Drawing> source = m_drawing;
    const double rightEdge = m_rightEdge;
    const double overlap = run.jobOverlap;
    const int firstStrip = run.jobFirstStrip;
    const int lastStrip = run.jobLastStrip;
    const bool endMarks = run.endMarks;
    const int endPosition = run.endPosition;
    double &frameLength = run.jobFrameLength;
    const double L = frameLength;
    // Known now, used by the back-end: the right edge + 1 when there are no frames.
    if (L < 0)
        frameLength = rightEdge + 1;

    auto *progress = runProgress(tr("Plotting Progress"));
    progress->handle_updateProgress(0);
    run.step = m_queue->post<Conversion>(
        [source, record, rightEdge, L, overlap, firstStrip, lastStrip, endMarks,
         endPosition](BackgroundQueue::Control &control) {
            Conversion result;
            if (!source->cut)
                return result;
            const PlotCut &cut = *source->cut;
            const int id = record.value(QStringLiteral("id")).toInt();
            double length = L;
            // The strips the cut gives for frames shorter than the design;
            // any other frames give the whole run as one strip.
            std::vector<PlotCut::Strip> strips;
            if (length > 0 && length < rightEdge) {
                strips = cut.strips(length, endMarks);
            } else {
                PlotCut::Frames frames;
                frames.stripLength = int(std::trunc(length));
                frames.overlap = overlap;
                frames.firstStrip = firstStrip;
                frames.lastStrip = lastStrip;
                frames.endMarks = endMarks;
                if (const std::unique_ptr<PlotCut::Run> whole = cut.run(frames))
                    strips.push_back({ whole->takePolygons(), whole->contentRect() });
            }
            if (control.isCancelled())
                return result;
            if (length < 0)
                length = rightEdge + 1;
            // The strips are counted from the list itself: end marks beyond the
            // design may add one that the right edge does not foresee.
            const int count = int(strips.size());
            if (count == 0) {
                result.failure = QCoreApplication::translate("DlgPlot", "Partition failed!");
                result.critical = true;
                return result;
            }
            const int first = std::max(firstStrip, 0);
            const int last = std::min(lastStrip, count - 1);

            qDebug() << "begin create plt";
            QElapsedTimer clock;
            clock.start();
            // What the strips' openings need of all of them: the frame length
            // (P), the lowest edge (B) and the last strip's right edge (R).
            struct Written
            {
                int index = 0;
                HpglDesign design;
            };
            std::vector<Written> written;
            ModelJob::StripPlace place;
            place.count = int(std::max<qint64>(0, qint64(last) - first + 1));
            place.frameLengthMm = length;
            place.firstStrip = first;
            for (int i = first; i <= last; ++i) {
                PlotCut::Strip &strip = strips[size_t(i)];
                const QRect rect = wholeMillimetres(strip.content);
                // A strip whose content rounds to nothing is not cut.
                if (rect.width() == 0 && rect.height() == 0)
                    continue;
                written.push_back({ i, HpglDesign { cut.height(), std::move(strip.polygons) } });
                if (i == last)
                    place.lastRightEdge = (rect.left() + rect.width()) * kUnitsPerMm;
                else
                    place.frameUnits = int(std::trunc(length * kUnitsPerMm));
                place.lowestEdge
                    = std::max(place.lowestEdge, (rect.top() + rect.height()) * kUnitsPerMm);
            }
            strips.clear();
            if (qint64(last) - first + 1 < 0) {
                result.failure = QCoreApplication::translate("DlgPlot", "Missing cutting data!");
                result.critical = true;
                return result;
            }

            // The strips one after another into one job, each written in
            // the model's form as it is made and let go once it is.
            const ModelJob model(record, endPosition, rightEdge);
            JobBuffer job(JobBuffer::Keep::OnFileWhenLarge);
            for (size_t k = 0; k < written.size(); ++k) {
                if (control.isCancelled())
                    return result;
                Written &strip = written[k];
                QJsonObject stripRecord = record;
                if (id == 35)
                    stripRecord.insert(QStringLiteral("AbsoluteOffset"), strip.index * length);
                place.position = strip.index - first;
                place.first = k == 0;
                place.last = k + 1 == written.size();
                ExtLoadFile converter(QString(), stripRecord);
                if (!converter.convertStrip(std::exchange(strip.design, HpglDesign()), stripRecord,
                                            model, place, job)) {
                    result.failure = converter.errorText();
                    result.lines.append({ result.failure, QColor(Qt::red) });
                    return result;
                }
                control.progress(int(double(strip.index) / double(count) * 100.0));
            }
            try {
                result.job = job.takeSource();
            } catch (const std::exception &error) {
                // Neither a file nor memory could keep the job.
                result.failure = QString::fromUtf8(error.what());
                result.lines.append({ result.failure, QColor(Qt::red) });
                return result;
            }
            qDebug().noquote() << "create plt time used: " + QString::number(clock.elapsed());
            return result;
        },
        [this](Conversion result) { afterQuestion([this, result] { handleConversion(result); }); },
        [this](int percent) {
            if (m_run && m_run->progress)
                m_run->progress->handle_updateProgress(percent);
        });
}

void DlgPlot::handleConversion(const Conversion &result)
{
    dropRunProgress();
    for (const auto &line : result.lines)
        handle_newConsoleText(line.first, line.second);
    if (result.critical) {
        UserPrompt::current().critical(QString(), result.failure);
        endRun();
        return;
    }
    if (!result.failure.isEmpty()) {
        UserPrompt::current().warning(tr("Warring"), result.failure);
        endRun();
        return;
    }
    handle_plotData(result.job);
    startDevice();
}

void DlgPlot::startDevice()
{
    Run &run = *m_run;
    if (!m_job || m_job->isEmpty()) {
        endRun(); // the conversion's own status line says why
        return;
    }
    const int index = m_deviceBox->currentIndex();
    if (index < 0) {
        UserPrompt::current().warning(tr("Warring"), tr("Please select a device."));
        endRun();
        return;
    }
    QSettings().setValue(QStringLiteral("plot/selected_device"), m_deviceBox->currentText());

    // The plot file stays until the run is over, result box included.
    m_plotter.reset();
    m_plotter = m_plotterFactory(run.record, m_job, m_rightEdge, run.jobFrameLength, run.jobOverlap,
                                 this);
    if (!m_plotter) {
        endRun();
        return;
    }
    m_plotter->setDeviceRecord(run.record);
    connect(m_plotter.get(), &AbstractPlotter::finished, this, &DlgPlot::handle_plotfinished);
    // Connected before the open, so that why a device cannot be opened reaches the operator.
    connect(m_plotter.get(), &AbstractPlotter::statusUpdate, this,
            QOverload<QString, QColor>::of(&DlgPlot::handle_newConsoleText));
    QString openReason;
    const QMetaObject::Connection reason
        = connect(m_plotter.get(), &AbstractPlotter::statusUpdate,
                  [&openReason](const QString &text, const QColor &) { openReason = text; });
    const bool opened = m_plotter->open();
    disconnect(reason);
    if (!opened) {
        // The reason stays next to the generic line, in the label and the box.
        const QString cannot = tr("Can't open device!");
        handle_newConsoleText(openReason.isEmpty() ? cannot
                                                   : cannot + QLatin1Char(' ') + openReason,
                              QColor(Qt::red));
        UserPrompt::current().warning(
            tr("Warring"), openReason.isEmpty() ? cannot : cannot + QLatin1Char('\n') + openReason);
        endRun();
        return;
    }
    emit start_plot();
    endRun();
}

DialogProgress *DlgPlot::runProgress(const QString &title)
{
    dropRunProgress();
    auto *progress = plottingProgress(this, title);
    connect(progress, &DialogProgress::do_cancel, this, &DlgPlot::cancelRun);
    // The run's fields stay as they were until it is over or aborted.
    progress->setWindowModality(Qt::WindowModal);
    m_run->progress = progress;
    progress->show();
    return progress;
}

void DlgPlot::closeRunProgress()
{
    if (m_run && m_run->progress)
        m_run->progress->close();
}

void DlgPlot::dropRunProgress()
{
    if (!m_run || !m_run->progress)
        return;
    // Closed as before, then gone at once: a hidden dialog waiting for the
    // event loop would keep its window's surface beside the next one's.
    const QPointer<DialogProgress> progress = std::exchange(m_run->progress, nullptr);
    progress->close();
    delete progress.data();
}

void DlgPlot::cancelRun()
{
    if (!m_run)
        return;
    if (m_run->step)
        m_run->step->cancel();
    m_job.reset();
    closeRunProgress();
    handle_newConsoleText(tr("The job was cancelled; nothing was sent to the cutter."),
                          QColor(Qt::darkRed));
    // The run ends as after a failed writing: Plot can be pressed again.
    endRun();
    m_plotButton->setEnabled(m_deviceBox->currentIndex() != -1);
}

void DlgPlot::endRun()
{
    closeRunProgress();
    // The step still at work on the dialog's thread ends there unseen.
    if (m_run && m_run->step)
        m_run->step->cancel();
    // Its files and outlines go on the dialog's thread.
    if (m_run)
        m_queue->release(std::move(m_run));
    m_plotRunning = false;
    m_deviceBox->setEnabled(true);
    if (m_previewWanted)
        requestPreview();
    if (m_areaWanted)
        sumArea();
}

void DlgPlot::reportConversionFailure(const QString &reason)
{
    handle_newConsoleText(reason, QColor(Qt::red));
    UserPrompt::current().warning(tr("Warring"), reason);
}

void DlgPlot::handle_plotData(JobPtr job)
{
    m_job = std::move(job);
}

void DlgPlot::on_plot()
{
    if (!m_plotter)
        return;
    auto *progress = plottingProgress(this, tr("Plotting Progress"));
    connect(progress, &DialogProgress::do_cancel, m_plotter.get(), &AbstractPlotter::cancel);
    connect(m_plotter.get(), &AbstractPlotter::progress, progress,
            &DialogProgress::handle_updateProgress);
    connect(m_plotter.get(), &AbstractPlotter::delivered, progress,
            &DialogProgress::handle_transferProgress);
    connect(m_plotter.get(), &AbstractPlotter::waitingForDevice, progress,
            &DialogProgress::handle_waitingForDevice);
    connect(this, &DlgPlot::finish_plot, progress, &QWidget::close);
    m_writingProgress = progress;
    qDebug() << "start cutting";
    progress->show();
    // Writes chunk by chunk with events in between; finished() and with it
    // the result box come before it returns.
    m_plotter->process();
    qDebug() << "cutting success";
}

void DlgPlot::handle_plotfinished(int iRet)
{
    // The job has ended: the port is let go now, not when the next run or the
    // dialog's end deletes the back-end (a cutter that hangs up meanwhile
    // would leave it watched, or another program locked out).
    if (m_plotter)
        m_plotter->releaseAfterJob();
    if (iRet != AbstractPlotter::ResultDone) {
        QString text = tr("Data Transmission Failed");
        // What went out is cut: the operator needs it before sending the job again.
        if (m_plotter)
            text += QLatin1Char('\n')
                + tr("The cutter took %1 of %2 bytes of the job.")
                      .arg(m_plotter->bytesTaken())
                      .arg(m_plotter->jobSize());
        UserPrompt::current().warning(tr("Warning"), text);
    } else {
        UserPrompt::current().countdown(tr("Data Transmission Completed"),
                                        CSVGConfig::value(QStringLiteral("CutInterval")).toInt());
    }
    m_plotButton->setEnabled(true);
    emit finish_plot();
}

void DlgPlot::done(int result)
{
    if (!m_plotRunning) {
        QDialog::done(result);
        return;
    }
    // The job must never run on without its dialog: the progress dialog of
    // the step under way (writing, or the conversion before it) asks instead.
    DialogProgress *progress
        = m_writingProgress ? m_writingProgress.data() : (m_run ? m_run->progress.data() : nullptr);
    if (progress) {
        progress->raise();
        progress->activateWindow();
        progress->askToAbort();
    }
}
