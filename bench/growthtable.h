#pragma once

// Benchmark figures by step and design size: each figure is printed as it
// comes, the best of the runs is kept (a loaded machine only ever adds time),
// and the table at the end shows the growth from one size to the next.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

class GrowthTable
{
public:
    // heading names the first column, labelWidth its width in characters.
    GrowthTable(const QString &heading, int labelWidth)
        : m_heading(heading)
        , m_labelWidth(labelWidth)
    {
    }

    void add(const QString &row, int pieces, double ms)
    {
        if (!m_figures.contains(row))
            m_order.append(row);
        QMap<int, double> &figures = m_figures[row];
        figures[pieces] = figures.contains(pieces) ? std::min(figures[pieces], ms) : ms;
        QTextStream(stdout) << QStringLiteral("%1 %2: %3 ms\n")
                                   .arg(pieces, 6)
                                   .arg(row, -m_labelWidth)
                                   .arg(text(ms));
    }

    void print(const QList<int> &sizes) const
    {
        QTextStream out(stdout);
        out << QStringLiteral("\n%1").arg(m_heading, -m_labelWidth);
        for (int size : sizes)
            out << QStringLiteral("%1 ms ").arg(size, 9);
        for (int i = 1; i < sizes.size(); ++i)
            out << QStringLiteral(" %1->%2").arg(sizes[i - 1]).arg(sizes[i]);
        out << '\n';
        for (const QString &row : m_order) {
            const QMap<int, double> &figures = m_figures[row];
            out << QStringLiteral("%1").arg(row, -m_labelWidth);
            for (int size : sizes)
                out << QStringLiteral("%1").arg(text(figures.value(size, -1)), 13);
            for (int i = 1; i < sizes.size(); ++i) {
                const double before = figures.value(sizes[i - 1], 0);
                const double after = figures.value(sizes[i], 0);
                const QString ratio = before > 0.05 ? text(after / before) : QStringLiteral("-");
                out << QStringLiteral("%1").arg(ratio, 12);
            }
            out << '\n';
        }
    }

private:
    static QString text(double value) { return QString::number(value, 'f', 2); }

    QString m_heading;
    int m_labelWidth;
    QStringList m_order;
    QMap<QString, QMap<int, double>> m_figures;
};
