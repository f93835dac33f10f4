#pragma once

#include <QDialog>
#include <QSize>
#include <QSizeF>

#include <array>
#include <memory>

namespace Ui {
class UICanvas;
}

// The canvas presets (width x height in millimetres): the height is the film
// width, the width the film length.
extern const std::array<QSize, 9> canvasPresetSizes;

// Chooses the display unit and the canvas size. On OK it checks a typed size,
// stores the settings "unit" and "canvas" and closes; the caller then reads
// getCanvasSize(). Sizes are shown height first ("width*length" in the
// operator's words).
class DlgCanvas : public QDialog
{
    Q_OBJECT
public:
    explicit DlgCanvas(QWidget *parent = nullptr);
    ~DlgCanvas() override;

    // The chosen size in millimetres; the empty size (-1 x -1) for a typed
    // text that is not two parts around "*".
    QSizeF getCanvasSize() const;

    // "%1*%2": height then width, each with two decimals and a trailing blank.
    static QString sizeText(const QSizeF &millimetres, int unit);

public slots:
    void accept() override;

private slots:
    void refillPresets(bool millimetres);

private:
    void fillPresets(int unit);

    std::unique_ptr<Ui::UICanvas> ui;
};
