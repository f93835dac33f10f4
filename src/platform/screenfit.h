#pragma once

#include <QObject>

class QWidget;

// Keeps every dialog the program shows within the free area of its screen
// (the screen less its task bars, with room for the window's frame): a
// dialog sized by its form, or by a larger screen, would leave its buttons
// out of reach on a laptop at 200 %. A dialog never becomes smaller than its
// layout's minimum; that minimum is what each form must keep small.
// Installed once on the application object.
class ScreenFit : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Shrinks the window to the free area of its screen and moves it into
    // that area.
    static void fit(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
