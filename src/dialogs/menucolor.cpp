#include "dialogs/menucolor.h"

#include "canvas/dialoglauncher.h"
#include "platform/userprompt.h"

#include <QGridLayout>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

namespace {
constexpr int kSwatchSize = 20;
constexpr int kGridSpacing = 2;
} // namespace

const std::array<QRgb, CMenuColor::GridRows * CMenuColor::GridColumns> &CMenuColor::paletteColors()
{
    // The last colour of the first row really has the green 0xFA.
    static const std::array<QRgb, GridRows *GridColumns> colors = {
        0xFF000000, 0xFFAA0000, 0xFF005500, 0xFFAA5500, 0xFF00AA00, 0xFFAAAA00, 0xFF00FF00,
        0xFFAAFA00, 0xFF00007F, 0xFFAA007F, 0xFF00557F, 0xFFAA557F, 0xFF00AA7F, 0xFFAAAA7F,
        0xFF00FF7F, 0xFFAAFF7F, 0xFF0000FF, 0xFFAA00FF, 0xFF0055FF, 0xFFAA55FF, 0xFF00AAFF,
        0xFFAAAAFF, 0xFF00FFFF, 0xFFAAFFFF, 0xFF550000, 0xFFFF0000, 0xFF555500, 0xFFFF5500,
        0xFF55AA00, 0xFFFFAA00, 0xFF55FF00, 0xFFFFFF00, 0xFF55007F, 0xFFFF007F, 0xFF55557F,
        0xFFFF557F, 0xFF55AA7F, 0xFFFFAA7F, 0xFF55FF7F, 0xFFFFFF7F, 0xFF5500FF, 0xFFFF00FF,
        0xFF5555FF, 0xFFFF55FF, 0xFF55AAFF, 0xFFFFAAFF, 0xFF55FFFF, 0xFFFFFFFF,
    };
    return colors;
}

CMenuColor::CMenuColor(int mode, QWidget *parent)
    : QMenu(parent)
{
    auto *transparent = new QWidgetAction(this);
    transparent->setIconText(tr("transparent"));
    transparent->setData(QColor(Qt::transparent));
    connect(transparent, &QAction::triggered, this, &CMenuColor::OnColorSelected);
    addAction(transparent);

    addSeparator();
    auto *grid = new QWidgetAction(this);
    grid->setDefaultWidget(buildGrid());
    addAction(grid);

    addSeparator();
    connect(addAction(tr("more color")), &QAction::triggered, this, &CMenuColor::OnMoreColor);

    if (mode == FillPalette) {
        addSeparator();
        connect(addAction(tr("gradual")), &QAction::triggered, this, &CMenuColor::OnRadient);
        addSeparator();
        connect(addAction(tr("pattern")), &QAction::triggered, this, &CMenuColor::OnPattern);
    }
}

QWidget *CMenuColor::buildGrid()
{
    auto *widget = new QWidget;
    auto *layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGridSpacing);
    const auto &colors = paletteColors();
    for (int i = 0; i < int(colors.size()); ++i) {
        const QColor color = QColor::fromRgba(colors[size_t(i)]);
        QPixmap swatch(kSwatchSize, kSwatchSize);
        swatch.fill(color);
        auto *action = new QAction(QIcon(swatch), QString(), widget);
        action->setData(color);
        connect(action, &QAction::triggered, this, &CMenuColor::OnColorSelected);
        auto *button = new QToolButton(widget);
        button->setFixedSize(kSwatchSize, kSwatchSize);
        button->setDefaultAction(action);
        layout->addWidget(button, i / GridColumns, i % GridColumns);
    }
    return widget;
}

void CMenuColor::OnColorSelected()
{
    if (const auto *action = qobject_cast<QAction *>(sender())) {
        const QVariant data = action->data();
        emit colorSelected(data.canConvert<QColor>() ? data.value<QColor>() : QColor());
    }
    hide();
}

void CMenuColor::OnMoreColor()
{
    hide();
    const QColor color = UserPrompt::current().color(Qt::white, QString());
    if (color.isValid())
        emit colorSelected(color);
}

void CMenuColor::OnRadient()
{
    hide();
    if (const std::optional<QString> fragment = DialogLauncher::current().runGradientDialog())
        emit colorSelectedRadient(*fragment);
}

void CMenuColor::OnPattern()
{
    hide();
    if (const std::optional<QString> fragment = DialogLauncher::current().runPatternDialog())
        emit colorSelectedPattern(*fragment);
}
