#include "dialogs/menucombox.h"

#include "dialogs/dialogimages.h"

#include <QGridLayout>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

namespace {
constexpr int kEntrySpacing = 5;
} // namespace

CMenuCombox::CMenuCombox(QWidget *parent)
    : QMenu(parent)
{
    initDialogImages();
}

QString CMenuCombox::stripPicture(int type)
{
    return type == 0 ? QStringLiteral(":/images/linewidth.png")
                     : QStringLiteral(":/images/linetype.png");
}

void CMenuCombox::addEntries(int type)
{
    const QPixmap strips(stripPicture(type));
    auto *widget = new QWidget;
    auto *layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kEntrySpacing);

    const int rows = strips.height() / RowHeight;
    const QSize entrySize(EntryWidth, RowHeight);
    for (int k = 0; k < rows; ++k) {
        const QIcon icon(strips.copy(QRect(QPoint(0, k * RowHeight), entrySize)));
        auto *action = new QAction(icon, QString(), widget);
        action->setData(k);
        connect(action, &QAction::triggered, this, &CMenuCombox::OnSelected);
        auto *button = new QToolButton(widget);
        button->setFixedSize(entrySize);
        button->setIconSize(entrySize);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setDefaultAction(action);
        layout->addWidget(button, k, 0);
    }
    m_entryCount += rows;

    auto *entries = new QWidgetAction(this);
    entries->setDefaultWidget(widget);
    addAction(entries);
}

void CMenuCombox::OnSelected()
{
    if (const auto *action = qobject_cast<QAction *>(sender())) {
        bool isInt = false;
        const int index = action->data().toInt(&isInt);
        emit OnSelect(isInt ? index : 0);
    }
    hide();
}
