// Hostile designs on the whole road: each generated file is opened, saved,
// read back, turned into the cut dialog's drawing and plot text, encoded into
// an HPGL job and cut into 100 mm strips, each file in a child process of its
// own. A design whose name holds "-knife" is encoded as the cut dialog
// converts it with a knife offset of 0.25 mm, the model's finishing
// included, and then goes through the cut dialog itself (opened, Plot
// pressed), for a model that takes the whole job, or with "-strips" one
// that takes it strip by strip in frames of 100 mm. Prints the seconds of every stage against 10 s
// ("OVER" after a stage that took longer), the processor seconds of the longer ones, and the peak
// memory of the process; every file must load, be refused with a message, or finish each stage
// within 10 seconds.
//
// Usage: bench_hostilefiles [NAME ...]        (every design when none is named)
//        bench_hostilefiles --one NAME FOLDER  (one design, in this process)

#include "document/svgdocument.h"
#include "model/svgrect.h"
#include "output/dlgplot.h"
#include "output/extloadfile.h"
#include "output/hpgloutput.h"
#include "output/plotdialects.h"
#include "output/plotdocument.h"

#include "answeringprompt.h"
#include "editing/plotstrips.h"
#include "editing/svgwriter.h"
#include "plotroadstandins.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <time.h>

#include <exception>
#include <functional>
#include <map>

namespace {

using Generator = std::function<QByteArray()>;

QByteArray svgAround(const QByteArray &content, const QByteArray &rootAttributes = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200000mm\" height=\"1500mm\" viewBox=\"0 0 200000 1500\" "
        + rootAttributes + ">" + content + "</svg>";
}

// Small letters, so that even 100,000 of them in one line stay on the canvas.
QByteArray manyTspans(int count)
{
    QByteArray text = "<text x=\"10\" y=\"30\" font-size=\"1.5\">";
    for (int i = 0; i < count; ++i)
        text += "<tspan>" + QByteArray(1, char('a' + i % 26)) + "</tspan>";
    return svgAround(text + "</text>");
}

// Each use names the one before; the first names a square.
QByteArray useChain(int count)
{
    QByteArray content = "<rect id=\"u0\" x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>";
    for (int i = 1; i <= count; ++i)
        content += "<use id=\"u" + QByteArray::number(i) + "\" xlink:href=\"#u"
            + QByteArray::number(i - 1) + "\"/>";
    return svgAround(content);
}

// Every square carries an attribute of a namespace prefix of its own.
QByteArray manyPrefixes(int count)
{
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        content += "<rect p" + QByteArray::number(i) + ":tag=\"" + QByteArray::number(i) + "\" x=\""
            + QByteArray::number(20 * (i % 500)) + "\" y=\""
            + QByteArray::number(20 * (i / 500) % 1400) + "\" width=\"10\" height=\"10\"/>";
    }
    return svgAround(content);
}

// One path of about 50 MB: a zigzag along 100 m of film.
QByteArray hugePath()
{
    QByteArray d = "M0 100";
    d.reserve(52 * 1024 * 1024);
    int i = 0;
    while (d.size() < 50 * 1024 * 1024) {
        const double x = 0.05 * i;
        d += " L" + QByteArray::number(x, 'f', 2) + " " + QByteArray::number(i % 2 ? 900 : 100);
        ++i;
    }
    return svgAround("<path d=\"" + d + "\"/>");
}

// Each svg holds the next; the innermost holds a square.
QByteArray nestedSvgs(int count)
{
    QByteArray content;
    content.reserve(count * 12 + 64);
    for (int i = 0; i < count; ++i)
        content += "<svg>";
    content += "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>";
    for (int i = 0; i < count; ++i)
        content += "</svg>";
    return svgAround(content);
}

// One text of that many small letters in one run.
QByteArray oneLongText(int letters)
{
    QByteArray run;
    run.reserve(letters);
    for (int i = 0; i < letters; ++i)
        run += char('a' + i % 26);
    return svgAround("<text x=\"10\" y=\"30\" font-size=\"1.5\">" + run + "</text>");
}

// A file of a few kilobytes whose copies double at each level: level n holds
// two uses of level n - 1, the top shows 2^levels squares.
QByteArray doublingUses(int levels)
{
    QByteArray content = "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
    for (int i = 1; i <= levels; ++i) {
        const QByteArray before = QByteArray::number(i - 1);
        content += "<g id=\"u" + QByteArray::number(i) + "\"><use xlink:href=\"#u" + before
            + "\"/><use xlink:href=\"#u" + before + "\" x=\"2\"/></g>";
    }
    content
        += "</defs><use xlink:href=\"#u" + QByteArray::number(levels) + "\" x=\"10\" y=\"10\"/>";
    return svgAround(content);
}

const std::map<QString, Generator> &designs()
{
    static const std::map<QString, Generator> all {
        { QStringLiteral("tspans-20000"), [] { return manyTspans(20000); } },
        { QStringLiteral("tspans-100000"), [] { return manyTspans(100000); } },
        { QStringLiteral("use-chain-100000"), [] { return useChain(100000); } },
        { QStringLiteral("prefixes-50000"), [] { return manyPrefixes(50000); } },
        { QStringLiteral("path-50mb"), [] { return hugePath(); } },
        { QStringLiteral("path-50mb-knife"), [] { return hugePath(); } },
        { QStringLiteral("path-50mb-knife-strips"), [] { return hugePath(); } },
        { QStringLiteral("nested-svg-100000"), [] { return nestedSvgs(100000); } },
        { QStringLiteral("text-150000-letters"), [] { return oneLongText(150000); } },
        { QStringLiteral("text-1000000-letters"), [] { return oneLongText(1000000); } },
        { QStringLiteral("doubling-uses-30"), [] { return doublingUses(30); } },
    };
    return all;
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The cut dialog on a design, for a model whose record asks for the knife
// offset of 0.25 mm: opened (until its drawing and area are ready), then Plot
// pressed once. plot() gives the size of the job the back-end was handed, or
// what the operator was told instead.
class CutDialogRun
{
public:
    explicit CutDialogRun(CSVGDocument &design)
        : m_answering(m_prompt)
        , m_dialog(&design, QStringLiteral("design"), nullptr, std::make_unique<NoDeviceList>())
    {
        waitUntil([this] { return m_dialog.isAreaSummed(); });
    }

    // With strips: a model that takes the job strip by strip, in frames of
    // 100 mm.
    QString plot(bool strips)
    {
        auto *devices = m_dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
        devices->clear();
        devices->addItem(QStringLiteral("Model"),
                         QJsonObject { { QStringLiteral("id"), 7 },
                                       { QStringLiteral("type"), 10000 },
                                       { QStringLiteral("section"), strips ? 2 : 0 },
                                       { QStringLiteral("offsetcorrect"), 0.25 } });
        devices->setCurrentIndex(0);
        m_dialog.handle_serialPortChanged(0);
        m_dialog.findChild<QGroupBox *>(QStringLiteral("gb_segmented"))->setChecked(strips);
        m_dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_frame"))->setValue(100);
        qint64 size = 0;
        // When the job reached the back-end, apart from its writing.
        QElapsedTimer clock;
        const double cpuBefore = processCpuSeconds();
        QString made;
        m_dialog.setPlotterFactory(
            [&](const QJsonObject &, const JobPtr &job, double, double, double, QObject *) {
                size = job->size();
                made = QStringLiteral(", at the back-end after %1 s (cpu %2)")
                           .arg(clock.nsecsElapsed() / 1e9, 0, 'f', 2)
                           .arg(processCpuSeconds() - cpuBefore, 0, 'f', 2);
                return std::unique_ptr<AbstractPlotter>(std::make_unique<AcceptingPlotter>(job));
            });
        clock.start();
        m_dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        waitUntil([this] { return !m_dialog.isPlotRunning(); });
        if (size > 0)
            return QString::number(size) + QStringLiteral(" bytes, knife 0.25") + made;
        return m_prompt.messages.isEmpty() ? QStringLiteral("no job")
                                           : m_prompt.messages.join(QLatin1String("; "));
    }

private:
    // Runs the window's events until done, asleep between them: the
    // dialog's work runs on threads of its own and must not share its core
    // with a window that polls.
    static void waitUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done())
                loop.quit();
        });
        poll.start(20);
        if (!done())
            loop.exec();
    }

    AnsweringPrompt m_prompt;
    const UserPrompt::Override m_answering;
    DlgPlot m_dialog;
};

qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int runOne(const QString &name, const QString &folder)
{
    // A refusal on the road shows as a message, not as a box that never closes.
    AnsweringPrompt prompt(true);
    const UserPrompt::Override answering(prompt);
    QTextStream out(stdout);
    const auto found = designs().find(name);
    if (found == designs().end())
        return 2;
    const bool knife = name.contains(QLatin1String("-knife"));
    const bool strips = name.endsWith(QLatin1String("-strips"));
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".svg");
    {
        QFile file(path);
        const QByteArray bytes = found->second();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
    }

    QElapsedTimer clock;
    QElapsedTimer whole;
    whole.start();
    out << name << ':';
    // Every stage against the limit: "OVER" marks one that took longer.
    constexpr double kLimitSeconds = 10.0;
    QStringList over;
    const auto stage = [&](const char *label, const std::function<void()> &work) {
        const double cpuBefore = processCpuSeconds();
        clock.start();
        work();
        const double seconds = clock.nsecsElapsed() / 1e9;
        out << ' ' << label << ' ' << QString::number(seconds, 'f', 2);
        // The cut dialog works on threads of its own: their time counts too.
        if (seconds > 1.0)
            out << " (cpu " << QString::number(processCpuSeconds() - cpuBefore, 'f', 2) << ')';
        if (seconds > kLimitSeconds) {
            out << " OVER";
            over << QLatin1String(label);
        }
        out.flush();
    };

    CSVGDocument design;
    bool loaded = false;
    stage("load", [&] { loaded = design.loadFile(path); });
    if (!loaded) {
        out << " refused: " << design.loadError() << '\n';
        return 0;
    }
    QString saved;
    stage("save", [&] { SvgWriter::exportSvg(design, saved, CSVGRect(), -1, 0.0, -1, -1, false); });
    stage("reload", [&] {
        CSVGDocument again;
        again.loadFromText(saved, false);
    });
    saved.clear();
    design.setCanvasRect(QRectF(0, 0, 200000, 1500));
    std::unique_ptr<CSVGDocument> drawing;
    stage("drawing", [&] { drawing = makePlotDrawing(design); });
    QString plot;
    stage("plottext", [&] { SvgWriter::exportPlotSvg(*drawing, plot, -1, 0.0, -1, -1, false); });
    stage("job", [&] {
        const QString plotPath = folder + QStringLiteral("/plot.svg");
        QFile file(plotPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(plot.toUtf8()) < 0)
            return;
        file.close();
        plot.clear();
        if (knife) {
            // As the cut dialog converts the plot file for a model whose
            // record asks for the knife offset.
            const QJsonObject record { { QStringLiteral("offsetcorrect"), 0.25 } };
            ExtLoadFile converter(plotPath, record);
            QByteArray job;
            QObject::connect(&converter, &ExtLoadFile::hpglData,
                             [&job](const QByteArray &data) { job = data; });
            converter.process();
            if (job.isEmpty()) {
                out << " (" << converter.errorText() << ")";
                return;
            }
            finishJobForDevice(job, record, 0, 0.0);
            out << " (" << job.size() << " bytes, knife 0.25)";
            return;
        }
        HpglOutput output;
        QCommandLineParser parser;
        output.parseOptions(parser, {});
        try {
            out << " (" << output.encodeSvgToHpgl(plotPath).size() << " bytes)";
        } catch (const std::exception &e) {
            out << " (" << e.what() << ")";
        }
    });
    // Taken apart, as the cut dialog takes its own drawing.
    stage("strips", [&] {
        out << " (" << PlotStripping::takePlotStrips(*drawing, 100.0, false).size() << ")";
    });
    drawing.reset();
    if (knife) {
        // The whole road of the cut dialog, from opening it on the design to
        // the job handed to the back-end, as the operator runs it.
        std::unique_ptr<CutDialogRun> dialog;
        stage("dialog-open", [&] { dialog = std::make_unique<CutDialogRun>(design); });
        stage("dialog-plot", [&] { out << " (" << dialog->plot(strips) << ")"; });
    }
    out << " total " << QString::number(whole.nsecsElapsed() / 1e9, 'f', 2) << " peak "
        << peakKilobytes() / 1024 << " MB | "
        << (over.isEmpty() ? QStringLiteral("every stage within 10 s")
                           : QStringLiteral("over 10 s: ") + over.join(QLatin1String(", ")))
        << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the text road measures fonts through widgets
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments.first() == QLatin1String("--one"))
        return runOne(arguments.at(1), arguments.at(2));

    if (arguments.isEmpty()) {
        for (const auto &entry : designs())
            arguments << entry.first;
    }
    QTemporaryDir folder;
    for (const QString &name : arguments) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--one"), name, folder.path() });
        child.waitForFinished(-1);
    }
    return 0;
}
