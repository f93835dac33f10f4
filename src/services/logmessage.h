#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// The program's Qt message handler: each message becomes one line, appended to
// the day's file in the per-user application-data folder. Nothing goes to the
// console. Safe to call from any thread; a missing folder is made.
void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The folder of the log files.
QString logFolder();
// The log file of day: its date in Qt's text format followed by ".log".
QString logFilePath(const QDate &day);
