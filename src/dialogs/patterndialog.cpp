#include "dialogs/patterndialog.h"

#include "dialogs/dialogimages.h"
#include "dialogs/menucolor.h"
#include "dialogs/svgxmlnode.h"
#include "model/svgconfig.h"
#include "ui_patterndialog.h"

#include <QGroupBox>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace {
constexpr int kTileSize = 32;
constexpr int kPreviewSize = 200;
const QString kPatternPicture = QStringLiteral(":/images/pattern.png");

struct HatchLine
{
    int x1, x2, y1, y2;
};

struct HatchStyle
{
    int size;
    std::array<HatchLine, 2> lines;
    int lineCount;
};

// Tile size and lines of each style; a dot is a line one unit long.
constexpr std::array<HatchStyle, CDlgPattern::StyleCount> kStyles = { {
    { 10, { { { 0, 1, 0, 0 }, {} } }, 1 },
    { 10, { { { 0, 1, 0, 0 }, { 5, 6, 5, 5 } } }, 2 },
    { 5, { { { 0, 1, 0, 0 }, {} } }, 1 },
    { 6, { { { 0, 1, 0, 0 }, { 3, 4, 3, 3 } } }, 2 },
    { 2, { { { 0, 1, 0, 0 }, {} } }, 1 },
    { 3, { { { 0, 1, 0, 0 }, { 2, 3, 2, 2 } } }, 2 },
    { 10, { { { 0, 10, 0, 0 }, {} } }, 1 },
    { 10, { { { 0, 0, 0, 10 }, {} } }, 1 },
    { 10, { { { 0, 0, 0, 10 }, { 0, 10, 0, 0 } } }, 2 },
    { 10, { { { 0, 10, 0, 10 }, {} } }, 1 },
    { 10, { { { 0, 10, 10, 0 }, {} } }, 1 },
    { 5, { { { 0, 5, 0, 5 }, {} } }, 1 },
} };

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(kTileSize, kTileSize);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The colour as it appears in the fragment and the preview: alpha ignored.
QColor opaque(const QColor &color)
{
    QColor result = color;
    result.setAlpha(255);
    return result;
}
} // namespace

CDlgPattern::CDlgPattern()
    : ui(std::make_unique<Ui::UIPattern>())
{
    initDialogImages();
    ui->setupUi(this);
    m_foreMenu = new CMenuColor(CMenuColor::PlainPalette, this);
    m_backMenu = new CMenuColor(CMenuColor::PlainPalette, this);
    connect(m_foreMenu, &CMenuColor::colorSelected, this, &CDlgPattern::OnMenuForeColor);
    connect(m_backMenu, &CMenuColor::colorSelected, this, &CDlgPattern::OnMenuBackColor);
    connect(ui->pushButtonForeColor, &QPushButton::clicked, this, &CDlgPattern::OnForeColor);
    connect(ui->pushButtonBackColor, &QPushButton::clicked, this, &CDlgPattern::OnBackColor);
    connect(ui->pushButtonOK, &QPushButton::clicked, this, &CDlgPattern::OnOK);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &CDlgPattern::OnCancel);
    void (CDlgPattern::*const handlers[StyleCount])() = {
        &CDlgPattern::Button1,  &CDlgPattern::Button2,  &CDlgPattern::Button3,
        &CDlgPattern::Button4,  &CDlgPattern::Button5,  &CDlgPattern::Button6,
        &CDlgPattern::Button7,  &CDlgPattern::Button8,  &CDlgPattern::Button9,
        &CDlgPattern::Button10, &CDlgPattern::Button11, &CDlgPattern::Button12,
    };
    for (int s = 0; s < StyleCount; ++s)
        connect(styleButton(s), &QPushButton::clicked, this, handlers[s]);
    loadStyleIcons();
    updatePreview();
    fitColourLabels();
}

CDlgPattern::~CDlgPattern() = default;

void CDlgPattern::fitColourLabels()
{
    // The form gives each label 51 pixels, enough for its Chinese text only:
    // each takes the width of its text, the colour button follows it, and the
    // group grows to hold them.
    constexpr int gapAfterLabel = 9;
    constexpr int gapAfterButton = 10;
    int x = ui->label->x();
    const std::pair<QLabel *, QPushButton *> rows[]
        = { { ui->label, ui->pushButtonForeColor }, { ui->label_2, ui->pushButtonBackColor } };
    for (const auto &[label, button] : rows) {
        label->setGeometry(x, label->y(), std::max(label->width(), label->sizeHint().width()),
                           std::max(label->height(), label->sizeHint().height()));
        x += label->width() + gapAfterLabel;
        button->move(x, button->y());
        x += button->width() + gapAfterButton;
    }
    QGroupBox *group = ui->groupBox_3;
    if (x <= group->width())
        return;
    group->resize(x, group->height());
    // OK and Cancel beside the group make room for it, and the dialog for them.
    constexpr int gap = 10;
    const int push = group->x() + group->width() + gap - ui->pushButtonOK->x();
    if (push <= 0)
        return;
    for (QPushButton *button : { ui->pushButtonOK, ui->pushButtonCancel })
        button->move(button->x() + push, button->y());
    const int right = ui->pushButtonCancel->x() + ui->pushButtonCancel->width() + gap;
    if (right > width())
        resize(right, height());
}

QPushButton *CDlgPattern::styleButton(int style) const
{
    QPushButton *const buttons[StyleCount] = {
        ui->pushButton1, ui->pushButton2,  ui->pushButton3,  ui->pushButton4,
        ui->pushButton5, ui->pushButton6,  ui->pushButton7,  ui->pushButton8,
        ui->pushButton9, ui->pushButton10, ui->pushButton11, ui->pushButton12,
    };
    return buttons[style];
}

void CDlgPattern::loadStyleIcons()
{
    const QPixmap tiles(kPatternPicture);
    for (int s = 0; s < StyleCount; ++s) {
        styleButton(s)->setIcon(QIcon(tiles.copy(0, kTileSize * s, kTileSize, kTileSize)));
        styleButton(s)->setIconSize(QSize(kTileSize, kTileSize));
    }
    ui->pushButtonForeColor->setIcon(swatch(Qt::black));
    ui->pushButtonForeColor->setIconSize(QSize(kTileSize, kTileSize));
    ui->pushButtonBackColor->setIcon(swatch(Qt::white));
    ui->pushButtonBackColor->setIconSize(QSize(kTileSize, kTileSize));
}

void CDlgPattern::updatePreview()
{
    QImage tile = QImage(kPatternPicture)
                      .convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                      .copy(0, kTileSize * m_style, kTileSize, kTileSize);
    // The sample tiles are drawn in pure black and pure white: exactly those
    // take the chosen colours, whatever else is drawn stays.
    const QColor fore = opaque(m_foreColor);
    const QColor back = opaque(m_backColor);
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            const QColor pixel = tile.pixelColor(x, y);
            if (pixel.red() == 0 && pixel.green() == 0 && pixel.blue() == 0)
                tile.setPixelColor(x, y, fore);
            else if (pixel.red() == 255 && pixel.green() == 255 && pixel.blue() == 255)
                tile.setPixelColor(x, y, back);
        }
    }
    QImage preview(kPreviewSize, kPreviewSize, QImage::Format_ARGB32);
    preview.fill(Qt::transparent);
    QPainter painter(&preview);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, kPreviewSize, kPreviewSize), tile);
    painter.end();
    ui->pushButtonPreview->setIcon(QIcon(QPixmap::fromImage(preview)));
    ui->pushButtonPreview->setIconSize(QSize(kPreviewSize, kPreviewSize));
}

void CDlgPattern::OnMenuForeColor(const QColor &color)
{
    ui->pushButtonForeColor->setIcon(swatch(color));
    ui->pushButtonForeColor->setIconSize(QSize(kTileSize, kTileSize));
    m_foreColor = color;
    updatePreview();
}

void CDlgPattern::OnMenuBackColor(const QColor &color)
{
    ui->pushButtonBackColor->setIcon(swatch(color));
    ui->pushButtonBackColor->setIconSize(QSize(kTileSize, kTileSize));
    m_backColor = color;
    updatePreview();
}

void CDlgPattern::OnForeColor()
{
    m_foreMenu->exec(
        ui->pushButtonForeColor->mapToGlobal(QPoint(0, ui->pushButtonForeColor->height())));
}

void CDlgPattern::OnBackColor()
{
    m_backMenu->exec(
        ui->pushButtonBackColor->mapToGlobal(QPoint(0, ui->pushButtonBackColor->height())));
}

void CDlgPattern::OnOK()
{
    accept();
}

void CDlgPattern::OnCancel()
{
    close();
}

void CDlgPattern::setStyle(int style)
{
    m_style = style;
    updatePreview();
}

void CDlgPattern::Button1()
{
    setStyle(0);
}
void CDlgPattern::Button2()
{
    setStyle(1);
}
void CDlgPattern::Button3()
{
    setStyle(2);
}
void CDlgPattern::Button4()
{
    setStyle(3);
}
void CDlgPattern::Button5()
{
    setStyle(4);
}
void CDlgPattern::Button6()
{
    setStyle(5);
}
void CDlgPattern::Button7()
{
    setStyle(6);
}
void CDlgPattern::Button8()
{
    setStyle(7);
}
void CDlgPattern::Button9()
{
    setStyle(8);
}
void CDlgPattern::Button10()
{
    setStyle(9);
}
void CDlgPattern::Button11()
{
    setStyle(10);
}
void CDlgPattern::Button12()
{
    setStyle(11);
}

QString CDlgPattern::getPatternXml() const
{
    const HatchStyle &style = kStyles[size_t(m_style)];
    const QString size = QString::number(style.size);
    const QString one = QStringLiteral("1");

    CSVGXmlNode pattern(QStringLiteral("pattern"));
    pattern.setAttribute(QStringLiteral("patternUnits"), QStringLiteral("userSpaceOnUse"));
    pattern.setAttribute(QStringLiteral("patternContentUnits"), QStringLiteral("userSpaceOnUse"));
    pattern.setAttribute(QStringLiteral("height"), size);
    pattern.setAttribute(QStringLiteral("width"), size);

    CSVGXmlNode rect(QStringLiteral("rect"));
    rect.setAttribute(QStringLiteral("x"), QStringLiteral("0"));
    rect.setAttribute(QStringLiteral("y"), QStringLiteral("0"));
    rect.setAttribute(QStringLiteral("height"), size);
    rect.setAttribute(QStringLiteral("width"), size);
    rect.setAttribute(QStringLiteral("fill"), CSVGConfig::colorToHex(m_backColor));
    rect.setAttribute(QStringLiteral("fill-opacity"), one);
    pattern.appendChild(rect);

    const QString stroke = CSVGConfig::colorToHex(m_foreColor);
    for (int i = 0; i < style.lineCount; ++i) {
        const HatchLine &l = style.lines[size_t(i)];
        CSVGXmlNode line(QStringLiteral("line"));
        line.setAttribute(QStringLiteral("x1"), QString::number(l.x1));
        line.setAttribute(QStringLiteral("x2"), QString::number(l.x2));
        line.setAttribute(QStringLiteral("y1"), QString::number(l.y1));
        line.setAttribute(QStringLiteral("y2"), QString::number(l.y2));
        line.setAttribute(QStringLiteral("stroke"), stroke);
        line.setAttribute(QStringLiteral("stroke-width"), one);
        line.setAttribute(QStringLiteral("stroke-opacity"), one);
        pattern.appendChild(line);
    }
    return pattern.toString();
}
