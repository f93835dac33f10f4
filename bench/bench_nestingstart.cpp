// How long Start of the local placement dialog holds the window for many pieces.
//
//   bench_nestingstart [PIECES ...]          (default: 1000 4000)
//
// For each size a design of that many distinct pieces with curved outlines (each a closed path
// of cubic curves, 20 to 80 mm across) is laid out on a 1500 mm film. The line prints the
// window's thread time in the Start click itself (wall and processor), then the longest gap
// between two ticks of a 1 ms timer on the window's thread until the pieces are handed over,
// with the processor time the window's thread spent in it, and how long the handing over took
// (wall, and the processor time of the whole process). The exit status is non-zero when the
// window's thread spends 100 ms of processor time or more in the click or in one gap: on a
// machine others load, the rest of a wall-clock gap is a wait for a processor.

#include "answeringprompt.h"

#include "document/svgdocument.h"
#include "nesting/documentplacement.h"
#include "nesting/vavozarazdialog.h"
#include "runfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace {

QTextStream out(stdout);

double clockMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Distinct wavy outlines made of cubic curves, as stickers and lettering are.
QString design(int count)
{
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> unit(0, 1);
    QString text = QStringLiteral("<svg width=\"30000mm\" height=\"1500mm\">");
    for (int i = 0; i < count; ++i) {
        const double radius = 10 + 30 * unit(random);
        const double cx = 50 + (i % 300) * 90.0, cy = 50 + (i / 300) * 90.0;
        const int lobes = 6 + int(6 * unit(random));
        QString d;
        for (int k = 0; k <= lobes; ++k) {
            const double t = 2 * M_PI * k / lobes;
            const double r = radius * (0.75 + 0.25 * unit(random));
            const QPointF p(cx + r * std::cos(t), cy + r * std::sin(t));
            if (k == 0) {
                d += QStringLiteral("M %1 %2").arg(p.x()).arg(p.y());
                continue;
            }
            const double h = 2 * M_PI / lobes / 3;
            const QPointF c1(cx + r * std::cos(t - 2 * h) * 1.1,
                             cy + r * std::sin(t - 2 * h) * 1.1);
            const QPointF c2(cx + r * std::cos(t - h) * 1.05, cy + r * std::sin(t - h) * 1.05);
            d += QStringLiteral(" C %1 %2 %3 %4 %5 %6")
                     .arg(c1.x())
                     .arg(c1.y())
                     .arg(c2.x())
                     .arg(c2.y())
                     .arg(p.x())
                     .arg(p.y());
        }
        text += QStringLiteral("<path id=\"p%1\" d=\"%2 Z\"/>").arg(i).arg(d);
    }
    return text + QStringLiteral("</svg>");
}

struct Figures
{
    double clickMs = 0;
    double clickProcessorMs = 0;
    double gapMs = 0;
    double gapProcessorMs = 0;
    double handOverMs = 0;
    double handOverProcessorMs = 0;
    bool handedOver = false;
};

Figures run(int count)
{
    CSVGDocument document;
    document.loadFromText(design(count), false, false);
    QSettings settings;
    settings.beginGroup(PlacementSettings::group);
    settings.setValue(PlacementSettings::time, 10);
    settings.setValue(PlacementSettings::width, 1500);
    settings.setValue(PlacementSettings::spacing, 1.0);
    settings.setValue(PlacementSettings::rotation, 90);
    settings.endGroup();

    Figures f;
    Orvix::Placement::VavoZarazDialog dialog(&document);
    dialog.show();
    QApplication::processEvents();

    const double process0 = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    double thread0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
    dialog.on_btStart_clicked();
    f.clickMs = double(clock.nsecsElapsed()) / 1e6;
    f.clickProcessorMs = clockMs(CLOCK_THREAD_CPUTIME_ID) - thread0;

    // The window's answer while the pieces are prepared: the gaps between ticks.
    QElapsedTimer sinceTick;
    sinceTick.start();
    thread0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        const double now = clockMs(CLOCK_THREAD_CPUTIME_ID);
        if (gap > f.gapMs) {
            f.gapMs = gap;
            f.gapProcessorMs = now - thread0;
        }
        sinceTick.restart();
        thread0 = now;
    });
    ticker.start();
    while (dialog.isPreparing() && clock.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    f.handedOver = !dialog.isPreparing();
    f.handOverMs = double(clock.nsecsElapsed()) / 1e6;
    f.handOverProcessorMs = clockMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    dialog.on_btStop_clicked();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    // The dialog reads the program's settings: a folder of the run's own keeps the user's.
    const RunFolder home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("bench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_nestingstart"));
    AnsweringPrompt prompt;
    const UserPrompt::Override answering(prompt);

    QList<int> sizes;
    for (const QString &a : app.arguments().mid(1))
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = { 1000, 4000 };

    out << "pieces  click-ms  click-cpu-ms  longest-gap-ms  gap-cpu-ms  handed-over-ms  "
           "handed-over-cpu-ms"
        << Qt::endl;
    bool ok = true;
    for (const int count : sizes) {
        const Figures f = run(count);
        const bool held = std::max(f.clickProcessorMs, f.gapProcessorMs) >= 100;
        ok = ok && !held && f.handedOver;
        out << count << "  " << QString::number(f.clickMs, 'f', 1) << "  "
            << QString::number(f.clickProcessorMs, 'f', 1) << "  "
            << QString::number(f.gapMs, 'f', 1) << "  " << QString::number(f.gapProcessorMs, 'f', 1)
            << "  " << QString::number(f.handOverMs, 'f', 0) << "  "
            << QString::number(f.handOverProcessorMs, 'f', 0)
            << (f.handedOver ? "" : "  (not handed over)") << (held ? "  HELD" : "") << Qt::endl;
    }
    return ok ? 0 : 1;
}
