// How long the online nesting dialog holds the window while it shows a long job list.
//
//   bench_joblist [-r REFRESHES] [JOBS ...]          (default: 4 refreshes; 200 500 2000 jobs)
//
// For each size the dialog runs on a client that answers at once with JOBS jobs of the
// operator, the list changing at every refresh as a busy service's does: every job's progress
// moves, a few jobs leave and as many new ones arrive, and one job's efficiency rises, so that
// its preview is fetched and drawn. A timer on the window's thread ticks every millisecond; the
// longest gap between two ticks is the longest time the window did not answer. The line prints
// it for the first fill of the table and for the refreshes after it, and the rows shown. The
// exit status is non-zero when a gap exceeds 100 ms. Beside each gap, the processor time the
// window's thread spent in it: on a machine others load, the rest of the gap was a wait for a
// processor, not the dialog's work.

#include "answeringprompt.h"

#include "common/corvane/src/service/onlinenester.h"
#include "common/corvane/src/service/onlinenesterjob.h"
#include "nesting/onlinenesterdialog.h"
#include "runfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

QTextStream out(stdout);

double threadProcessorMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest gap between ticks and the thread's processor time within it.
struct Gap
{
    double ms = 0;
    double processorMs = 0;
};

const QString operatorUser = QStringLiteral("138");

// A client whose list has count jobs and changes with every call.
class ListingNester : public OnlineNester
{
public:
    explicit ListingNester(int count)
        : m_count(count)
    {
    }

    std::atomic<int> lists { 0 };

    QByteArray listJobs(const QString &) override
    {
        const int refresh = lists.load();
        QByteArray text("[");
        // A twentieth of the jobs is replaced at every refresh.
        const int first = refresh * std::max(1, m_count / 20);
        for (int i = first; i < first + m_count; ++i) {
            const QByteArray id = QByteArray::number(i);
            const int percent = 10 + (i * 7 + refresh * 3) % 80;
            const QByteArray efficient = i == first + refresh ? "91.5" : "70";
            text += "{job_id:\"j" + id + "\",job_name:\""
                + encodeJobName(QStringLiteral("Door panel %1").arg(i), operatorUser).toUtf8()
                + "\",position:" + id + ",estimated_start:\"20250101T1200"
                + id.right(2).rightJustified(2, '0')
                + "\",complete_percent:" + QByteArray::number(percent) + ",efficient:" + efficient
                + ",error_code:" + (i % 97 == 0 ? "3" : "0") + ",error_msg:\""
                + (i % 97 == 0 ? "polygon has less than 3 vertices" : "") + "\",},";
        }
        ++lists;
        return text + "]";
    }
    QByteArray pickupJobEx(const QString &) override
    {
        static const QByteArray svg(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"600mm\" "
            "viewBox=\"0 0 1200 600\"><path d=\"M10 10 L300 10 L300 200 Z\"/>"
            "<path d=\"M400 50 C500 0 600 100 700 50 L700 300 L400 300 Z\"/></svg>");
        return svg.toBase64(QByteArray::Base64UrlEncoding);
    }
    QByteArray connectServer(const QString &, const QString &, const QString &,
                             const QString &) override
    {
        return QByteArray();
    }
    QByteArray moveJob(const QString &, int) override { return QByteArray(); }
    QByteArray pickupJob(const QString &) override { return QByteArray(); }
    QByteArray cancelJob(const QString &) override { return QByteArray(); }
    QByteArray createJob(const QString &, const QByteArray &, int) override { return QByteArray(); }
    QPair<QByteArray, bool> sendCommand(const QString &, const QString &,
                                        const QByteArray &) override
    {
        return { QByteArray(), false };
    }

private:
    int m_count;
};

struct Result
{
    Gap first;
    Gap refresh;
    int rows = 0;
};

Result run(int count, int refreshes)
{
    auto client = std::make_unique<ListingNester>(count);
    ListingNester *nester = client.get();
    OnlineNesterDialog dialog;
    dialog.startService(std::move(client));
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Own" }, { "user", operatorUser } });
    dialog.resize(1000, 700);
    dialog.show();
    QApplication::processEvents();

    Result result;
    Gap *longest = &result.first;
    QElapsedTimer clock;
    double processorAtTick = threadProcessorMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double processorMs = threadProcessorMs();
        if (ms > longest->ms)
            *longest = { ms, processorMs - processorAtTick };
        clock.restart();
        processorAtTick = processorMs;
    });
    ticker.start(1);
    clock.start();
    processorAtTick = threadProcessorMs();
    dialog.updateJobList();
    // The first fill, then each refresh as the dialog's own timer brings it, until the last
    // one is shown and painted.
    int seen = 0;
    while (nester->lists.load() <= refreshes || seen < nester->lists.load()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const int now = nester->lists.load();
        if (now != seen) {
            seen = now;
            if (seen >= 2)
                longest = &result.refresh;
        }
    }
    // Let the last list arrive and be painted.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ticker.stop();
    result.rows = dialog.findChild<QTableView *>(QStringLiteral("tabOnline"))->model()->rowCount();
    return result;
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
    QCoreApplication::setApplicationName(QStringLiteral("bench_joblist"));
    QSettings().setValue(QStringLiteral("hpgl/NestingInterval"), 1000);
    AnsweringPrompt prompt;
    const UserPrompt::Override answering(prompt);

    int refreshes = 4;
    QList<int> sizes;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-r") && i + 1 < args.size())
            refreshes = args.at(++i).toInt();
        else
            sizes.append(args.at(i).toInt());
    }
    if (sizes.isEmpty())
        sizes = { 200, 500, 2000 };

    out << "jobs  rows  first-fill-longest-ms (cpu)  refresh-longest-ms (cpu)" << Qt::endl;
    bool ok = true;
    for (int count : sizes) {
        const Result r = run(count, refreshes);
        ok = ok && r.first.ms <= 100 && r.refresh.ms <= 100;
        out << count << "  " << r.rows << "  " << QString::number(r.first.ms, 'f', 1) << " ("
            << QString::number(r.first.processorMs, 'f', 1) << ")  "
            << QString::number(r.refresh.ms, 'f', 1) << " ("
            << QString::number(r.refresh.processorMs, 'f', 1) << ")" << Qt::endl;
    }
    return ok ? 0 : 1;
}
