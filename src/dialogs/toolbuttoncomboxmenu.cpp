#include "dialogs/toolbuttoncomboxmenu.h"

#include "dialogs/dialogimages.h"
#include "dialogs/menucombox.h"

#include <QMouseEvent>

CToolButtonComboxMenu::CToolButtonComboxMenu(int type, int initialIndex, QWidget *parent)
    : QToolButton(parent)
    , m_type(type)
    , m_index(initialIndex)
    , m_menu(std::make_unique<CMenuCombox>())
{
    initDialogImages();
    m_menu->addEntries(type);
    connect(m_menu.get(), &CMenuCombox::OnSelect, this, &CToolButtonComboxMenu::Select);
    updateIcon();
}

CToolButtonComboxMenu::~CToolButtonComboxMenu() = default;

void CToolButtonComboxMenu::updateIcon()
{
    const QPixmap strips(CMenuCombox::stripPicture(m_type));
    const int rows = strips.height() / CMenuCombox::RowHeight;
    if (m_index < 0 || m_index >= rows) {
        setIcon(QIcon());
        return;
    }
    setIcon(QIcon(
        strips.copy(0, m_index * CMenuCombox::RowHeight, StripWidth, CMenuCombox::RowHeight)));
}

void CToolButtonComboxMenu::Select(int nIndex)
{
    m_index = nIndex;
    updateIcon();
    emit OnSelected(nIndex);
}

void CToolButtonComboxMenu::mousePressEvent(QMouseEvent *event)
{
    // The base class never sees the press (the menu is ours to open).
    event->accept();
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos()))
        return;
    m_menu->exec(mapToGlobal(QPoint(0, height())));
}
