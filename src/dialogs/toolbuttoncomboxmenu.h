#pragma once

#include <QToolButton>

#include <memory>

class CMenuCombox;

// The line width (type 0) or dash type (type 1) button of the tool bars: it
// shows the strip of the current entry and opens the strip menu on a press.
class CToolButtonComboxMenu : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int StripWidth = 100;

    CToolButtonComboxMenu(int type, int initialIndex, QWidget *parent);
    ~CToolButtonComboxMenu() override;

    int type() const { return m_type; }
    int currentIndex() const { return m_index; }
    CMenuCombox *stripMenu() const { return m_menu.get(); }

signals:
    void OnSelected(int nIndex);

public slots:
    void Select(int nIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateIcon();

    const int m_type;
    int m_index;
    std::unique_ptr<CMenuCombox> m_menu;
};
