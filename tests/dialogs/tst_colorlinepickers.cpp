/*
 * Exercises the toolbar buttons for colours, line widths and dash types together with the menus
 * they open. A choice goes from a menu entry to its button, which updates its icon and emits a
 * signal of its own; the gradient and pattern entries first pass through DialogLauncher, replaced
 * here by FillLauncher. The helpers above the test class pick entries out of a menu, turn icons
 * into comparable images and deliver mouse presses. Signal spies record what the menus and buttons
 * emit.
 */
#include "canvas/dialoglauncher.h"
#include "dialogs/menucolor.h"
#include "dialogs/menucombox.h"
#include "dialogs/toolbuttoncolormenu.h"
#include "dialogs/toolbuttoncomboxmenu.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Answers the gradient and pattern dialogs without showing them.
class FillLauncher : public DialogLauncher
{
public:
    // Left empty, the dialog counts as cancelled; a text is what an accepted dialog returns.
    std::optional<QString> gradient;
    std::optional<QString> pattern;
    // Counts both dialogs together, so the wrong one would be counted as well; the signals tell
    // which one ran.
    int runs = 0;

    std::optional<QString> runGradientDialog() override
    {
        ++runs;
        return gradient;
    }
    std::optional<QString> runPatternDialog() override
    {
        ++runs;
        return pattern;
    }
};

// Returns the first entry whose text matches exactly, or null when there is none.
QAction *actionWithText(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList entryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        // Entries without text, such as the one holding the swatch grid, are left out.
        if (!action->text().isEmpty())
            texts << action->text();
    }
    return texts;
}

// The buttons of a menu's widget entry, in layout order.
QList<QToolButton *> entryButtons(const QMenu &menu)
{
    for (QAction *action : menu.actions()) {
        // The first widget entry that has a default widget decides. Only its direct children are
        // taken, so a button nested deeper would not disturb the positions the tests rely on.
        if (auto *widgetAction = qobject_cast<QWidgetAction *>(action)) {
            if (QWidget *widget = widgetAction->defaultWidget())
                return widget->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        }
    }
    // A menu without such an entry gives an empty list, which the callers notice by its size.
    return {};
}

// Images of different formats never compare equal, so this and stripRow() both convert to ARGB32.
QImage iconImage(const QIcon &icon, const QSize &size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Cuts one row out of the picture that holds all strips of a type, starting at its left edge. With
// rows 20 high, row 3 covers y 60 to 79. The width differs by use: 80 for a menu entry, 100 for
// the button.
QImage stripRow(int type, int row, int width)
{
    return QImage(CMenuCombox::stripPicture(type))
        .copy(0, row * CMenuCombox::RowHeight, width, CMenuCombox::RowHeight)
        .convertToFormat(QImage::Format_ARGB32);
}

// Runs press and reports whether a popup menu opened meanwhile (closing it).
bool pressOpensPopup(const std::function<void()> &press)
{
    bool opened = false;
    // A menu opened with exec() keeps press() inside a nested event loop. The zero timer fires in
    // that loop and hides the popup, which lets press() return. The lambda writes to a local
    // variable by reference, so the timer has to fire before this function ends.
    QTimer::singleShot(0, [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->hide();
        }
    });
    press();
    QCoreApplication::processEvents(); // the timer fires here when nothing opened
    return opened;
}

void sendPress(QWidget &widget, Qt::MouseButton button, const QPoint &pos)
{
    // sendEvent() hands the event straight to the widget whatever the position, so points outside
    // its rectangle arrive as well. It returns only when the widget has handled the press.
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget.mapToGlobal(pos), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

class tst_ColorLinePickers : public QObject
{
    Q_OBJECT
private slots:
    void paletteGrid();
    void colorEntries_data();
    void colorEntries();
    void moreColor();
    void fillDialogs_data();
    void fillDialogs();
    void fillEntriesOnlyOnFillButton_data();
    void fillEntriesOnlyOnFillButton();
    void colorButtonPress_data();
    void colorButtonPress();
    void colorButtonShowsChosenColor();
    void stripMenus_data();
    void stripMenus();
    void stripButtonPress();
};

void tst_ColorLinePickers::paletteGrid()
{
    CMenuColor menu(CMenuColor::PlainPalette, nullptr);
    const QList<QToolButton *> swatches = entryButtons(menu);
    // Six rows of eight; a swatch's index is row * 8 + column, both counted from 0.
    QCOMPARE(swatches.size(), 48);
    const auto &palette = CMenuColor::paletteColors();
    for (int i = 0; i < swatches.size(); ++i) {
        QToolButton *swatch = swatches.at(i);
        QCOMPARE(swatch->size(), QSize(20, 20));
        // The action's data is the colour that gets chosen and the icon only shows it, so both are
        // held against the palette.
        const QColor color = swatch->defaultAction()->data().value<QColor>();
        QCOMPARE(color.rgba(), palette[size_t(i)]);
        QCOMPARE(iconImage(swatch->defaultAction()->icon(), QSize(20, 20)).pixel(10, 10),
                 palette[size_t(i)]);
    }
    // Row by row: the first row ends with green 0xFA, the second starts dark blue.
    QCOMPARE(palette[7], QRgb(0xFFAAFA00));
    QCOMPARE(palette[8], QRgb(0xFF00007F));
    QCOMPARE(palette[47], QRgb(0xFFFFFFFF));
    // The grid sits between "transparent" and "more color".
    QCOMPARE(entryTexts(menu), QStringList({ "transparent", "more color" }));
}

void tst_ColorLinePickers::colorEntries_data()
{
    QTest::addColumn<int>("swatch"); // -1: "transparent"
    QTest::addColumn<QColor>("expected");
    // Qt::transparent is black with alpha 0. Only the alpha separates it from the first swatch,
    // which is opaque black.
    QTest::newRow("transparent") << -1 << QColor(Qt::transparent);
    QTest::newRow("first") << 0 << QColor(0, 0, 0);
    QTest::newRow("row 1 last") << 7 << QColor(0xAA, 0xFA, 0x00);
    // Fourth row, second column: 3 * 8 + 1 = 25.
    QTest::newRow("row 4 second") << 25 << QColor(0xFF, 0x00, 0x00);
}

void tst_ColorLinePickers::colorEntries()
{
    QFETCH(int, swatch);
    QFETCH(QColor, expected);

    CMenuColor menu(CMenuColor::PlainPalette, nullptr);
    QSignalSpy chosen(&menu, &CMenuColor::colorSelected);
    // popup() returns at once, unlike exec(), so the test can work on the open menu.
    menu.popup(QPoint(0, 0));
    QVERIFY(menu.isVisible());
    if (swatch < 0)
        actionWithText(menu, QStringLiteral("transparent"))->trigger();
    else
        entryButtons(menu).at(swatch)->click();

    QCOMPARE(chosen.size(), 1);
    const QColor color = chosen.at(0).at(0).value<QColor>();
    // Compared through rgba() so that the alpha counts too.
    QCOMPARE(color.rgba(), expected.rgba());
    if (swatch < 0)
        QCOMPARE(color.alpha(), 0);
    QVERIFY(!menu.isVisible());

    // A trigger that does not come from an action only hides the menu.
    menu.popup(QPoint(0, 0));
    menu.OnColorSelected();
    QCOMPARE(chosen.size(), 1);
    QVERIFY(!menu.isVisible());
}

void tst_ColorLinePickers::moreColor()
{
    ZorbixTest::ScriptedPrompt prompt;
    // One colour is queued for two runs of the dialog: the first takes it, and the second finds
    // nothing left and counts as cancelled.
    prompt.colors << QColor(0x12, 0x34, 0x56);
    CToolButtonColorMenu button(CToolButtonColorMenu::StrokeColor, Qt::black, nullptr);
    QSignalSpy chosen(&button, &CToolButtonColorMenu::ColorSelected);
    QAction *more = actionWithText(*button.colorMenu(), QStringLiteral("more color"));
    QVERIFY(more);

    // The entry works without the menu being open.
    more->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).value<QColor>(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(button.currentColor(), QColor(0x12, 0x34, 0x56));

    // Cancelled: nothing is emitted and the button keeps its colour.
    more->trigger();
    // Two dialogs did run, so the unchanged colour below comes from the cancelled one and not from
    // a dialog that failed to open.
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Color), 2);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(button.currentColor(), QColor(0x12, 0x34, 0x56));
}

void tst_ColorLinePickers::fillDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("gradual accepted") << "gradual" << true;
    QTest::newRow("gradual cancelled") << "gradual" << false;
    QTest::newRow("pattern accepted") << "pattern" << true;
    QTest::newRow("pattern cancelled") << "pattern" << false;
}

void tst_ColorLinePickers::fillDialogs()
{
    QFETCH(QString, entry);
    QFETCH(bool, accepted);

    // The same text serves for the gradient rows: what matters is that it arrives unchanged, line
    // breaks included.
    const QString fragment = QStringLiteral("<pattern>\n</pattern>\n");
    FillLauncher launcher;
    if (accepted)
        (entry == "gradual" ? launcher.gradient : launcher.pattern) = fragment;
    // Declared after launcher and therefore destroyed before it, so the override ends while the
    // object it refers to still exists.
    DialogLauncher::Override use(launcher);

    CToolButtonColorMenu button(CToolButtonColorMenu::FillColor, Qt::blue, nullptr);
    QSignalSpy gradients(&button, &CToolButtonColorMenu::colorSelectedRadient);
    QSignalSpy patterns(&button, &CToolButtonColorMenu::colorSelectedPattern);
    QSignalSpy colors(&button, &CToolButtonColorMenu::ColorSelected);
    button.colorMenu()->popup(QPoint(0, 0));
    actionWithText(*button.colorMenu(), entry)->trigger();

    QCOMPARE(launcher.runs, 1);
    QVERIFY(!button.colorMenu()->isVisible());
    // One spy must have caught the fragment and the other nothing, which shows that each entry is
    // wired to its own signal.
    QSignalSpy &expected = entry == "gradual" ? gradients : patterns;
    QSignalSpy &other = entry == "gradual" ? patterns : gradients;
    QCOMPARE(expected.size(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(expected.at(0).at(0).toString(), fragment);
    QCOMPARE(other.size(), 0);
    QCOMPARE(colors.size(), 0);
    // A gradient or pattern does not replace the button's plain colour, even when it is accepted.
    QCOMPARE(button.currentColor(), QColor(Qt::blue));
}

void tst_ColorLinePickers::fillEntriesOnlyOnFillButton_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");
    const QStringList plain { "transparent", "more color" };
    QTest::newRow("text") << int(CToolButtonColorMenu::TextColor) << plain;
    QTest::newRow("stroke") << int(CToolButtonColorMenu::StrokeColor) << plain;
    QTest::newRow("fill") << int(CToolButtonColorMenu::FillColor)
                          << QStringList { "transparent", "more color", "gradual", "pattern" };
}

void tst_ColorLinePickers::fillEntriesOnlyOnFillButton()
{
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    QWidget bar;
    // Created with new and not deleted here, because bar is its parent and deletes it at the end
    // of the test.
    auto *button = new CToolButtonColorMenu(type, Qt::black, &bar);
    QCOMPARE(entryTexts(*button->colorMenu()), entries);
    // The menu belongs to the button's parent.
    QCOMPARE(button->colorMenu()->parent(), &bar);
}

void tst_ColorLinePickers::colorButtonPress_data()
{
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("reemits");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left on the symbol") << int(Qt::LeftButton) << QPoint(10, 10) << true << false;
    // The symbol ends at x 23 and the arrow starts at x 24; these two rows sit on either side of
    // that border.
    QTest::newRow("left at x 23") << int(Qt::LeftButton) << QPoint(23, 5) << true << false;
    QTest::newRow("left at x 24") << int(Qt::LeftButton) << QPoint(24, 5) << false << true;
    QTest::newRow("right on the symbol")
        << int(Qt::RightButton) << QPoint(10, 10) << false << false;
    QTest::newRow("right on the arrow") << int(Qt::RightButton) << QPoint(30, 10) << false << false;
    QTest::newRow("left outside") << int(Qt::LeftButton) << QPoint(10, 200) << false << false;
}

void tst_ColorLinePickers::colorButtonPress()
{
    QFETCH(int, mouseButton);
    QFETCH(QPoint, pos);
    QFETCH(bool, reemits);
    QFETCH(bool, opens);

    CToolButtonColorMenu button(CToolButtonColorMenu::StrokeColor, Qt::blue, nullptr);
    // Fixes what the table's points mean: x 30 lies on the arrow, while y 200 is far below the
    // button.
    button.setFixedSize(40, 32);
    button.show();
    QSignalSpy chosen(&button, &CToolButtonColorMenu::ColorSelected);
    // clicked comes from QToolButton's own press and release handling, which these buttons bypass.
    QSignalSpy clicked(&button, &QToolButton::clicked);

    const bool opened
        = pressOpensPopup([&] { sendPress(button, Qt::MouseButton(mouseButton), pos); });

    // A left press does one thing or the other: on the symbol it sends the current colour again,
    // on the arrow it opens the menu.
    QCOMPARE(opened, opens);
    QCOMPARE(chosen.size(), reemits ? 1 : 0);
    if (reemits)
        QCOMPARE(chosen.at(0).at(0).value<QColor>(), QColor(Qt::blue));
    // The press never reaches the base class.
    QVERIFY(!button.isDown());
    // A release makes a click only if the base class saw the press before it, so silence here
    // confirms that it did not.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(clicked.size(), 0);
}

void tst_ColorLinePickers::colorButtonShowsChosenColor()
{
    CToolButtonColorMenu button(CToolButtonColorMenu::FillColor, Qt::blue, nullptr);
    QCOMPARE(button.iconSize(), QSize(32, 24));
    // The bar covers x 0 to 19 and y 20 to 23, the lowest four rows of the 32 x 24 icon.
    // QRect::right() is the last column inside, 19, so right() + 1 is the first one outside.
    const QRect bar = CToolButtonColorMenu::colorBarRect();
    QCOMPARE(bar, QRect(0, 20, 20, 4));
    QImage icon = iconImage(button.icon(), QSize(32, 24));
    const QImage base
        = QImage(QStringLiteral(":/images/fillcolor.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 24));
    QCOMPARE(icon.pixel(bar.topLeft()), QColor(Qt::blue).rgba());
    QCOMPARE(icon.pixel(bar.bottomRight()), QColor(Qt::blue).rgba());
    // Outside the bar the base picture shows unchanged.
    QCOMPARE(icon.pixel(bar.right() + 1, bar.top()), base.pixel(bar.right() + 1, bar.top()));
    QCOMPARE(icon.pixel(0, 0), base.pixel(0, 0));

    QSignalSpy chosen(&button, &CToolButtonColorMenu::ColorSelected);
    entryButtons(*button.colorMenu()).at(25)->click(); // FF0000
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(button.currentColor(), QColor(Qt::red));
    icon = iconImage(button.icon(), QSize(32, 24));
    QCOMPARE(icon.pixel(bar.center()), QColor(Qt::red).rgba());

    // Transparent leaves the bar showing the base picture.
    actionWithText(*button.colorMenu(), QStringLiteral("transparent"))->trigger();
    QCOMPARE(button.currentColor().alpha(), 0);
    icon = iconImage(button.icon(), QSize(32, 24));
    // The earlier red has to be gone. That requires the icon to be made afresh from the base
    // picture, since painting a colour of alpha 0 over the old one would leave the red in place.
    QCOMPARE(icon.pixel(bar.center()), base.pixel(bar.center()));
}

void tst_ColorLinePickers::stripMenus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("initial");
    // The two types start on different rows, so a button that ignored its initial index would fail
    // one of them.
    QTest::newRow("line widths") << 0 << 9 << 1;
    QTest::newRow("dash types") << 1 << 15 << 0;
}

void tst_ColorLinePickers::stripMenus()
{
    QFETCH(int, type);
    QFETCH(int, entries);
    QFETCH(int, initial);

    CToolButtonComboxMenu button(type, initial, nullptr);
    CMenuCombox &menu = *button.stripMenu();
    QCOMPARE(menu.entryCount(), entries);
    const QList<QToolButton *> buttons = entryButtons(menu);
    QCOMPARE(buttons.size(), entries);
    // One number k serves as position in the menu, as the action's data and as row in the strip
    // picture; the three must stay in step.
    for (int k = 0; k < entries; ++k) {
        QToolButton *entry = buttons.at(k);
        QCOMPARE(entry->size(), QSize(80, 20));
        QCOMPARE(entry->defaultAction()->data().toInt(), k);
        QCOMPARE(iconImage(entry->icon(), QSize(80, 20)), stripRow(type, k, 80));
    }
    // The button shows the same row as the entry but 100 wide, where the entry shows 80.
    QCOMPARE(iconImage(button.icon(), QSize(100, 20)), stripRow(type, initial, 100));

    // Entry 3 emits 3 and the button shows the fourth strip.
    QSignalSpy selected(&button, &CToolButtonComboxMenu::OnSelected);
    menu.popup(QPoint(0, 0));
    buttons.at(3)->click();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 3);
    QCOMPARE(button.currentIndex(), 3);
    QVERIFY(!menu.isVisible());
    QCOMPARE(iconImage(button.icon(), QSize(100, 20)), stripRow(type, 3, 100));
    // Guards the check above: if neighbouring rows looked alike, a button showing the wrong one
    // would pass.
    QVERIFY(iconImage(button.icon(), QSize(100, 20)) != stripRow(type, 4, 100));

    // The last entry is the last whole row; past it the button shows no strip.
    buttons.last()->click();
    QCOMPARE(selected.last().at(0).toInt(), entries - 1);
    // Called directly because no entry carries this index: with 9 entries the last one is 8. The
    // button must drop its icon and not keep the previous strip.
    button.Select(entries);
    QVERIFY(button.icon().isNull());
}

void tst_ColorLinePickers::stripButtonPress()
{
    CToolButtonComboxMenu button(1, 0, nullptr);
    // Makes y 10 a point on the button and y 40 a point below it.
    button.setFixedSize(100, 32);
    button.show();
    QSignalSpy clicked(&button, &QToolButton::clicked);
    // Unlike the colour button there is no symbol part here: a left press in the middle opens the
    // menu.
    QVERIFY(pressOpensPopup([&] { sendPress(button, Qt::LeftButton, QPoint(50, 10)); }));
    QVERIFY(!button.isDown());
    QVERIFY(!pressOpensPopup([&] { sendPress(button, Qt::RightButton, QPoint(50, 10)); }));
    QVERIFY(!pressOpensPopup([&] { sendPress(button, Qt::LeftButton, QPoint(50, 40)); }));
    // As with the colour button, no click may follow, because the base class was never given the
    // press.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(clicked.size(), 0);
}

ZORBIX_TEST_MAIN(tst_ColorLinePickers)
#include "tst_colorlinepickers.moc"
