#include "nesting/jobprogressdelegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

JobProgressDelegate::JobProgressDelegate(int role, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_role(role)
{
}

void JobProgressDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // The cell's own background and selection first, the bar inside it.
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionProgressBar bar;
    bar.initFrom(option.widget);
    bar.state = option.state;
    bar.direction = option.direction;
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.fontMetrics = option.fontMetrics;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = qBound(0, index.data(m_role).toInt(), 100);
    bar.textVisible = false;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}
