#include "imagestandin.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

// Runs the background-removal stand-in until interrupted:
//   image-standin --token <token> [--port <port>] [--mode answer|error|mute]
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
                                         QStringLiteral("Expected Authorization value."),
                                         QStringLiteral("token"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("answer, error or mute."),
                                        QStringLiteral("mode"), QStringLiteral("answer"));
    parser.addOptions({ portOption, tokenOption, modeOption });
    parser.process(app);

    ImageStandin standin;
    standin.setExpectedToken(parser.value(tokenOption).toUtf8());
    const QString mode = parser.value(modeOption);
    if (mode == QLatin1String("error"))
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
    QTextStream(stdout) << standin.address() << Qt::endl;
    return app.exec();
}
