/*
 * Decodes encoded pictures held in memory and shows them one at a time in a graphics scene. The
 * setters and the previous and next steps change m_pictures and m_index and then go through
 * showCurrent, which rebuilds the scene and the counter and has fitNatural centre the result. The
 * buttons and the counter are child widgets outside the scene, so zooming leaves them alone and
 * placeControls has to move them after a resize. The mouse position decides which button's opacity
 * effect is animated.
 */
#include "mainwindow/imageviewer.h"

#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// Half of this equals the 20px border-radius in kButtonStyle, which makes the buttons round;
// change both together.
constexpr int kButtonSize = 40;
constexpr int kButtonMargin = 20;

const char kButtonStyle[] = "QPushButton {   background: rgba(30, 30, 46, 180);   color: white;   "
                            "border: 1px solid #cba6f7;   border-radius: 20px;}"
                            "QPushButton:hover {   background: rgba(49, 50, 68, 220);}";

const char kCounterStyle[]
    = "QLabel {background-color: rgba(0, 0, 0, 120);color: white;padding: 5px 10px;"
      "border-radius: 10px;font: 10pt 'Segoe UI';}";

// Hands the opacity effect back through effect so that fade can animate it later. The button owns
// the effect; at opacity 0 it is invisible but still takes clicks.
QPushButton *makeButton(const QString &text, const QString &toolTip, QWidget *parent,
                        QGraphicsOpacityEffect *&effect)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(toolTip);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(0.0);
    button->setGraphicsEffect(effect);
    return button;
}

} // namespace

ImageViewer::ImageViewer(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    // Wheel zoom keeps the scene point under the cursor in place.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("background: #1e1e2e;"));
    setMouseTracking(true);

    m_previous = makeButton(QStringLiteral("<"), tr("Previous"), this, m_previousEffect);
    m_next = makeButton(QStringLiteral(">"), tr("Next"), this, m_nextEffect);
    connect(m_previous, &QPushButton::clicked, this, &ImageViewer::showPrevious);
    connect(m_next, &QPushButton::clicked, this, &ImageViewer::showNext);

    m_counter = new QLabel(this);
    m_counter->setStyleSheet(QString::fromLatin1(kCounterStyle));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setFixedSize(100, 30);
    m_counter->hide();
    placeControls();
}

void ImageViewer::setImagePaths(const QByteArrayList &pictures)
{
    if (pictures.isEmpty())
        return;
    m_pictures = pictures;
    m_index = 0;
    showCurrent();
}

void ImageViewer::setImagePathsAt(const QByteArrayList &pictures, int index)
{
    m_pictures = pictures;
    m_index = index;
    showCurrent();
}

void ImageViewer::showNext()
{
    if (m_pictures.isEmpty() || m_index >= m_pictures.size() - 1)
        return;
    ++m_index;
    showCurrent();
}

void ImageViewer::showPrevious()
{
    if (m_pictures.isEmpty() || m_index <= 0)
        return;
    --m_index;
    showCurrent();
}

void ImageViewer::showCurrent()
{
    if (m_pictures.isEmpty())
        return;
    // Clearing the scene deletes the old pixmap item, so m_item would dangle if it were not reset
    // here.
    m_scene->clear();
    m_item = nullptr;
    const int shown = qBound(0, m_index, m_pictures.size() - 1);
    QPixmap pixmap;
    // Bytes that cannot be decoded, an empty array among them, give a grey placeholder. The
    // painter lives only inside this block, so painting has ended before the scene gets the
    // pixmap.
    if (!pixmap.loadFromData(m_pictures.at(shown))) {
        pixmap = QPixmap(800, 600);
        pixmap.fill(Qt::darkGray);
        QPainter painter(&pixmap);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Arial"), 24));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, tr("Image Not Found"));
    }
    m_item = m_scene->addPixmap(pixmap);
    // Set for each picture, because a scene left to work out its own rectangle grows but does not
    // shrink, and a small picture after a large one would sit off centre.
    m_scene->setSceneRect(m_item->boundingRect());
    fitNatural();

    if (m_pictures.size() < 2) {
        m_counter->hide();
    } else {
        m_counter->setText(QStringLiteral("%1/%2").arg(m_index + 1).arg(m_pictures.size()));
        m_counter->show();
    }
}

void ImageViewer::fitNatural()
{
    // A resize can arrive before the first picture is set.
    if (!m_item)
        return;
    // Fitting centres the view on the picture; resetting the transformation
    // then shows it at its natural size, still centred.
    fitInView(m_item, Qt::KeepAspectRatio);
    resetTransform();
    centerOn(m_item);
}

void ImageViewer::placeControls()
{
    // In an 800 by 600 view the buttons sit at y = (600 - 40) / 2 = 280, the next one at x = 800 -
    // 40 - 20 = 740.
    const int y = (height() - kButtonSize) / 2;
    m_previous->move(kButtonMargin, y);
    m_next->move(width() - kButtonSize - kButtonMargin, y);
    m_counter->move(20, 20);
}

void ImageViewer::fade(QGraphicsOpacityEffect *effect, bool in)
{
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(300);
    // Starting from the present opacity lets a fade that reverses halfway go on without a jump.
    animation->setStartValue(effect->opacity());
    animation->setEndValue(in ? 1.0 : 0.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        showPrevious();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        showNext();
        break;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

void ImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    // At a width of 800 the left band ends at 120 and the right one begins at 680; between them
    // both buttons fade out.
    const double x = event->pos().x();
    if (x < 0.15 * width()) {
        fade(m_previousEffect, true);
    } else if (x > 0.85 * width()) {
        fade(m_nextEffect, true);
    } else {
        fade(m_previousEffect, false);
        fade(m_nextEffect, false);
    }
}

void ImageViewer::leaveEvent(QEvent *event)
{
    QGraphicsView::leaveEvent(event);
    fade(m_previousEffect, false);
    fade(m_nextEffect, false);
}

void ImageViewer::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // This also drops any wheel zoom, since fitNatural resets the transformation.
    fitNatural();
    placeControls();
}

void ImageViewer::wheelEvent(QWheelEvent *event)
{
    // The factors are reciprocal, so one step in and one step out return to the same scale.
    const double factor = event->angleDelta().y() < 0 ? ZoomOut : ZoomIn;
    scale(factor, factor);
    event->accept();
}
