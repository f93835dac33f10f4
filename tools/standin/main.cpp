// Local HTTPS stand-in of the online service, for tests and manual runs.
//
//   standin --cert leaf.pem --key leaf.key [--port N] [--upload-access-key AK
//           --upload-secret-key SK] [--upload-bucket NAME] [--signature-token T]
//
// Listens on 127.0.0.1 and prints "PORT <n>" once it is ready. Addresses:
//   /api/<path>, /regional/api/<path>   the JSON API (both API bases)
//   /addons/cms/api/arclist             article list (site root)
//   /getkpxtoken/?r=hz|hk|m1|e1         upload signature (header "token": the signature
//                                       token or a login token)
//   /oss/<region>/                      signed POST upload target
//   /upload/form                        form upload (token AK:sign:policy)
//   /storage/<key>                      stored objects (templates, saved designs, pictures)
//   /.well-known/pins.json              pin list holding the served key's pin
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
    parser.addOptions({ certOption, keyOption, portOption, accessOption, secretOption, bucketOption,
                        signatureOption });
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
    StandInService service(options);

    HttpsServer server(certificates.first(), key,
                       [&service](const HttpRequest &request) { return service.handle(request); });
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "standin: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    service.start(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    std::printf("PORT %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
