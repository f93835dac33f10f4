// Throughput of the serial back-ends over a socat pty pair whose far end takes
// bytes no faster than the line would (baud / 10 bytes a second), as a fraction
// of that line rate. Usage: bench_serialplot [--bytes N | --seconds S] [--baud B]
// (default: each run sends what the line carries in 10 s; --baud keeps the runs at B).
#include "output/cutterplotter.h"
#include "output/serialplotter.h"
#include "support/fakedevices.h"
#include "support/ptypair.h"
#include "support/scriptedcts.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

struct Run
{
    const char *backEnd;
    int baud;
    int buffer; // 0: the whole job in one piece
};

QByteArray makeJob(qint64 size)
{
    QByteArray job(int(size), '\0');
    QRandomGenerator generator(7);
    for (int i = 0; i < job.size(); ++i)
        job[i] = char(generator.bounded(256));
    return job;
}

// True once count bytes arrived; false when nothing came for a minute before that.
bool arrivesWhole(const ZorbixTest::PtyFarEnd &far, qint64 count)
{
    constexpr qint64 kSilenceMs = 60000;
    qint64 last = -1;
    QElapsedTimer silence;
    while (far.size() < count) {
        if (far.size() != last) {
            last = far.size();
            silence.start();
        } else if (silence.elapsed() > kSilenceMs) {
            return false;
        }
        far.waitForSize(count, 100);
    }
    return true;
}

// Fraction of the line rate, or -1 when the job did not arrive whole.
double measure(const Run &run, qint64 bytes)
{
    ZorbixTest::SocatPtyPair pair;
    if (!pair.start())
        return -1;
    ZorbixTest::FixedSerialPortLister lister;
    lister.ports << ZorbixTest::FixedSerialPortLister::port(pair.endA(), 0x0483, 0x5740);
    SerialPortLister::Override listerOverride(lister);
    ZorbixTest::ScriptedCts cts; // CTS always raised
    CtsSource::Override ctsOverride(cts);

    QSettings().setValue(QStringLiteral("serial/buffer"), run.buffer > 0 ? run.buffer : -1);
    const QByteArray job = makeJob(bytes);
    const QJsonObject record { { "pidvidcon", "0483,5740" },
                               { "baudrate", QString::number(run.baud) } };
    QObject dialog;
    std::unique_ptr<AbstractPlotter> plotter;
    if (qstrcmp(run.backEnd, "CutterPlotter") == 0)
        plotter = std::make_unique<CutterPlotter>(JobSource::ofBytes(job));
    else
        plotter = std::make_unique<SerialPlotter>(JobSource::ofBytes(job), &dialog);
    plotter->setDeviceRecord(record);
    int result = -2;
    QObject::connect(plotter.get(), &AbstractPlotter::finished, [&result](int r) { result = r; });

    ZorbixTest::PtyFarEnd far;
    if (!far.open(pair.endB(), run.baud / 10) || !plotter->open())
        return -1;
    QElapsedTimer clock;
    clock.start();
    plotter->process();
    // However slow a loaded machine is, a job still on its way is no failure:
    // only a far end that gets nothing for a long time is.
    if (result != 0 || !arrivesWhole(far, bytes))
        return -1;
    const double elapsedS = clock.nsecsElapsed() / 1e9;
    if (far.received() != job)
        return -1;
    return double(bytes) / (elapsedS * run.baud / 10.0);
}

} // namespace

int main(int argc, char *argv[])
{
    ZorbixTest::IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    environment.initApplication();

    qint64 fixedBytes = 0;
    double seconds = 10;
    int onlyBaud = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--bytes"))
            fixedBytes = args.at(i + 1).toLongLong();
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--baud"))
            onlyBaud = args.at(i + 1).toInt();
    }

    const Run runs[] = {
        { "SerialPlotter", 9600, 256 },   { "SerialPlotter", 9600, 4096 },
        { "SerialPlotter", 9600, 0 },     { "SerialPlotter", 38400, 256 },
        { "SerialPlotter", 38400, 4096 }, { "SerialPlotter", 38400, 0 },
        { "SerialPlotter", 115200, 256 }, { "SerialPlotter", 115200, 4096 },
        { "SerialPlotter", 115200, 0 },   { "CutterPlotter", 38400, 0 },
    };
    std::printf("%-14s %7s %7s %9s %9s\n", "back-end", "baud", "buffer", "bytes", "of line");
    int failures = 0;
    for (const Run &run : runs) {
        if (onlyBaud > 0 && run.baud != onlyBaud)
            continue;
        const qint64 bytes = fixedBytes > 0 ? fixedBytes : qint64(run.baud / 10 * seconds);
        const double fraction = measure(run, bytes);
        const QByteArray buffer = run.buffer > 0 ? QByteArray::number(run.buffer) : "whole";
        if (fraction < 0) {
            ++failures;
            std::printf("%-14s %7d %7s %9lld    FAILED\n", run.backEnd, run.baud,
                        buffer.constData(), static_cast<long long>(bytes));
        } else {
            std::printf("%-14s %7d %7s %9lld %8.1f%%\n", run.backEnd, run.baud, buffer.constData(),
                        static_cast<long long>(bytes), 100.0 * fraction);
        }
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
