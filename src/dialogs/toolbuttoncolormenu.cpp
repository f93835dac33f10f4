#include "dialogs/toolbuttoncolormenu.h"

#include "dialogs/dialogimages.h"
#include "dialogs/menucolor.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QString basePicture(int type)
{
    switch (type) {
    case CToolButtonColorMenu::TextColor:
        return QStringLiteral(":/images/textcolor.png");
    case CToolButtonColorMenu::StrokeColor:
        return QStringLiteral(":/images/linecolor.png");
    default:
        return QStringLiteral(":/images/fillcolor.png");
    }
}
} // namespace

CToolButtonColorMenu::CToolButtonColorMenu(int type, const QColor &initial, QWidget *parent)
    : QToolButton(parent)
    , m_type(type)
    , m_color(initial)
{
    initDialogImages();
    // The menu belongs to the button's parent, as the tool bar's other
    // widgets do; a button without parent keeps it itself.
    m_menu = new CMenuColor(type == FillColor ? CMenuColor::FillPalette : CMenuColor::PlainPalette,
                            parent ? parent : this);
    connect(m_menu, &CMenuColor::colorSelected, this, &CToolButtonColorMenu::OnColorSelect);
    connect(m_menu, &CMenuColor::colorSelectedRadient, this,
            &CToolButtonColorMenu::OncolorSelectedRadient);
    connect(m_menu, &CMenuColor::colorSelectedPattern, this,
            &CToolButtonColorMenu::OncolorSelectedPattern);
    updateIcon();
}

void CToolButtonColorMenu::updateIcon()
{
    setIconSize(QSize(32, 24));
    QPixmap picture(basePicture(m_type));
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(m_color, Qt::SolidPattern));
        painter.drawRect(colorBarRect());
    }
    setIcon(QIcon(picture));
}

void CToolButtonColorMenu::OnColorSelect(const QColor &color)
{
    m_color = color;
    updateIcon();
    emit ColorSelected(m_color);
}

void CToolButtonColorMenu::OncolorSelectedRadient(const QString &fragment)
{
    emit colorSelectedRadient(fragment);
}

void CToolButtonColorMenu::OncolorSelectedPattern(const QString &fragment)
{
    emit colorSelectedPattern(fragment);
}

void CToolButtonColorMenu::mousePressEvent(QMouseEvent *event)
{
    // The base class never sees the press: the button is never shown pressed
    // and emits no clicked of its own.
    event->accept();
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos()))
        return;
    if (event->pos().x() >= MenuAreaX) {
        m_menu->exec(mapToGlobal(QPoint(0, height())));
        return;
    }
    updateIcon();
    emit ColorSelected(m_color);
}
