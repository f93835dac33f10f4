#pragma once

// Benchmark figures by step and design size: each figure is printed as it
// comes, the best of the runs is kept (a loaded machine only ever adds time),
// and the table at the end shows the growth from one size to the next and,
// for a step that has one, whether the figures meet its target.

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

    void add(const QString &row, int size, double ms)
    {
        if (!m_figures.contains(row))
            m_order.append(row);
        QMap<int, double> &figures = m_figures[row];
        figures[size] = figures.contains(size) ? std::min(figures[size], ms) : ms;
        QTextStream(stdout)
            << QStringLiteral("%1 %2: %3 ms\n").arg(size, 6).arg(row, -m_labelWidth).arg(text(ms));
    }

    // The best figure of the row at that size; negative when there is none.
    double best(const QString &row, int size) const
    {
        return m_figures.value(row).value(size, -1.0);
    }

    // The row's figure at the largest size must stay below maxMs (none when
    // 0), and from one size to the next it may grow at most growthPer4x
    // times for four times the size (none when 0), in proportion for other
    // steps: a linear step grows 4 times, so 5 leaves room for noise only.
    void setTarget(const QString &row, double maxMs, double growthPer4x = 0.0)
    {
        m_targets[row] = { maxMs, growthPer4x };
    }

    // Whether every figure with a target met it.
    bool print(const QList<int> &sizes) const
    {
        QTextStream out(stdout);
        out << QStringLiteral("\n%1").arg(m_heading, -m_labelWidth);
        for (int size : sizes)
            out << QStringLiteral("%1 ms ").arg(size, 9);
        for (int i = 1; i < sizes.size(); ++i)
            out << QStringLiteral(" %1->%2").arg(sizes[i - 1]).arg(sizes[i]);
        if (!m_targets.isEmpty())
            out << QStringLiteral("  target");
        out << '\n';
        bool allMet = true;
        for (const QString &row : m_order) {
            const QMap<int, double> &figures = m_figures[row];
            out << QStringLiteral("%1").arg(row, -m_labelWidth);
            for (int size : sizes)
                out << QStringLiteral("%1").arg(text(figures.value(size, -1)), 13);
            const Target target = m_targets.value(row);
            bool met = true;
            for (int i = 1; i < sizes.size(); ++i) {
                const double before = figures.value(sizes[i - 1], 0);
                const double after = figures.value(sizes[i], 0);
                const QString ratio = before > 0.05 ? text(after / before) : QStringLiteral("-");
                out << QStringLiteral("%1").arg(ratio, 12);
                if (target.growthPer4x > 0.0 && before > 0.05) {
                    const double allowed
                        = target.growthPer4x / 4.0 * double(sizes[i]) / double(sizes[i - 1]);
                    met = met && after / before <= allowed;
                }
            }
            if (m_targets.contains(row)) {
                const double largest = sizes.isEmpty() ? 0.0 : figures.value(sizes.last(), 0);
                if (target.maxMs > 0.0)
                    met = met && largest < target.maxMs;
                out << QStringLiteral("  %1 %2").arg(targetText(target), met ? "met" : "MISSED");
                allMet = allMet && met;
            }
            out << '\n';
        }
        return allMet;
    }

private:
    struct Target
    {
        double maxMs = 0.0;
        double growthPer4x = 0.0;
    };

    static QString text(double value) { return QString::number(value, 'f', 2); }
    static QString targetText(const Target &target)
    {
        QStringList parts;
        if (target.maxMs > 0.0)
            parts << QStringLiteral("< %1 ms").arg(target.maxMs);
        if (target.growthPer4x > 0.0)
            parts << QStringLiteral("<= %1x per 4x").arg(target.growthPer4x);
        return parts.join(QStringLiteral(", "));
    }

    QString m_heading;
    int m_labelWidth;
    QStringList m_order;
    QMap<QString, QMap<int, double>> m_figures;
    QMap<QString, Target> m_targets;
};
