#include "nesting/jobtablemodel.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <algorithm>

namespace {

// Runs of rows removed one by one cost the view and the list a shift each; past this many in
// one refresh the table is rebuilt at once.
constexpr int maxRemovedRuns = 64;

const char *const headers[JobTableModel::ColumnCount]
    = { QT_TRANSLATE_NOOP("OnlineNesterDialog", "Work Name"),
        QT_TRANSLATE_NOOP("OnlineNesterDialog", "Position"),
        QT_TRANSLATE_NOOP("OnlineNesterDialog", "Estimated Start"),
        QT_TRANSLATE_NOOP("OnlineNesterDialog", "Estimated Completed"),
        QT_TRANSLATE_NOOP("OnlineNesterDialog", "Efficiency(%)"),
        QT_TRANSLATE_NOOP("OnlineNesterDialog", "Progress") };

} // namespace

QString formatEstimatedStart(const QString &text)
{
    // Read as plain fields, not through the date parser: that looks the local zone up for
    // every row of a long list, and would not read a time in a daylight-saving gap at all.
    if (text.size() != 15 || text.at(8) != QLatin1Char('T'))
        return QString();
    for (int i = 0; i < 15; ++i) {
        if (i != 8 && (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')))
            return QString();
    }
    const auto number = [&text](int from, int length) { return text.midRef(from, length).toInt(); };
    if (!QDate(number(0, 4), number(4, 2), number(6, 2)).isValid()
        || !QTime(number(9, 2), number(11, 2), number(13, 2)).isValid())
        return QString();
    return text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2)
        + QLatin1Char(' ') + text.mid(9, 2) + QLatin1Char(':') + text.mid(11, 2) + QLatin1Char(':')
        + text.mid(13, 2);
}

JobTableModel::JobTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int JobTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JobTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JobTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const Row &r = m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return r.job.name;
        case 1:
            return r.job.position;
        case 2:
            return formatEstimatedStart(r.job.estimatedStart);
        case 3:
            return r.done;
        case 4:
            return r.job.efficient;
        default:
            return QVariant();
        }
    case Qt::ToolTipRole:
        if (column == 0)
            return r.job.name;
        if (column == 2)
            return formatEstimatedStart(r.job.estimatedStart);
        if (column == 3)
            return r.done;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (r.refreshed && column <= 4)
            return int(Qt::AlignCenter);
        if (!r.refreshed && column >= 1 && column <= 4)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::ForegroundRole:
        if (column == 3 && r.error)
            return QBrush(Qt::red);
        return QVariant();
    case JobRole:
        return column == 0 ? QVariant::fromValue(r.job) : QVariant();
    case JobIdRole:
        return column == 0 ? QVariant(r.job.jobId) : QVariant();
    case ProgressRole:
        return column == ProgressColumn ? QVariant(r.progress()) : QVariant();
    default:
        return QVariant();
    }
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("OnlineNesterDialog", headers[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

int JobTableModel::rowOf(const QString &jobId) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&jobId](const Row &r) { return r.job.jobId == jobId; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

void JobTableModel::keepOnly(const QHash<QString, int> &listed)
{
    finishChanges(); // replaced rows are told of before the rows move
    // The runs of rows to remove, last first, so that each run's rows keep their numbers.
    std::vector<std::pair<int, int>> runs;
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (listed.contains(m_rows[size_t(row)].job.jobId))
            continue;
        if (!runs.empty() && runs.back().first == row + 1)
            runs.back().first = row;
        else
            runs.emplace_back(row, row);
    }
    if (runs.empty())
        return;
    const auto gone = [&listed](const Row &r) { return !listed.contains(r.job.jobId); };
    if (runs.size() > size_t(maxRemovedRuns)) {
        beginResetModel();
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), gone), m_rows.end());
        endResetModel();
        return;
    }
    for (const auto &run : runs) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        m_rows.erase(m_rows.begin() + run.first, m_rows.begin() + run.second + 1);
        endRemoveRows();
    }
}

JobTableModel::Row &JobTableModel::edit(int index)
{
    m_changed.push_back(index);
    return m_rows[size_t(index)];
}

void JobTableModel::append(std::vector<Row> rows)
{
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

void JobTableModel::finishChanges()
{
    std::sort(m_changed.begin(), m_changed.end());
    size_t i = 0;
    while (i < m_changed.size()) {
        size_t j = i;
        while (j + 1 < m_changed.size() && m_changed[j + 1] <= m_changed[j] + 1)
            ++j;
        emit dataChanged(index(m_changed[i], 0), index(m_changed[j], ColumnCount - 1));
        i = j + 1;
    }
    m_changed.clear();
}

void JobTableModel::removeJob(const QString &jobId)
{
    const int row = rowOf(jobId);
    if (row < 0)
        return;
    finishChanges();
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}
