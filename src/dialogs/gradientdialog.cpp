/*
 * Edits a list of colour stops and writes it out as an SVG gradient element. Mouse events on the
 * two labels arrive through eventFilter: the colour bar selects, adds, drags and removes stops,
 * the preview moves the radial focus. Colour and opacity changes meet in setCurrentColor, which
 * also recolours the selected stop; the current colour itself is kept as a property of the pick
 * button. The bar and the preview are both painted through gradientIcon. Inserting, removing and
 * export rely on m_stops being sorted by offset, with stops at or close to 0 and 1.
 */
#include "dialogs/gradientdialog.h"

#include "dialogs/dialogimages.h"
#include "dialogs/menucolor.h"
#include "dialogs/svgxmlnode.h"
#include "model/svgconfig.h"
#include "ui_gradientdialog.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {
// Free space left and right of the strip. A marker reaches 8 pixels to both sides of its stop, so
// the one at offset 0 spans x 12 to 28 and is not cut off.
constexpr int kBarMargin = 20;
constexpr int kStripHeight = 40;
// Holds the strip (y 0 to 40) and the markers below it (y 40 to 58).
constexpr int kBarImageHeight = 70;
constexpr int kHitPixels = 8;
constexpr int kFocusRadius = 8;
// Half the side of the square around the focus in which a press starts a drag.
constexpr int kFocusGrab = 8;
// Side of the preview in pixels. The focus is kept in these pixels and divided by this size on
// export.
constexpr double kPreviewSize = 200.0;
const char *const kColorProperty = "color";

QPixmap swatch(const QColor &color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

bool stopLessThan(const GradientStop &a, const GradientStop &b)
{
    return a.offset < b.offset;
}

// Stable, so stops with equal offsets keep their order and the colour step between them does not
// flip.
void sortStops(QVector<GradientStop> &stops)
{
    std::stable_sort(stops.begin(), stops.end(), stopLessThan);
}

// The list must already be in ascending order of offset, since nothing is sorted here. The new
// stops are unselected.
QVector<GradientStop> makeStops(std::initializer_list<std::pair<Qt::GlobalColor, double>> list)
{
    QVector<GradientStop> stops;
    for (const auto &[color, offset] : list)
        stops.append({ QColor(color), offset, false });
    return stops;
}
} // namespace

CDlgGradient::CDlgGradient()
    : ui(std::make_unique<Ui::Gradient>())
{
    initDialogImages();
    ui->setupUi(this);
    // Stands only until fillTemplates adds its first item, which replaces these two stops with the
    // first template.
    m_stops = makeStops({ { Qt::white, 0.0 }, { Qt::black, 1.0 } });

    const QPixmap types(QStringLiteral(":/images/gradienttype.png"));
    QPushButton *const directions[] = { ui->pushButtonLeftToRight, ui->pushButtonTopToBottom,
                                        ui->pushButtonLeftBottomToRightTop,
                                        ui->pushButtonLeftTopToRightBottom, ui->pushButtonRadient };
    for (int i = 0; i < 5; ++i) {
        // The picture holds the five icons side by side, 32 pixels each: icon 4 starts at x = 128.
        // The order of the buttons above must match it.
        directions[i]->setIcon(QIcon(types.copy(32 * i, 0, 32, 32)));
        directions[i]->setIconSize(QSize(32, 32));
    }
    ui->pushButtonColorPick->setIconSize(QSize(64, 64));

    m_menu = new CMenuColor(CMenuColor::PlainPalette, this);
    connect(ui->pushButtonColorPick, &QPushButton::clicked, this, &CDlgGradient::OnColorMenu);
    connect(m_menu, &CMenuColor::colorSelected, this, &CDlgGradient::OnColor);
    connect(ui->horizontalSlider, &QSlider::valueChanged, this,
            &CDlgGradient::OnSlidervalueChanged);
    // Must be connected before fillTemplates runs, because the first template is loaded through
    // this signal.
    connect(ui->comboBoxHis, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDlgGradient::OncurrentHistoryIndexChanged);
    connect(ui->pushButtonHeadToTail, &QPushButton::clicked, this, &CDlgGradient::OnHeadToTail);
    connect(ui->pushButtonLeftToRight, &QPushButton::clicked, this, &CDlgGradient::OnButton1);
    connect(ui->pushButtonTopToBottom, &QPushButton::clicked, this, &CDlgGradient::OnButton2);
    connect(ui->pushButtonLeftBottomToRightTop, &QPushButton::clicked, this,
            &CDlgGradient::OnButton3);
    connect(ui->pushButtonLeftTopToRightBottom, &QPushButton::clicked, this,
            &CDlgGradient::OnButton4);
    connect(ui->pushButtonRadient, &QPushButton::clicked, this, &CDlgGradient::OnButton5);
    connect(ui->pushButtonOK, &QPushButton::clicked, this, &CDlgGradient::OnOk);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &CDlgGradient::OnCancel);
    ui->LabelMultiColor->installEventFilter(this);
    ui->LabelPeView->installEventFilter(this);
    // Lets moves without a pressed button reach previewEvent, which changes the cursor over the
    // focus. The colour bar has no tracking and sees moves only during a drag.
    ui->LabelPeView->setMouseTracking(true);

    setCurrentColor(Qt::blue);
    // Full opacity asks for 100; the slider stops at 99, which makes the
    // starting colour blue at alpha 252.
    setSliderFromAlpha(currentColor());
    fillTemplates();
    updateColorBar();
    updatePreview();
}

CDlgGradient::~CDlgGradient() = default;

QColor CDlgGradient::currentColor() const
{
    return ui->pushButtonColorPick->property(kColorProperty).value<QColor>();
}

void CDlgGradient::fillTemplates()
{
    // The list is complete before the first addItem, whose signal already reads it. Position in
    // the list equals combo box index, and a template has to run from 0.0 to 1.0 in ascending
    // order.
    m_templates = {
        makeStops({ { Qt::black, 0.0 }, { Qt::white, 0.5 }, { Qt::black, 1.0 } }),
        makeStops({ { Qt::white, 0.0 }, { Qt::black, 0.5 }, { Qt::white, 1.0 } }),
        makeStops({ { Qt::yellow, 0.0 }, { Qt::blue, 0.5 }, { Qt::red, 1.0 } }),
        makeStops({ { Qt::green, 0.0 }, { Qt::gray, 1.0 } }),
        makeStops({ { Qt::darkBlue, 0.0 },
                    { Qt::yellow, 0.25 },
                    { Qt::cyan, 0.75 },
                    { Qt::green, 1.0 } }),
    };
    ui->comboBoxHis->setIconSize(QSize(200, 50));
    // The first item becomes current and loads the first template.
    for (const QVector<GradientStop> &stops : qAsConst(m_templates))
        ui->comboBoxHis->addItem(gradientIcon(stops, 200, 50, LeftToRight), QString());
}

QIcon CDlgGradient::gradientIcon(const QVector<GradientStop> &stops, int w, int h, int type) const
{
    QImage image(w, h, QImage::Format_RGB32);
    // Semi-transparent stops are shown over white.
    image.fill(Qt::white);
    // QGradient itself stores the data of the linear and radial kinds, so assigning a derived
    // gradient to it loses nothing.
    QGradient gradient;
    switch (type) {
    case TopToBottom:
        gradient = QLinearGradient(0, 0, 0, h);
        break;
    case Diagonal:
        gradient = QLinearGradient(0, 0, w, h);
        break;
    case AntiDiagonal:
        gradient = QLinearGradient(0, h, w, 0);
        break;
    case Radial:
        // Centre and focus are in preview pixels while the radius follows w, so the radial case
        // fits an image of 200 x 200. The list icons and the bar ask for LeftToRight and do not
        // depend on this.
        gradient = QRadialGradient(QPointF(kPreviewSize / 2, kPreviewSize / 2), w * 0.5,
                                   QPointF(m_focus));
        break;
    default:
        gradient = QLinearGradient(0, 0, w, 0);
        break;
    }
    // setColorAt takes positions from 0 to 1 only; offsets stay in that range because mouse
    // positions are clamped to the bar first.
    for (const GradientStop &stop : stops)
        gradient.setColorAt(stop.offset, stop.color);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(0, 0, w, h);
    // Painting has to end before the image is turned into a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

void CDlgGradient::updateColorBar()
{
    const int width = ui->LabelMultiColor->width();
    const int stripWidth = width - 2 * kBarMargin;
    QImage image(width, kBarImageHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(kBarMargin, 0,
                       gradientIcon(m_stops, stripWidth, kStripHeight, LeftToRight)
                           .pixmap(stripWidth, kStripHeight));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black));
    for (const GradientStop &stop : qAsConst(m_stops)) {
        // The reverse of barPosition: on a label 240 wide the strip is 200, and a stop at 0.5 gets
        // x = 120.
        const int x = int(stripWidth * stop.offset + kBarMargin);
        // A triangle whose tip touches the lower edge of the strip; the selected stop is filled
        // black.
        const QPoint marker[] = { QPoint(x, 40), QPoint(x - 8, 58), QPoint(x + 8, 58) };
        painter.setBrush(QBrush(stop.selected ? Qt::black : Qt::white, Qt::SolidPattern));
        painter.drawPolygon(marker, 3, Qt::OddEvenFill);
    }
    painter.end();
    ui->LabelMultiColor->setPixmap(QPixmap::fromImage(image));
}

void CDlgGradient::updatePreview()
{
    const QSize size = ui->LabelPeView->size();
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.drawPixmap(0, 0,
                       gradientIcon(m_stops, size.width(), size.height(), m_type).pixmap(size));
    // The circle is the handle for dragging the focus. It is drawn here and not in gradientIcon,
    // so it is no part of the gradient picture.
    if (m_type == Radial) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::blue));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(m_focus), kFocusRadius, kFocusRadius);
    }
    painter.end();
    ui->LabelPeView->setPixmap(QPixmap::fromImage(image));
}

void CDlgGradient::setCurrentColor(const QColor &color)
{
    ui->pushButtonColorPick->setIcon(QIcon(swatch(color, 64)));
    ui->pushButtonColorPick->setProperty(kColorProperty, color);
    // At most one stop is selected, so the loop ends at the first. With none selected only the
    // button changes, and that colour is used for the next stop added.
    for (GradientStop &stop : m_stops) {
        if (stop.selected) {
            stop.color = color;
            updateColorBar();
            updatePreview();
            break;
        }
    }
}

void CDlgGradient::setSliderFromAlpha(const QColor &color)
{
    // The slider runs the alpha change of OnSlidervalueChanged when its value
    // really changes.
    ui->horizontalSlider->setValue(color.alpha() * 100 / 255);
}

void CDlgGradient::OnColorMenu()
{
    // Opens at the lower left corner of the button. A choice comes back through colorSelected to
    // OnColor.
    m_menu->exec(
        ui->pushButtonColorPick->mapToGlobal(QPoint(0, ui->pushButtonColorPick->height())));
}

void CDlgGradient::OnColor(const QColor &color)
{
    // The colour is stored before the slider moves, because the slider's handler reads it back
    // from the button and replaces just its alpha.
    setCurrentColor(color);
    setSliderFromAlpha(color);
}

void CDlgGradient::OnSlidervalueChanged(int value)
{
    const QVariant stored = ui->pushButtonColorPick->property(kColorProperty);
    QColor color = stored.canConvert<QColor>() ? stored.value<QColor>() : QColor();
    // Percent to alpha, cut to a whole number: 50 gives 127.5 and so 127.
    color.setAlpha(int(value / 100.0 * 255));
    setCurrentColor(color);
}

void CDlgGradient::OncurrentHistoryIndexChanged(int index)
{
    // The combo box reports -1 when no item is current.
    if (index < 0 || index >= m_templates.size())
        return;
    // A copy, so later edits do not change the template. The previous selection is lost with the
    // old stops, while direction and focus stay.
    m_stops = m_templates.at(index);
    updateColorBar();
    updatePreview();
}

void CDlgGradient::OnHeadToTail()
{
    // Mirrors the offsets, 0.25 becoming 0.75. This reverses the order, so the list must be sorted
    // again; colour and selection travel with their stop.
    for (GradientStop &stop : m_stops)
        stop.offset = 1.0 - stop.offset;
    sortStops(m_stops);
    updateColorBar();
    updatePreview();
}

// The bar needs no repaint, as it shows the stops from left to right whatever the direction.
void CDlgGradient::setDirection(int type)
{
    m_type = type;
    updatePreview();
}

void CDlgGradient::OnButton1()
{
    setDirection(LeftToRight);
}

void CDlgGradient::OnButton2()
{
    setDirection(TopToBottom);
}

void CDlgGradient::OnButton3()
{
    setDirection(Diagonal);
}

void CDlgGradient::OnButton4()
{
    setDirection(AntiDiagonal);
}

void CDlgGradient::OnButton5()
{
    setDirection(Radial);
}

void CDlgGradient::OnOk()
{
    accept();
}

void CDlgGradient::OnCancel()
{
    // Closing a visible dialog rejects it, so exec() does not return Accepted and the gradient is
    // not fetched.
    close();
}

int CDlgGradient::clampToBar(int x) const
{
    // On a label 240 wide the result lies in 20 to 220. The label must be wider than both margins
    // together: std::clamp needs ordered limits and barPosition divides by the remaining width.
    return std::clamp(x, kBarMargin, ui->LabelMultiColor->width() - kBarMargin);
}

double CDlgGradient::barPosition(int clampedX) const
{
    // With a strip of 200 pixels, x = 70 gives 50 / 200 = 0.25.
    return double(clampedX - kBarMargin) / (ui->LabelMultiColor->width() - 2 * kBarMargin);
}

double CDlgGradient::hitDistance() const
{
    // Eight pixels expressed as an offset, so it can be compared with stop positions: 0.04 on a
    // strip of 200.
    return double(kHitPixels) / (ui->LabelMultiColor->width() - 2 * kBarMargin);
}

// Makes the stop under x the selected one, or inserts a new one there with the current colour. The
// old selection is cleared first, which keeps at most one stop selected.
void CDlgGradient::selectOrAddStop(int x, int y, bool withMenu)
{
    const int clamped = clampToBar(x);
    const double t = barPosition(clamped);
    const double e = hitDistance();
    for (GradientStop &stop : m_stops)
        stop.selected = false;

    // Takes the first stop within reach in bar order, even if a later one is nearer.
    auto hit = std::find_if(m_stops.begin(), m_stops.end(),
                            [&](const GradientStop &stop) { return qAbs(stop.offset - t) < e; });
    if (hit != m_stops.end()) {
        hit->selected = true;
        const QColor color = hit->color;
        // The button is set directly, because the stop already has this colour and needs no
        // recolouring.
        ui->pushButtonColorPick->setIcon(QIcon(swatch(color, 64)));
        ui->pushButtonColorPick->setProperty(kColorProperty, color);
        setSliderFromAlpha(color);
    } else {
        // Inserting between the two neighbours of t keeps the list sorted: with stops at 0, 0.5
        // and 1, t = 0.3 goes in at index 1. The loop must stop there, since the list has grown.
        for (int j = 1; j < m_stops.size(); ++j) {
            if (m_stops.at(j - 1).offset < t && t < m_stops.at(j).offset) {
                m_stops.insert(j, GradientStop { currentColor(), t, true });
                break;
            }
        }
    }
    // Runs after the selection, so the colour chosen in the menu goes to this stop.
    if (withMenu)
        m_menu->exec(ui->LabelMultiColor->mapToGlobal(QPoint(clamped, y)));
}

// Removes the first inner stop within reach, or nothing. If it was the selected one, no stop is
// selected afterwards and a drag moves nothing.
void CDlgGradient::removeStopAt(int x)
{
    const double t = barPosition(clampToBar(x));
    const double e = hitDistance();
    // The end stops stay: the bar is always covered from 0 to 1.
    for (int i = 1; i < m_stops.size() - 1; ++i) {
        if (qAbs(m_stops.at(i).offset - t) < e) {
            m_stops.removeAt(i);
            return;
        }
    }
}

void CDlgGradient::dragSelectedStop(int x)
{
    const double t = barPosition(clampToBar(x));
    auto moved = std::find_if(m_stops.begin(), m_stops.end(),
                              [](const GradientStop &stop) { return stop.selected; });
    if (moved == m_stops.end()) {
        sortStops(m_stops);
        return;
    }
    moved->offset = t;
    // Copied before the sort, after which the iterator may point to a different stop.
    const QColor color = moved->color;
    // Sorting on every move lets a stop be dragged past its neighbours. Example: the white stop at
    // 0 dragged to 0.3 ends up first with offset 0.3, and a white copy is put at 0.
    sortStops(m_stops);
    // An end stop dragged inwards leaves a copy at its end.
    if (m_stops.first().offset >= 0.01)
        m_stops.prepend(GradientStop { color, 0.0, false });
    if (m_stops.last().offset <= 0.99)
        m_stops.append(GradientStop { color, 1.0, false });
}

bool CDlgGradient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LabelMultiColor)
        colorBarEvent(event);
    else if (watched == ui->LabelPeView)
        previewEvent(event);
    // The events are only watched here; whether they go on to the label is left to the base class.
    return QDialog::eventFilter(watched, event);
}

void CDlgGradient::colorBarEvent(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseMove)
        return;
    // The cast is valid only because the event type was checked above.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint p = ui->LabelMultiColor->mapFromGlobal(mouse->globalPos());
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            selectOrAddStop(p.x(), p.y(), false);
        else if (mouse->button() == Qt::RightButton)
            removeStopAt(p.x());
        // Redrawn even when no stop was hit, as a left press has cleared the old selection.
        updateColorBar();
        updatePreview();
        break;
    case QEvent::MouseButtonDblClick:
        // The first press of the double click has already selected or added the stop, so this call
        // normally finds it and opens the colour menu.
        if (mouse->button() == Qt::LeftButton)
            selectOrAddStop(p.x(), p.y(), true);
        break;
    default:
        // A move event carries no button of its own, so the held buttons are asked.
        if (mouse->buttons() & Qt::LeftButton)
            dragSelectedStop(p.x());
        updateColorBar();
        updatePreview();
        break;
    }
}

void CDlgGradient::previewEvent(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint p = ui->LabelPeView->mapFromGlobal(mouse->globalPos());
    const QPoint d = p - m_focus;
    switch (type) {
    case QEvent::MouseButtonPress:
        // A press within 7 pixels of the focus on both axes starts the drag.
        if (qAbs(d.x()) < kFocusGrab && qAbs(d.y()) < kFocusGrab)
            m_draggingFocus = true;
        break;
    case QEvent::MouseMove:
        setCursor(qAbs(d.x()) <= kFocusGrab - 1 && qAbs(d.y()) <= kFocusGrab - 1
                      ? Qt::ClosedHandCursor
                      : Qt::ArrowCursor);
        // The focus follows only a drag that began on it; a press elsewhere that crosses it does
        // not pick it up.
        if ((mouse->buttons() & Qt::LeftButton) && m_draggingFocus)
            m_focus = p;
        updateColorBar();
        updatePreview();
        break;
    default:
        m_draggingFocus = false;
        setCursor(Qt::ArrowCursor);
        break;
    }
}

QString CDlgGradient::getGradientXml() const
{
    CSVGXmlNode gradient;
    if (m_type == Radial) {
        gradient.setTagName(QStringLiteral("radialGradient"));
        gradient.setAttribute(QStringLiteral("cx"), QStringLiteral("0.5"));
        gradient.setAttribute(QStringLiteral("cy"), QStringLiteral("0.5"));
        gradient.setAttribute(QStringLiteral("r"), QStringLiteral("0.5"));
        // The focus as a fraction of the preview: x = 50 gives 50 / 200 = 0.25, the untouched
        // focus 0.5. SVG reads such values as parts of the filled shape's box by default.
        gradient.setAttribute(QStringLiteral("fx"),
                              CSVGConfig::numberText(m_focus.x() / kPreviewSize));
        gradient.setAttribute(QStringLiteral("fy"),
                              CSVGConfig::numberText(m_focus.y() / kPreviewSize));
    } else {
        // Rows are indexed by Direction, so their order must follow the enum. They hold the same
        // vectors that gradientIcon paints, with w and h as 1.
        static const char *const vectors[4][4] = {
            { "0", "0", "1", "0" },
            { "0", "0", "0", "1" },
            { "0", "0", "1", "1" },
            { "0", "1", "1", "0" },
        };
        const char *const *v = vectors[std::clamp(m_type, 0, 3)];
        gradient.setTagName(QStringLiteral("linearGradient"));
        gradient.setAttribute(QStringLiteral("x1"), QLatin1String(v[0]));
        gradient.setAttribute(QStringLiteral("y1"), QLatin1String(v[1]));
        gradient.setAttribute(QStringLiteral("x2"), QLatin1String(v[2]));
        gradient.setAttribute(QStringLiteral("y2"), QLatin1String(v[3]));
    }
    // SVG expects stops in ascending order of offset, which the sorted list provides.
    for (const GradientStop &stop : m_stops) {
        CSVGXmlNode node(QStringLiteral("stop"));
        node.setAttribute(QStringLiteral("stop-color"), CSVGConfig::colorToHex(stop.color));
        // Opacity is written as a fraction of 255, so alpha 51 becomes 0.2.
        node.setAttribute(QStringLiteral("stop-opacity"),
                          CSVGConfig::numberText(stop.color.alpha() / 255.0));
        node.setAttribute(QStringLiteral("offset"), CSVGConfig::numberText(stop.offset));
        gradient.appendChild(node);
    }
    return gradient.toString();
}
