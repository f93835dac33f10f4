// The cut dialog's plot road: from the Plot button through the conversion
// and the model's edits to the back-end writing the job, and the result box.

#include "document/svgdocument.h"
#include "editing/plottext.h"
#include "model/svgconfig.h"
#include "output/abstractplotter.h"
#include "output/consumptionarea.h"
#include "output/dialogprogress.h"
#include "output/dlgplot.h"
#include "output/extloadfile.h"
#include "output/plotdialects.h"
#include "platform/userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;
// Plotter units per millimetre.
constexpr int kUnitsPerMm = 40;
// The last strip when no range is chosen: every strip there is.
constexpr int kAllStrips = INT_MAX - 1;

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

// The UTF-8 text in a new private file of the system temporary folder,
// named six characters and ".svg"; the file goes when the object does. Null
// when it cannot be written.
std::unique_ptr<QTemporaryFile> writePlotFile(const QByteArray &bytes)
{
    auto file
        = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("XXXXXX.svg")));
    if (!file->open())
        return nullptr;
    if (file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    file->close();
    return file;
}

QJsonObject recordOf(const QComboBox *deviceBox, int index)
{
    // An entry whose data is not an object (or no entry) gives an empty record.
    return index < 0 ? QJsonObject() : deviceBox->itemData(index).toJsonObject();
}

// A "Plotting Progress" dialog of the cut dialog that deletes itself when closed.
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
    if (!m_plotDocument) {
        UserPrompt::current().warning(tr("Warring"), tr("There is nothing to plot here."));
        return;
    }

    m_plotRunning = true;
    m_plotButton->setEnabled(false);
    m_deviceBox->setEnabled(false);
    struct RunEnd
    {
        DlgPlot *dialog;
        ~RunEnd()
        {
            dialog->m_plotRunning = false;
            dialog->m_deviceBox->setEnabled(true);
        }
    } runEnd { this };

    const QJsonObject record = recordOf(m_deviceBox, m_deviceBox->currentIndex());
    const double factor = lengthUnitFactor();
    double frameLength = -1.0;
    double overlap = 0.0;
    int firstStrip = 0;
    int lastStrip = kAllStrips;
    // The controller card cuts its frames itself: its plot text stays whole.
    if (m_segmented->isChecked() && record.value(QStringLiteral("type")).toInt() != 6) {
        frameLength = m_frameBox->value() * factor;
        overlap = m_overlapBox->value() * factor;
        QSettings().setValue(QStringLiteral("serial/frame"), frameLength);
        if (m_splitCutting->isChecked()) {
            firstStrip = m_startBox->value();
            lastStrip = m_endSegmentBox->value();
        }
    }
    const bool endMarks = m_endBox->currentIndex() > 1;

    waitForAreaSum();
    std::unique_ptr<QTemporaryFile> plotFile;
    {
        // The text goes as soon as it is in the file: the conversion reads
        // the file, and a long design's text is as large as its job.
        const QByteArray text = plotTextUtf8(*m_plotDocument, int(std::trunc(frameLength)), overlap,
                                             firstStrip, lastStrip, endMarks);
        if (text.isEmpty())
            return; // the overlap check refused the cut and has said why
        qDebug() << "split by frame success";
        plotFile = writePlotFile(text);
    }
    if (!plotFile) {
        reportConversionFailure(tr("The plot file could not be written."));
        return;
    }
    buildPlotJob(plotFile->fileName());
}

void DlgPlot::buildPlotJob(const QString &plotFile)
{
    if (!UserPrompt::current().confirm(
            tr("Warning"), tr("Cutting will be start, do you want to continue?"), tr("Continue")))
        return;

    const int index = m_deviceBox->currentIndex();
    QJsonObject record = recordOf(m_deviceBox, index);
    const int section = record.value(QStringLiteral("section")).toInt();

    const double factor = lengthUnitFactor();
    const double dash = m_dashBox->value();
    const double gap = m_gapBox->value();
    double overlap = m_overlapBox->value() * factor;
    const bool windowCutting = m_windowCheck->isChecked();
    // The conversion reads the text, not a JSON boolean.
    record.insert(QStringLiteral("windowcutting"),
                  windowCutting ? QStringLiteral("true") : QStringLiteral("false"));
    record.insert(QStringLiteral("CuttingLength"), dash);
    record.insert(QStringLiteral("CuttingGap"), gap);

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
    const bool endMarks = m_endBox->currentIndex() > 1;

    // A failed or refused conversion must never leave an earlier run's job to be sent.
    m_job.clear();
    if (section == 2) {
        if (!convertStrips(record, frameLength, overlap, firstStrip, lastStrip, endMarks))
            return;
    } else if (!convertWholeFile(plotFile, record)) {
        return;
    }

    if (m_job.isEmpty())
        return; // the conversion's own status line says why
    if (index < 0) {
        UserPrompt::current().warning(tr("Warring"), tr("Please select a device."));
        return;
    }
    QSettings().setValue(QStringLiteral("plot/selected_device"), m_deviceBox->currentText());

    finishJobForDevice(m_job, record, m_endBox->currentData().toInt(), m_rightEdge);

    m_plotter.reset();
    m_plotter = m_plotterFactory(record, m_job, m_rightEdge, frameLength, overlap, this);
    if (!m_plotter)
        return;
    m_plotter->setDeviceRecord(record);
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
        return;
    }
    emit start_plot();
}

bool DlgPlot::convertWholeFile(const QString &plotFile, const QJsonObject &record)
{
    m_conversionError.clear();
    auto *progress = plottingProgress(this, tr("Loading File Progress"));

    QThread thread;
    auto *worker = new ExtLoadFile(plotFile, record);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &ExtLoadFile::process);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &ExtLoadFile::finished, &thread, &QThread::quit);
    connect(worker, &ExtLoadFile::finished, worker, &QObject::deleteLater);
    connect(worker, &ExtLoadFile::statusUpdate, this,
            QOverload<QString, QColor>::of(&DlgPlot::handle_newConsoleText));
    // The worker says a conversion failed only by a red status line.
    connect(worker, &ExtLoadFile::statusUpdate, this, [this](const QString &text, const QColor &c) {
        if (c == QColor(Qt::red))
            m_conversionError = text;
    });
    connect(worker, &ExtLoadFile::hpglData, this, &DlgPlot::handle_plotData);
    connect(worker, &ExtLoadFile::finished, progress, &QWidget::close);
    connect(worker, &ExtLoadFile::progress, progress, &DialogProgress::handle_updateProgress);

    thread.start();
    progress->exec();
    // Closed early by the operator: the conversion still ends before the road goes on.
    thread.wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    if (!m_conversionError.isEmpty()) {
        UserPrompt::current().warning(tr("Warring"), m_conversionError);
        return false;
    }
    return true;
}

bool DlgPlot::convertStrips(const QJsonObject &record, double &frameLength, double overlap,
                            int firstStrip, int lastStrip, bool endMarks)
{
    const int id = record.value(QStringLiteral("id")).toInt();
    double &L = frameLength;

    waitForAreaSum();
    QStringList texts;
    if (L > 0 && L < m_rightEdge) {
        texts = m_plotDocument->exportPlotStrips(L, endMarks);
    } else {
        QString text;
        m_plotDocument->exportPlotSvg(text, int(std::trunc(L)), overlap, firstStrip, lastStrip,
                                      endMarks);
        if (!text.isEmpty())
            texts << text;
    }
    if (L < 0)
        L = m_rightEdge + 1;
    // The strips are counted from the list itself: end marks beyond the
    // design may add one that the right edge does not foresee.
    const int count = texts.size();
    if (count == 0) {
        UserPrompt::current().critical(QString(), tr("Partition failed!"));
        return false;
    }
    const int first = std::max(firstStrip, 0);
    const int last = std::min(lastStrip, count - 1);

    qDebug() << "begin create plt";
    QElapsedTimer clock;
    clock.start();
    auto *progress = plottingProgress(this, tr("Plotting Progress"));
    progress->handle_updateProgress(0);
    progress->show();

    int frameUnits = 0; // P
    int lowestEdge = 0; // B
    int lastRightEdge = 0; // R
    QStringList results;
    for (int i = first; i <= last; ++i) {
        CSVGDocument strip;
        strip.loadFromText(texts.at(i), true, false);
        const QRect rect = wholeMillimetres(strip.contentRect());
        if (rect.width() == 0 && rect.height() == 0) {
            results << QString();
        } else {
            const std::unique_ptr<QTemporaryFile> stripFile = writePlotFile(texts.at(i).toUtf8());
            if (!stripFile) {
                progress->close();
                reportConversionFailure(tr("The plot file could not be written."));
                return false;
            }
            QJsonObject stripRecord = record;
            if (id == 35)
                stripRecord.insert(QStringLiteral("AbsoluteOffset"), i * L);
            ExtLoadFile converter(stripFile->fileName(), stripRecord);
            const QString hpgl = converter.convertToHpgl(stripFile->fileName(), stripRecord);
            if (!converter.errorText().isEmpty()) {
                progress->close();
                reportConversionFailure(converter.errorText());
                return false;
            }
            results << hpgl;
            if (i == last)
                lastRightEdge = (rect.left() + rect.width()) * kUnitsPerMm;
            else
                frameUnits = int(std::trunc(L * kUnitsPerMm));
            lowestEdge = std::max(lowestEdge, (rect.top() + rect.height()) * kUnitsPerMm);
        }
        progress->handle_updateProgress(int(double(i) / double(count) * 100.0));
    }
    QCoreApplication::processEvents();
    progress->close();

    if (results.size() != qint64(last) - first + 1) {
        UserPrompt::current().critical(QString(), tr("Missing cutting data!"));
        return false;
    }

    const int n = results.size();
    for (int j = 0; j < n; ++j) {
        QString part = results.at(j);
        if (part.isEmpty())
            continue;
        patchSegmentForDevice(part, id, j, n, frameUnits, lowestEdge, lastRightEdge, L, first);
        m_job += part.toUtf8();
    }
    qDebug().noquote() << "create plt time used: " + QString::number(clock.elapsed());
    // Nothing to cut is no job: a wrapper alone would still move the cutter.
    if (!m_job.isEmpty())
        wrapSegmentedJob(m_job, id);
    return true;
}

void DlgPlot::reportConversionFailure(const QString &reason)
{
    handle_newConsoleText(reason, QColor(Qt::red));
    UserPrompt::current().warning(tr("Warring"), reason);
}

void DlgPlot::handle_plotData(QByteArray data)
{
    m_job = data;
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
                      .arg(m_plotter->job().size());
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
    // The job must never run on without its dialog.
    if (m_writingProgress) {
        m_writingProgress->raise();
        m_writingProgress->activateWindow();
        m_writingProgress->askToAbort();
    }
}

void DlgPlot::waitForAreaSum()
{
    // The area thread reads the dialog's document, which exporting touches.
    for (ConsumptionArea *area : findChildren<ConsumptionArea *>())
        area->wait();
}
