// Local HTTPS stand-in of the online service, for tests and manual runs.
//
//   standin --cert leaf.pem --key leaf.key [--port N] [--upload-access-key AK
//           --upload-secret-key SK] [--upload-bucket NAME] [--signature-token T]
//           [--test-controls] [--keep FOLDER] [--write-config FILE --ca ca.pem]
//
// Listens on 127.0.0.1 and prints "PORT <n>" once it is ready. --keep keeps
// the saved designs in FOLDER between runs. --write-config writes the
// program's service configuration for this run (addresses, the served key's
// pin, the CA file, upload keys made for the run when none are given) before
// "PORT" is printed. Addresses:
//   /api/<path>, /regional/api/<path>   the JSON API (both API bases)
//   /addons/cms/api/arclist             article list (site root)
//   /getkpxtoken/?r=hz|hk|m1|e1         upload signature (header "token": the signature
//                                       token or a login token)
//   /oss/<region>/                      signed POST upload target
//   /upload/form                        form upload (token AK:sign:policy)
//   /storage/<key>                      stored objects (templates, saved designs, pictures)
//   /.well-known/pins.json              pin list holding the served key's pin
// Only with --test-controls (tests):
//   GET /_standin/log, POST /_standin/log/clear   requests seen so far
//   POST /_standin/fault {"path", "mode", "ms", "body", "times"}: per-path faults (for the
//     next "times" requests only, when given), mode one of
//     401, 500, slow (ms), silence, badjson, array, reply (body), clear, reset,
//     raw (body {"status", "text", "contentType"}), drop (close without an answer),
//     redirect (body {"status" (307), "location"}), endless (a body that never ends;
//     body {"contentType", "announce": a Content-Length to claim}).
//     "path" is absolute ("/api/user/index") or relative ("user/index" matches any prefix).

#include "httpserver.h"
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
                        const StandInService::Options &options, const QString &caFile)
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
    parser.addOptions({ certOption, keyOption, portOption, accessOption, secretOption, bucketOption,
                        signatureOption, controlsOption, keepOption, configOption, caOption });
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
    const QString configFile = parser.value(configOption);
    if (!configFile.isEmpty()) {
        // Upload keys the caller did not give are made for this run.
        for (QString *key :
             { &options.uploadAccessKey, &options.uploadSecretKey, &options.signatureToken })
            if (key->isEmpty())
                *key = runKey();
    }
    StandInService service(options);

    HttpsServer server(certificates.first(), key,
                       [&service](const HttpRequest &request) { return service.handle(request); });
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "standin: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());
    service.start(origin);
    if (!configFile.isEmpty()
        && !writeServiceConfig(configFile, origin, options, parser.value(caOption))) {
        std::fprintf(stderr, "standin: cannot write %s\n", qPrintable(configFile));
        return 1;
    }
    std::printf("PORT %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
