#pragma once

#include <QStyledItemDelegate>

// Paints a cell as a progress bar of the value the item holds under role, 0 to 100: a table
// of many jobs draws its bars without a widget per row.
class JobProgressDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    JobProgressDelegate(int role, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_role;
};
