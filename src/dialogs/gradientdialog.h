#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QVector>

#include <memory>

class CMenuColor;

namespace Ui {
class Gradient;
}

// One colour stop of a gradient.
struct GradientStop
{
    QColor color;
    // Position on the bar, 0.0 (left end) to 1.0 (right end).
    double offset = 0.0;
    // The stop the user picked last on the colour bar.
    bool selected = false;
};

// Composes a colour gradient: stops along a bar, one of four linear directions
// or a radial gradient with a movable focus, an opacity per stop. The result
// is one linearGradient or radialGradient element with its stops, without id
// (getGradientXml).
class CDlgGradient : public QDialog
{
    Q_OBJECT
public:
    enum Direction {
        LeftToRight = 0,
        TopToBottom = 1,
        Diagonal = 2,
        AntiDiagonal = 3,
        Radial = 4,
    };

    CDlgGradient();
    ~CDlgGradient() override;

    QString getGradientXml() const;

    QVector<GradientStop> stops() const { return m_stops; }
    int directionType() const { return m_type; }
    QPoint focusPoint() const { return m_focus; }
    QColor currentColor() const;

    // The gradient of stops for type painted on a w x h image. The radial
    // centre stays at (100, 100), the middle of the preview.
    QIcon gradientIcon(const QVector<GradientStop> &stops, int w, int h, int type) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void OnColorMenu();
    void OnColor(const QColor &color);
    void OnSlidervalueChanged(int value);
    void OncurrentHistoryIndexChanged(int index);
    void OnHeadToTail();
    void OnButton1();
    void OnButton2();
    void OnButton3();
    void OnButton4();
    void OnButton5();
    void OnOk();
    void OnCancel();

private:
    void fillTemplates();
    void updateColorBar();
    void updatePreview();
    void setCurrentColor(const QColor &color);
    void setDirection(int type);
    void setSliderFromAlpha(const QColor &color);

    // Colour bar positions: x clamped to the bar, its position t on the bar
    // and the hit distance in the same measure.
    int clampToBar(int x) const;
    double barPosition(int clampedX) const;
    double hitDistance() const;
    void selectOrAddStop(int x, int y, bool withMenu);
    void removeStopAt(int x);
    void dragSelectedStop(int x);

    void colorBarEvent(QEvent *event);
    void previewEvent(QEvent *event);

    std::unique_ptr<Ui::Gradient> ui;
    QVector<GradientStop> m_stops;
    int m_type = LeftToRight;
    QPoint m_focus { 100, 100 };
    QVector<QVector<GradientStop>> m_templates;
    bool m_draggingFocus = false;
    CMenuColor *m_menu = nullptr;
};
