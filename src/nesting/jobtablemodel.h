#pragma once

#include "common/corvane/src/service/onlinenesterjob.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

// "yyyyMMddThhmmss" as "yyyy-MM-dd hh:mm:ss"; empty for "0", an empty text
// or a text that does not read.
QString formatEstimatedStart(const QString &text);

// The operator's jobs as the online nesting dialog shows them, one row per job: name,
// position, estimated start, completion (or the error), efficiency and a progress bar.
// A refresh rewrites the rows it changes and tells the view once per run of changed rows, so
// a long list costs the view only the rows it shows.
class JobTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Column 0 holds the row's record under JobRole and its id under JobIdRole; the progress
    // column its bar's value under ProgressRole.
    static constexpr int JobRole = Qt::UserRole + 1;
    static constexpr int JobIdRole = Qt::UserRole + 2;
    static constexpr int ProgressRole = Qt::UserRole + 3;
    static constexpr int ProgressColumn = 5;
    static constexpr int ColumnCount = 6;

    struct Row
    {
        OnlineNesterJob job;
        QString done; // the completion shown, or the error text
        double shownPercent = 0; // the number done shows; 0 for an error
        bool error = false;
        // Rows written by a refresh are centred; new ones keep their numbers to the right.
        bool refreshed = false;

        // The bar: the whole part of the completion shown.
        int progress() const { return int(shownPercent); }
    };

    explicit JobTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const Row &row(int row) const { return m_rows[size_t(row)]; }
    // The row of the job; -1 when it has none.
    int rowOf(const QString &jobId) const;

    // Removes every row whose job is not a key of listed.
    void keepOnly(const QHash<QString, int> &listed);
    // The row at index, to be rewritten; the view learns of it at finishChanges().
    Row &edit(int index);
    // Adds rows at the end.
    void append(std::vector<Row> rows);
    // Tells the view of the rows replaced since the last call, once per run of them.
    void finishChanges();
    void removeJob(const QString &jobId);

private:
    std::vector<Row> m_rows;
    std::vector<int> m_changed; // rows replaced since finishChanges()
};
