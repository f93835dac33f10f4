#pragma once

#include <QColor>
#include <QMenu>

#include <array>

// The colour menu: "transparent", a grid of 48 colours and "more color"; in
// the fill mode also "gradual" and "pattern", which run the gradient and
// pattern dialogs through the dialog launcher and hand on their fill
// fragment.
class CMenuColor : public QMenu
{
    Q_OBJECT
public:
    enum Mode { PlainPalette = 0, FillPalette = 1 };
    static constexpr int GridRows = 6;
    static constexpr int GridColumns = 8;

    CMenuColor(int mode, QWidget *parent);

    // The grid colours, row by row, left to right.
    static const std::array<QRgb, GridRows * GridColumns> &paletteColors();

signals:
    void colorSelected(const QColor &color);
    void colorSelectedRadient(const QString &fragment);
    void colorSelectedPattern(const QString &fragment);

public slots:
    void OnColorSelected();
    void OnMoreColor();
    void OnRadient();
    void OnPattern();

private:
    QWidget *buildGrid();
};
