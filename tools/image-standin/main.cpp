#include "imagestandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {

// The service the configuration names: tokens are checked with its
// "user/index", trusting the CA the configuration names.
bool checkTokensWith(ImageStandin &standin, const QString &configFile)
{
    const QSettings config(configFile, QSettings::IniFormat);
    const QString apiBase = config.value(QStringLiteral("ApiBase")).toString();
    QString ca = config.value(QStringLiteral("CaCertificates")).toString();
    if (apiBase.isEmpty() || ca.isEmpty())
        return false;
    if (QFileInfo(ca).isRelative())
        ca = QFileInfo(configFile).absoluteDir().filePath(ca);
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(ca, QSsl::Pem);
    if (authorities.isEmpty())
        return false;
    standin.setTokenCheck(QUrl(apiBase).resolved(QUrl(QStringLiteral("user/index"))), authorities);
    return true;
}

// Names this stand-in as the program's image server in the configuration.
bool registerIn(const QString &configFile, const QString &address)
{
    {
        QSettings config(configFile, QSettings::IniFormat);
        config.setValue(QStringLiteral("ImageServer"), address);
        config.sync();
        if (config.status() != QSettings::NoError)
            return false;
    }
    // It holds the service's keys: the owner's alone, as it was.
    return QFile::setPermissions(configFile, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Runs the background-removal stand-in until interrupted:
//   image-standin --token <token> [--port <port>] [--mode answer|half|error|mute]
//   image-standin --service-config <services.ini> [--port <port>]
// With --service-config the tokens are checked with the service that file
// names, and the file is given this stand-in's address as "ImageServer".
int main(int argc, char *argv[])
{
    // No display: it only reads and writes pictures.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
                                         QStringLiteral("Expected Authorization value."),
                                         QStringLiteral("token"));
    const QCommandLineOption configOption(
        QStringLiteral("service-config"),
        QStringLiteral("The program's service configuration: check tokens with its service "
                       "and name this stand-in in it."),
        QStringLiteral("file"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("answer, half, error or mute."),
                                        QStringLiteral("mode"), QStringLiteral("answer"));
    parser.addOptions({ portOption, tokenOption, configOption, modeOption });
    parser.process(app);

    ImageStandin standin;
    standin.setExpectedToken(parser.value(tokenOption).toUtf8());
    const QString configFile = parser.value(configOption);
    if (!configFile.isEmpty() && !checkTokensWith(standin, configFile)) {
        QTextStream(stderr) << "image-standin: " << configFile
                            << " names no service (ApiBase) and CA (CaCertificates)\n";
        return 2;
    }
    const QString mode = parser.value(modeOption);
    if (mode == QLatin1String("half"))
        standin.setMode(ImageStandin::Mode::HalfSize);
    else if (mode == QLatin1String("error"))
        standin.setMode(ImageStandin::Mode::ServerError);
    else if (mode == QLatin1String("mute"))
        standin.setMode(ImageStandin::Mode::Mute);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535 || !standin.listen(quint16(port))) {
        QTextStream(stderr) << "image-standin: cannot listen on 127.0.0.1:"
                            << parser.value(portOption) << '\n';
        return 1;
    }
    if (!configFile.isEmpty() && !registerIn(configFile, standin.address())) {
        QTextStream(stderr) << "image-standin: cannot write " << configFile << '\n';
        return 1;
    }
    QTextStream(stdout) << standin.address() << Qt::endl;
    return app.exec();
}
