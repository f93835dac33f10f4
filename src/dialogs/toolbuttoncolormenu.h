#pragma once

#include <QColor>
#include <QToolButton>

class CMenuColor;

// A colour button of the tool bars: a symbol with a bar of the current colour
// under it. A press on the symbol applies the current colour again; a press
// right of it opens the colour menu.
class CToolButtonColorMenu : public QToolButton
{
    Q_OBJECT
public:
    enum Type { TextColor = 0, StrokeColor = 1, FillColor = 2 };
    // Presses left of this x apply the current colour; the rest opens the menu.
    static constexpr int MenuAreaX = 24;
    // Where the colour bar sits on the icon.
    static constexpr QRect colorBarRect() { return QRect(0, 20, 20, 4); }

    // The menu offers gradients and patterns only for the fill colour.
    CToolButtonColorMenu(int type, const QColor &initial, QWidget *parent);

    int type() const { return m_type; }
    QColor currentColor() const { return m_color; }
    CMenuColor *colorMenu() const { return m_menu; }

signals:
    void ColorSelected(const QColor &color);
    void colorSelectedRadient(const QString &fragment);
    void colorSelectedPattern(const QString &fragment);

public slots:
    void OnColorSelect(const QColor &color);
    void OncolorSelectedRadient(const QString &fragment);
    void OncolorSelectedPattern(const QString &fragment);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateIcon();

    const int m_type;
    QColor m_color;
    CMenuColor *m_menu = nullptr;
};
