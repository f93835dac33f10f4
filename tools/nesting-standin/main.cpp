// A local stand-in of the nesting service for tests. Listens on 127.0.0.1 and
// prints "port <n>" once it listens (port 0 picks a free one). It serves the
// connections of the user running it (or of --owner-uid) alone.

#include "standinserver.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Results are laid out with the editor's own element model, which wants a
    // GUI application; the stand-in never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local nesting service stand-in"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption account(QStringLiteral("account"),
                                     QStringLiteral("An account, user:password (repeatable)."),
                                     QStringLiteral("user:password"));
    const QCommandLineOption token(QStringLiteral("token"),
                                   QStringLiteral("The token every login gets."),
                                   QStringLiteral("text"));
    const QCommandLineOption chunk(QStringLiteral("chunk"),
                                   QStringLiteral("Largest reply piece in bytes."),
                                   QStringLiteral("n"), QStringLiteral("4096"));
    const QCommandLineOption greetingError(QStringLiteral("greeting-error"),
                                           QStringLiteral("Refuse in the greeting."));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Answer requests after this delay."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption closeAfter(
        QStringLiteral("close-after-request"),
        QStringLiteral("Close the connection instead of answering."));
    const QCommandLineOption zeroLength(QStringLiteral("zero-length"),
                                        QStringLiteral("Answer requests with a length of 0."));
    const QCommandLineOption oversize(QStringLiteral("oversize-length"),
                                      QStringLiteral("Announce a 4 GiB reply and send nothing."));
    const QCommandLineOption endless(
        QStringLiteral("endless-pieces"),
        QStringLiteral("Answer requests with continued pieces of this size without end."),
        QStringLiteral("bytes"));
    const QCommandLineOption errorReply(QStringLiteral("error-reply"),
                                        QStringLiteral("Answer requests with this error text."),
                                        QStringLiteral("text"));
    const QCommandLineOption heartbeat(
        QStringLiteral("heartbeat"),
        QStringLiteral("Answer the heartbeat probe badly: silent, close, error or a reply text."),
        QStringLiteral("mode"));
    const QCommandLineOption extraFrame(
        QStringLiteral("extra-frame"),
        QStringLiteral("Send this text as an unasked frame after each heartbeat answer."),
        QStringLiteral("text"));
    const QCommandLineOption lateFrame(
        QStringLiteral("late-frame"),
        QStringLiteral("Send this text as an unasked frame some time after each heartbeat answer."),
        QStringLiteral("text"));
    const QCommandLineOption lateFrameMs(QStringLiteral("late-frame-ms"),
                                         QStringLiteral("How long after: milliseconds."),
                                         QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption silentGreeting(QStringLiteral("silent-greeting"),
                                            QStringLiteral("Accept connections, never greet."));
    const QCommandLineOption jobSecond(QStringLiteral("job-ms-per-second"),
                                       QStringLiteral("Milliseconds one second of job time lasts."),
                                       QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption jobError(QStringLiteral("job-error"),
                                      QStringLiteral("Every job reports this error, code:message."),
                                      QStringLiteral("code:message"));
    const QCommandLineOption refuseCreate(QStringLiteral("refuse-create"),
                                          QStringLiteral("Refuse every new nesting job."));
    const QCommandLineOption seedJob(QStringLiteral("seed-job"),
                                     QStringLiteral("A running job of a user (repeatable)."),
                                     QStringLiteral("user:name"));
    const QCommandLineOption ownerUid(
        QStringLiteral("owner-uid"),
        QStringLiteral("The user whose connections are served (the one running it)."),
        QStringLiteral("uid"));
    parser.addOptions({ port,           account,    token,      chunk,        greetingError,
                        delay,          closeAfter, zeroLength, oversize,     endless,
                        errorReply,     heartbeat,  extraFrame, lateFrame,    lateFrameMs,
                        silentGreeting, jobSecond,  jobError,   refuseCreate, seedJob,
                        ownerUid });
    parser.process(app);

    StandInOptions options;
    for (const QString &entry : parser.values(account)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon > 0)
            options.accounts.insert(entry.left(colon), entry.mid(colon + 1));
    }
    options.fixedToken = parser.value(token);
    options.chunk = parser.value(chunk).toInt();
    options.greetingError = parser.isSet(greetingError);
    options.delayMs = parser.value(delay).toInt();
    options.closeAfterRequest = parser.isSet(closeAfter);
    options.zeroLength = parser.isSet(zeroLength);
    options.oversizeLength = parser.isSet(oversize);
    options.errorReply = parser.value(errorReply).toUtf8();
    options.heartbeat = parser.value(heartbeat).toUtf8();
    options.extraFrame = parser.value(extraFrame).toUtf8();
    options.lateFrame = parser.value(lateFrame).toUtf8();
    options.lateFrameMs = parser.value(lateFrameMs).toInt();
    options.silentGreeting = parser.isSet(silentGreeting);
    if (parser.isSet(endless))
        options.endlessPieceBytes = qMax(0, parser.value(endless).toInt());
    options.nesting.msPerJobSecond = parser.value(jobSecond).toInt();
    if (parser.isSet(jobError)) {
        const QString text = parser.value(jobError);
        const int colon = text.indexOf(QLatin1Char(':'));
        options.nesting.errorCode = text.left(colon).toInt();
        options.nesting.errorMessage = colon < 0 ? QString() : text.mid(colon + 1);
    }
    options.nesting.refuseCreate = parser.isSet(refuseCreate);
    options.seedJobs = parser.values(seedJob);
    if (parser.isSet(ownerUid)) {
        bool ok = false;
        const uint uid = parser.value(ownerUid).toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--owner-uid needs a user id\n");
            return 2;
        }
        options.owner = PeerOwner(uid_t(uid));
    }

    StandInServer server(options);
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    std::fprintf(stdout, "port %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
