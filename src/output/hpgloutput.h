#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QCommandLineParser;

// Reads the cutting options into HpglOptions::current() and turns designs
// into whole HPGL jobs. Made on the stack for one conversion.
class HpglOutput : public QObject
{
    Q_OBJECT

public:
    explicit HpglOutput(QObject *parent = nullptr);

    // Declares the eighteen options on parser and reads arguments into the
    // process-wide record, rewriting every field. Elements "--name=value" set
    // an option (the last one wins, the first element counts too); other
    // elements are ignored, undeclared options included.
    void parseOptions(QCommandLineParser &parser, const QStringList &arguments);
};
