// Local HTTPS stand-in of the online service, for tests and manual runs.
//
//   standin --cert leaf.pem --key leaf.key [--port N] [--upload-access-key AK
//           --upload-secret-key SK] [--upload-bucket NAME] [--signature-token T]
//           [--test-controls] [--keep FOLDER] [--secret FILE] [--quota BYTES]
//           [--header-limit BYTES] [--header-time MS] [--max-connections N]
//           [--max-per-peer N] [--owner-uid UID] [--write-config FILE --ca ca.pem]
//
// Listens on 127.0.0.1 and prints "PORT <n>" once it is ready. --keep keeps
// the saved designs in FOLDER between runs. --secret serves only the owner:
// the password of the first fixture account is the secret in FILE (made there,
// readable by the owner alone, when FILE does not exist), the other accounts
// cannot sign in, every request but the sign-in and those made before it needs
// a login token, and stored objects are served only under a path made from the
// secret. --quota limits the bytes of uploaded objects (1 GiB unless given).
// Each connection must bring a request header of at most --header-limit bytes
// (64 KiB) within --header-time ms (10 s); a request without the token or
// signature it needs is refused as soon as its header is in, before its
// body, and a body larger than its request needs is refused. A connection
// is served only when its far end belongs to the user running the stand-in
// (or to --owner-uid); others are closed as they come. At most
// --max-connections (64) connections are open, --max-per-peer (24) from one
// address. --write-config writes the program's
// service configuration for this run (addresses, the served key's pin, the CA
// file, upload keys made for the run when none are given, and with --secret
// the account and password to sign in with) before "PORT" is printed.
// Addresses:
//   /api/<path>, /regional/api/<path>   the JSON API (both API bases)
//   /addons/cms/api/arclist             article list (site root)
//   /getkpxtoken/?r=hz|hk|m1|e1         upload signature (header "token": the signature
//                                       token or a login token)
//   /oss/<region>/                      signed POST upload target
//   /upload/form                        form upload (token AK:sign:policy)
//   /storage/<key>                      stored objects (templates, saved designs, pictures);
//                                       with --secret /storage/<path made from it>/<key>
//   /branding/<name>                    the branding picture (no sign-in needed)
//   /.well-known/pins.json              pin list holding the served key's pin
// Only with --test-controls (tests):
//   GET /_standin/log, POST /_standin/log/clear   requests seen so far
//   POST /_standin/fault {"path", "mode", "ms", "body", "times"}: per-path faults (for the
//     next "times" requests only, when given), mode one of
//     401, 500, slow (ms), silence, badjson, array, reply (body), clear, reset,
//     raw (body {"status", "text", "contentType"}), drop (close without an answer),
//     redirect (body {"status" (307), "location"}), endless (a body that never ends;
//     body {"contentType", "announce": a Content-Length to claim}; with "ms", one byte
//     every ms), headers (header lines that never end; body {"line": true} for one
//     line that never ends; with "ms", one byte every ms).
//     "path" is absolute ("/api/user/index") or relative ("user/index" matches any prefix).

#include "httpserver.h"
#include "ownersecret.h"
#include "standinservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

#include <cstdio>

namespace {

QSslKey loadKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSslKey();
    const QByteArray pem = file.readAll();
    for (QSsl::KeyAlgorithm algorithm : { QSsl::Ec, QSsl::Rsa }) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

// A key for this run: 40 characters of the URL-safe Base64 alphabet.
QString runKey()
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString key;
    for (int i = 0; i < 40; ++i)
        key.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(64)]));
    return key;
}

// The service configuration the program reads (ZORBIX_SERVICE_CONFIG), for
// the service as it listens now. It holds the upload keys: the owner's alone.
bool writeServiceConfig(const QString &path, const QString &origin,
                        const StandInService::Options &options, const QString &caFile,
                        const QString &ownerAccount)
{
    QFile::remove(path);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("ApiBase"), origin + QStringLiteral("/api/"));
        ini.setValue(QStringLiteral("ApiBaseRegional"), origin + QStringLiteral("/regional/api/"));
        ini.setValue(QStringLiteral("PinnedKeys"), options.pin);
        ini.setValue(QStringLiteral("CaCertificates"), caFile);
        ini.setValue(QStringLiteral("StorageAccessKey"), options.uploadAccessKey);
        ini.setValue(QStringLiteral("StorageSecretKey"), options.uploadSecretKey);
        ini.setValue(QStringLiteral("FormUploadUrl"), origin + QStringLiteral("/upload/form"));
        ini.setValue(QStringLiteral("DesignBucket"), options.uploadBucket);
        ini.setValue(QStringLiteral("SignatureToken"), options.signatureToken);
        // Handed to the program, which offers them at sign-in.
        if (!options.ownerSecret.isEmpty()) {
            ini.setValue(QStringLiteral("SignInAccount"), ownerAccount);
            ini.setValue(QStringLiteral("SignInPassword"), options.ownerSecret);
        }
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption certOption(QStringLiteral("cert"),
                                        QStringLiteral("Server certificate (PEM)."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Private key (PEM)."),
                                       QStringLiteral("file"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port, 0 for any."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption accessOption(QStringLiteral("upload-access-key"),
                                          QStringLiteral("Access key of form uploads."),
                                          QStringLiteral("key"));
    const QCommandLineOption secretOption(QStringLiteral("upload-secret-key"),
                                          QStringLiteral("Secret key of form uploads."),
                                          QStringLiteral("key"));
    const QCommandLineOption bucketOption(QStringLiteral("upload-bucket"),
                                          QStringLiteral("Bucket of form uploads."),
                                          QStringLiteral("name"), QStringLiteral("zorbix-designs"));
    const QCommandLineOption signatureOption(QStringLiteral("signature-token"),
                                             QStringLiteral("Token of the signature endpoint."),
                                             QStringLiteral("token"));
    const QCommandLineOption controlsOption(
        QStringLiteral("test-controls"),
        QStringLiteral("Serve the request log and the fault orders of tests."));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Keep saved designs in this folder."),
                                        QStringLiteral("folder"));
    const QCommandLineOption configOption(
        QStringLiteral("write-config"),
        QStringLiteral("Write the program's service configuration for this run."),
        QStringLiteral("file"));
    const QCommandLineOption caOption(QStringLiteral("ca"),
                                      QStringLiteral("The CA the configuration names (PEM)."),
                                      QStringLiteral("file"));
    const QCommandLineOption ownerOption(
        QStringLiteral("secret"),
        QStringLiteral("Serve only the owner, whose secret is in this file (made when missing)."),
        QStringLiteral("file"));
    const QCommandLineOption quotaOption(QStringLiteral("quota"),
                                         QStringLiteral("Bytes uploaded objects may take."),
                                         QStringLiteral("bytes"), QString::number(qint64(1) << 30));
    const QCommandLineOption headerLimitOption(QStringLiteral("header-limit"),
                                               QStringLiteral("Largest request header, bytes."),
                                               QStringLiteral("bytes"), QStringLiteral("65536"));
    const QCommandLineOption headerTimeOption(
        QStringLiteral("header-time"),
        QStringLiteral("Time a connection has for its request header, ms."), QStringLiteral("ms"),
        QStringLiteral("10000"));
    const QCommandLineOption connectionsOption(QStringLiteral("max-connections"),
                                               QStringLiteral("Connections open at most."),
                                               QStringLiteral("count"), QStringLiteral("64"));
    const QCommandLineOption perPeerOption(QStringLiteral("max-per-peer"),
                                           QStringLiteral("Connections from one address at most."),
                                           QStringLiteral("count"), QStringLiteral("24"));
    const QCommandLineOption ownerUidOption(
        QStringLiteral("owner-uid"),
        QStringLiteral("The user whose connections are served (the one running it)."),
        QStringLiteral("uid"));
    parser.addOptions({ certOption, keyOption, portOption, accessOption, secretOption, bucketOption,
                        signatureOption, controlsOption, keepOption, configOption, caOption,
                        ownerOption, quotaOption, headerLimitOption, headerTimeOption,
                        connectionsOption, perPeerOption, ownerUidOption });
    parser.process(app);

    const QList<QSslCertificate> certificates
        = QSslCertificate::fromPath(parser.value(certOption), QSsl::Pem);
    const QSslKey key = loadKey(parser.value(keyOption));
    if (certificates.isEmpty() || key.isNull()) {
        std::fprintf(stderr, "standin: a PEM certificate (--cert) and key (--key) are needed\n");
        return 2;
    }

    StandInService::Options options;
    options.pin = QStringLiteral("sha256/")
        + QString::fromLatin1(QCryptographicHash::hash(certificates.first().publicKey().toDer(),
                                                       QCryptographicHash::Sha256)
                                  .toHex());
    options.uploadAccessKey = parser.value(accessOption);
    options.uploadSecretKey = parser.value(secretOption);
    options.uploadBucket = parser.value(bucketOption);
    options.signatureToken = parser.value(signatureOption);
    options.testControls = parser.isSet(controlsOption);
    options.keepFolder = parser.value(keepOption);
    options.quotaBytes = parser.value(quotaOption).toLongLong();
    if (parser.isSet(ownerOption)) {
        options.ownerSecretFile = parser.value(ownerOption);
        options.ownerSecret = OwnerSecret::readOrMake(options.ownerSecretFile);
        if (options.ownerSecret.isEmpty()) {
            std::fprintf(stderr, "standin: cannot read or make the secret %s\n",
                         qPrintable(parser.value(ownerOption)));
            return 2;
        }
    }
    const QString configFile = parser.value(configOption);
    if (!configFile.isEmpty()) {
        // Upload keys the caller did not give are made for this run.
        for (QString *key :
             { &options.uploadAccessKey, &options.uploadSecretKey, &options.signatureToken })
            if (key->isEmpty())
                *key = runKey();
    }
    StandInService service(options);

    HttpsServer server(
        certificates.first(), key,
        [&service](const HttpRequest &request) { return service.admit(request); },
        [&service](const HttpRequest &request) { return service.handle(request); });
    HttpsServer::Limits limits;
    limits.maxHeaderBytes = parser.value(headerLimitOption).toInt();
    limits.headerTimeMs = parser.value(headerTimeOption).toInt();
    limits.maxConnections = parser.value(connectionsOption).toInt();
    limits.maxPerPeer = parser.value(perPeerOption).toInt();
    server.setLimits(limits);
    if (parser.isSet(ownerUidOption)) {
        bool ok = false;
        const uint uid = parser.value(ownerUidOption).toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "standin: --owner-uid needs a user id\n");
            return 2;
        }
        server.setOwner(PeerOwner(uid_t(uid)));
    }
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "standin: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());
    service.start(origin);
    if (!configFile.isEmpty()
        && !writeServiceConfig(configFile, origin, options, parser.value(caOption),
                               service.ownerAccount())) {
        std::fprintf(stderr, "standin: cannot write %s\n", qPrintable(configFile));
        return 1;
    }
    std::printf("PORT %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
