#include "services/logmessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

// One writer at a time, so lines from several threads never interleave.
QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

QString lineFormat(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("%1 Debug: %2 (%3:%4, %5)");
    case QtWarningMsg:
        return QStringLiteral("%1 Warning: %2 (%3:%4, %5)");
    case QtCriticalMsg:
        return QStringLiteral("%1 Critical: %2 (%3:%4, %5)");
    case QtFatalMsg:
        return QStringLiteral("%1 Fatal: %2 (%3:%4, %5)");
    case QtInfoMsg:
        break;
    }
    return QStringLiteral("%1 Info: %2 (%3:%4, %5)");
}

} // namespace

QString logFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString logFilePath(const QDate &day)
{
    return QDir(logFolder()).filePath(day.toString(Qt::TextDate) + QStringLiteral(".log"));
}

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QDateTime now = QDateTime::currentDateTime();
    // All five parts at once: a "%1" inside the message stays as it is.
    const QString line
        = lineFormat(type).arg(now.toString(Qt::TextDate), QString::fromUtf8(message.toUtf8()),
                               QString::fromUtf8(context.file), QString::number(context.line),
                               QString::fromUtf8(context.function));
    const QByteArray bytes = line.toUtf8() + '\n';

    const QMutexLocker lock(&logMutex());
    QFile file(logFilePath(now.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The folder may have gone since start-up; without it the line is lost.
        if (!QDir().mkpath(logFolder()) || !file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(bytes);
}
