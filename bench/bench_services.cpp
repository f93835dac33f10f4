// The program's network road against the local services, in two parts:
//
//   bench_services [transport [COUNT ...]] [uploads [CONNECTIONS ...]]
//                  [--standin PATH] [--image-standin PATH] [--runs N]
//
// transport: COUNT requests one after the other (50 and 200 unless given) to
// the service's stand-in, through the program's transport and through Qt's
// on the same stand-in, turn about, best of --runs (3): wall and processor
// time per request and the connections the stand-in saw; then 60 requests
// at once and the connections they took.
//
// uploads: CONNECTIONS connections at once (1, 4 and 12 unless given) from a
// client without the secret or token, each announcing a 64 MiB upload and
// sending as fast as it is taken without finishing, to the service's
// stand-in (started with --secret) and to the image stand-in; prints the
// memory each service holds (resident now and its peak) once nothing more
// moves. --standin and --image-standin run other builds of the stand-ins,
// for a before-and-after pair.
#include "services/boundedaccessmanager.h"
#include "support/testcertificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using ZorbixTest::TestCertificates;

namespace {

QString g_standin = QStringLiteral(ZORBIX_STANDIN_PATH);
QString g_imageStandin = QStringLiteral(ZORBIX_IMAGE_STANDIN_PATH);

double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// "VmRSS" or "VmHWM" of a process, in MiB.
double memoryMiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble()
                / 1024.0;
    return -1;
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A stand-in process that prints its port (the service: "PORT n"; the image
// service: "127.0.0.1:n") once ready.
class Service
{
public:
    bool start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(60000))
            return false;
        QByteArray output;
        const QDeadlineTimer deadline(60000);
        while (!output.contains('\n') && !deadline.hasExpired()
               && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        m_port = quint16(output.trimmed().split(output.contains(' ') ? ' ' : ':').last().toUInt());
        return m_port != 0;
    }
    ~Service()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

QStringList serviceArguments(const TestCertificates &certificates)
{
    return { QStringLiteral("--cert"), certificates.leafCertificateFile(), QStringLiteral("--key"),
             certificates.leafKeyFile() };
}

// ---------------------------------------------------------------- transport

struct Pass
{
    double wallMs = 0;
    double cpuMs = 0;
    int connections = 0;
};

QNetworkRequest apiRequest(quint16 port, const QSslConfiguration &tls, const char *path)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(path))));
    request.setSslConfiguration(tls);
    return request;
}

QJsonArray requestLog(QNetworkAccessManager &control, quint16 port, const QSslConfiguration &tls,
                      bool clear)
{
    QNetworkReply *reply = clear
        ? control.post(apiRequest(port, tls, "/_standin/log/clear"), QByteArray("{}"))
        : control.get(apiRequest(port, tls, "/_standin/log"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonArray log = QJsonDocument::fromJson(reply->readAll())["requests"].toArray();
    delete reply;
    return log;
}

int connectionsSeen(const QJsonArray &log)
{
    QSet<int> connections;
    for (const QJsonValue &entry : log)
        if (entry[QStringLiteral("path")].toString() == QLatin1String("/api/common/getLayout"))
            connections.insert(entry[QStringLiteral("connection")].toInt());
    return connections.size();
}

// count requests in a row (parallel: all at once) through manager.
Pass pass(QNetworkAccessManager &manager, QNetworkAccessManager &control, quint16 port,
          const QSslConfiguration &tls, int count, bool parallel)
{
    requestLog(control, port, tls, true);
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    int failures = 0;
    std::vector<QNetworkReply *> replies;
    int done = 0;
    QEventLoop loop;
    std::function<void()> send;
    send = [&]() {
        QNetworkReply *reply = manager.get(apiRequest(port, tls, "/api/common/getLayout"));
        replies.push_back(reply);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            failures += reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty();
            if (++done == count)
                loop.quit();
            else if (!parallel)
                send();
        });
    };
    for (int i = 0; i < (parallel ? count : 1); ++i)
        send();
    loop.exec();
    Pass result;
    result.wallMs = double(clock.nsecsElapsed()) / 1e6;
    result.cpuMs = processCpuMs() - cpu;
    qDeleteAll(replies);
    result.connections = connectionsSeen(requestLog(control, port, tls, false));
    if (failures > 0)
        std::printf("  (%d of %d requests failed)\n", failures, count);
    return result;
}

int transport(const QList<int> &counts, int runs)
{
    TestCertificates certificates;
    if (!certificates.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(certificates.errorString()));
        return 1;
    }
    Service service;
    if (!service.start(g_standin,
                       serviceArguments(certificates) << QStringLiteral("--test-controls"))) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({ certificates.ca() });
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QNetworkAccessManager control;

    std::printf("Sequential requests to the local service (best of %d, turn about)\n", runs);
    std::printf("%-8s %-10s %12s %12s %12s\n", "count", "transport", "wall ms/req", "cpu ms/req",
                "connections");
    for (const int count : counts) {
        Pass best[2];
        for (int run = 0; run < runs; ++run) {
            for (int kind = 0; kind < 2; ++kind) {
                // A new manager each run: its first request opens a connection.
                std::unique_ptr<QNetworkAccessManager> manager = kind == 0
                    ? std::make_unique<BoundedAccessManager>()
                    : std::make_unique<QNetworkAccessManager>();
                const Pass got = pass(*manager, control, service.port(), tls, count, false);
                if (run == 0 || got.wallMs < best[kind].wallMs)
                    best[kind] = got;
            }
        }
        for (int kind = 0; kind < 2; ++kind)
            std::printf("%-8d %-10s %12.3f %12.3f %12d\n", count, kind == 0 ? "program" : "Qt",
                        best[kind].wallMs / count, best[kind].cpuMs / count,
                        best[kind].connections);
        std::printf("%-8d %-10s %12.2f %12.2f\n", count, "ratio", best[0].wallMs / best[1].wallMs,
                    best[0].cpuMs / best[1].cpuMs);
    }
    std::printf("\n60 requests at once\n");
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<QNetworkAccessManager> manager = kind == 0
            ? std::make_unique<BoundedAccessManager>()
            : std::make_unique<QNetworkAccessManager>();
        const Pass got = pass(*manager, control, service.port(), tls, 60, true);
        std::printf("%-10s %10.1f ms wall %10.1f ms cpu %6d connections\n",
                    kind == 0 ? "program" : "Qt", got.wallMs, got.cpuMs, got.connections);
    }
    return 0;
}

// ------------------------------------------------------------------ uploads

// One connection of another user: a 64 MiB upload announced and sent as fast
// as the service takes it, never finished.
class Hostile : public QObject
{
public:
    Hostile(bool tls, quint16 port, const QByteArray &head, const QByteArray &firstBytes)
        : m_socket(tls ? new QSslSocket(this) : new QTcpSocket(this))
        , m_head(head)
        , m_first(firstBytes)
    {
        auto *secure = qobject_cast<QSslSocket *>(m_socket);
        connect(m_socket, &QAbstractSocket::bytesWritten, this, &Hostile::feed);
        connect(m_socket, &QAbstractSocket::disconnected, this, [this] { m_closed = true; });
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] { m_closed = true; });
        if (secure) {
            secure->setPeerVerifyMode(QSslSocket::VerifyNone);
            connect(secure, &QSslSocket::encrypted, this, &Hostile::begin);
            connect(secure, &QSslSocket::encryptedBytesWritten, this, &Hostile::feed);
            secure->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        } else {
            connect(m_socket, &QAbstractSocket::connected, this, &Hostile::begin);
            m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        }
    }
    qint64 sent() const { return m_sent; }
    bool closed() const { return m_closed; }
    // Nothing queued: the service takes no more, or has taken all but the last byte.
    bool stalled() const { return m_closed || m_socket->bytesToWrite() > 0 || m_sent >= kBody - 1; }

    static constexpr qint64 kBody = 64 * 1024 * 1024;

private:
    void begin()
    {
        // The header and the start of the body in one write, as a client
        // sending in large blocks does.
        m_socket->write(m_head + m_first);
        m_sent = m_first.size();
        m_begun = true;
        feed();
    }
    void feed()
    {
        // The handshake writes too: nothing of the body before the header.
        if (!m_begun)
            return;
        static const QByteArray block(256 * 1024, 'x');
        auto *secure = qobject_cast<QSslSocket *>(m_socket);
        while (!m_closed && m_sent < kBody - 1
               && m_socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0)
                   < 2 * block.size()) {
            const qint64 size = qMin<qint64>(block.size(), kBody - 1 - m_sent);
            m_socket->write(block.constData(), size);
            m_sent += size;
        }
    }

    QAbstractSocket *m_socket;
    QByteArray m_head;
    QByteArray m_first;
    qint64 m_sent = 0;
    bool m_begun = false;
    bool m_closed = false;
};

QByteArray formStart(const QByteArray &name, const QByteArray &value)
{
    return "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value
        + "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.pdb\"\r\n\r\n";
}

// Opens connections hostile uploads to the service, waits until nothing more
// moves, and prints the service's memory.
void attack(const char *name, const Service &service, bool tls, int connections)
{
    const double before = memoryMiB(service.pid(), "VmRSS:");
    const QByteArray length = "Content-Length: " + QByteArray::number(Hostile::kBody) + "\r\n";
    const QByteArray form = "Content-Type: multipart/form-data; boundary=b\r\n";
    std::vector<std::unique_ptr<Hostile>> clients;
    for (int i = 0; i < connections; ++i) {
        QByteArray head;
        QByteArray first;
        if (!tls) {
            head = "POST /backend/api/v1/image/rembg HTTP/1.1\r\nHost: x\r\nAuthorization: "
                   "guessed\r\n"
                + form + length + "\r\n";
        } else if (i % 3 == 0) {
            head = "POST /api/template/saveNew HTTP/1.1\r\nHost: x\r\nContent-Type: "
                   "application/json\r\n"
                + length + "\r\n";
        } else if (i % 3 == 1) {
            head = "POST /upload/form HTTP/1.1\r\nHost: x\r\n" + form + length + "\r\n";
            first = formStart("token", "key:forged:policy");
        } else {
            head = "POST /oss/hz/ HTTP/1.1\r\nHost: x\r\n" + form + length + "\r\n";
            first = formStart("policy", "forged");
        }
        clients.push_back(std::make_unique<Hostile>(tls, service.port(), head, first));
    }
    // Until every client is stuck or closed for a second, or two minutes.
    QElapsedTimer clock;
    clock.start();
    qint64 lastSent = -1;
    QElapsedTimer quiet;
    quiet.start();
    while (clock.elapsed() < 120000) {
        runFor(200);
        qint64 sent = 0;
        bool stalled = true;
        for (const auto &client : clients) {
            sent += client->sent();
            stalled = stalled && client->stalled();
        }
        if (sent != lastSent || !stalled)
            quiet.restart();
        lastSent = sent;
        if (quiet.elapsed() > 1000)
            break;
    }
    int closed = 0;
    qint64 sent = 0;
    for (const auto &client : clients) {
        closed += client->closed();
        sent += client->sent();
    }
    std::printf("%-14s %6d %10.1f %10.1f %10.1f %10.1f %8d\n", name, connections, before,
                memoryMiB(service.pid(), "VmRSS:"), memoryMiB(service.pid(), "VmHWM:"),
                double(sent) / (1024 * 1024), closed);
}

int uploads(const QList<int> &counts)
{
    TestCertificates certificates;
    QTemporaryDir folder;
    if (!certificates.isValid() || !folder.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(certificates.errorString()));
        return 1;
    }
    std::printf("Unfinished 64 MiB uploads from a client without the secret\n");
    std::printf("%-14s %6s %10s %10s %10s %10s %8s\n", "service", "conns", "MiB before",
                "MiB after", "MiB peak", "MiB sent", "closed");
    for (const int count : counts) {
        // A fresh service per size: the peak is this size's.
        Service service;
        if (!service.start(g_standin,
                           serviceArguments(certificates) << QStringLiteral(
                               "--secret") << folder.filePath(QStringLiteral("secret")))) {
            std::fprintf(stderr, "the stand-in did not start\n");
            return 1;
        }
        attack("service", service, true, count);
        Service images;
        if (!images.start(g_imageStandin, { QStringLiteral("--token"), QStringLiteral("owner") })) {
            std::fprintf(stderr, "the image stand-in did not start\n");
            return 1;
        }
        attack("image service", images, false, count);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int runs = 3;
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        if (option == QLatin1String("--standin") || option == QLatin1String("--image-standin")
            || option == QLatin1String("--runs")) {
            const QString value = arguments.takeAt(i + 1);
            arguments.removeAt(i--);
            if (option == QLatin1String("--standin"))
                g_standin = value;
            else if (option == QLatin1String("--image-standin"))
                g_imageStandin = value;
            else
                runs = qMax(1, value.toInt());
        }
    }
    QSet<QString> parts;
    QString part;
    QList<int> transportCounts;
    QList<int> uploadCounts;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("transport") || argument == QLatin1String("uploads")) {
            part = argument;
            parts.insert(part);
            continue;
        }
        (part == QLatin1String("uploads") ? uploadCounts : transportCounts)
            .append(argument.toInt());
    }
    const bool all = parts.isEmpty();
    int status = 0;
    if (all || parts.contains(QStringLiteral("transport")))
        status |= transport(transportCounts.isEmpty() ? QList<int> { 50, 200 } : transportCounts,
                            runs);
    if (all || parts.contains(QStringLiteral("uploads"))) {
        std::printf("\n");
        status |= uploads(uploadCounts.isEmpty() ? QList<int> { 1, 4, 12 } : uploadCounts);
    }
    return status;
}
