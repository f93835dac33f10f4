#pragma once

// Helpers shared by the cutter back-end tests: running a plotter to its end,
// reading its status lines and building device records. Header-only, so the
// support library needs no link to the output library.

#include "output/abstractplotter.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <initializer_list>

namespace ZorbixTest {

// The result a run finished with, its red status lines and all of them.
struct PlotterRun
{
    int result = 99;
    QStringList redLines;
    QStringList lines;
};

inline PlotterRun runPlotter(AbstractPlotter &plotter)
{
    PlotterRun run;
    QObject::connect(&plotter, &AbstractPlotter::statusUpdate, [&run](QString text, QColor colour) {
        if (colour == QColor(Qt::red))
            run.redLines << text;
        run.lines << text;
    });
    QObject::connect(&plotter, &AbstractPlotter::finished,
                     [&run](int result) { run.result = result; });
    plotter.process();
    return run;
}

// Status lines of a spy on statusUpdate, as "text #colour".
inline QStringList statusLines(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &args : spy)
        lines << args.at(0).toString() + QLatin1Char(' ') + args.at(1).value<QColor>().name();
    return lines;
}

// base with the given fields added or replaced.
inline QJsonObject recordWith(QJsonObject base,
                              std::initializer_list<QPair<QString, QJsonValue>> values)
{
    for (const auto &value : values)
        base.insert(value.first, value.second);
    return base;
}

} // namespace ZorbixTest
