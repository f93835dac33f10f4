/*
 * Clicks the style buttons and colour menus of the pattern dialog and compares both of its
 * results: the SVG pattern text and the preview picture. The expected text is put together from
 * small helpers and compared character by character, so attribute order, line breaks and the order
 * of lines all count. Colours are picked by a queued action that works the menu while the button's
 * click is still in progress. The preview is checked pixel by pixel, against the sample picture or
 * against the chosen colours.
 */
#include "dialogs/menucolor.h"
#include "dialogs/patterndialog.h"
#include "support/testenvironment.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// Returns null for a name the dialog does not have, and the callers use the result unchecked, so
// the names must match the form's object names.
QPushButton *button(const CDlgPattern &dialog, const QString &name)
{
    return dialog.findChild<QPushButton *>(name);
}

// The arguments come as both x values, then both y values, not as two points: line(0, 10, 10, 0)
// runs from (0, 10) to (10, 0).
QString line(int x1, int x2, int y1, int y2, const QString &stroke = QStringLiteral("#000000"))
{
    return QStringLiteral("<line x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%4\" stroke=\"%5\" "
                          "stroke-width=\"1\" stroke-opacity=\"1\">\n</line>\n")
        .arg(x1)
        .arg(x2)
        .arg(y1)
        .arg(y2)
        .arg(stroke);
}

// One size serves the height and width of the tile and of its background rectangle. The lines are
// appended after the arg() calls, so nothing in them is taken for a placeholder.
QString fragment(int size, const QString &lines, const QString &fill = QStringLiteral("#FFFFFF"))
{
    return QStringLiteral("<pattern patternUnits=\"userSpaceOnUse\" "
                          "patternContentUnits=\"userSpaceOnUse\" height=\"%1\" width=\"%1\">\n"
                          "<rect x=\"0\" y=\"0\" height=\"%1\" width=\"%1\" fill=\"%2\" "
                          "fill-opacity=\"1\">\n</rect>\n")
               .arg(size)
               .arg(fill)
        + lines + QStringLiteral("</pattern>\n");
}

// Picks from the colour menu that opens when button is clicked: a grid swatch,
// or "transparent" for -1.
void pickWith(QPushButton *button, int swatch)
{
    // Queued before the click, because the menu runs its own event loop inside click(). The
    // callers read the new colour right after pickWith() returns, so the choice has to happen in
    // there.
    QTimer::singleShot(0, [swatch] {
        auto *menu = qobject_cast<CMenuColor *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        if (swatch < 0) {
            // The transparent entry is the menu's first action, apart from the swatch grid.
            menu->actions().first()->trigger();
            return;
        }
        for (QAction *action : menu->actions()) {
            // The swatches are tool buttons inside a widget action. The index follows their order
            // as direct children of the grid widget, and at() requires it to be in range.
            if (auto *grid = qobject_cast<QWidgetAction *>(action); grid && grid->defaultWidget())
                grid->defaultWidget()
                    ->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)
                    .at(swatch)
                    ->click();
        }
    });
    button->click();
}

// Converting to ARGB32 gives every caller the same pixel format to compare. An icon does not
// enlarge its pixmap, so a result of 200 x 200 shows that the preview itself is that large.
QImage previewImage(const CDlgPattern &dialog)
{
    return button(dialog, QStringLiteral("pushButtonPreview"))
        ->icon()
        .pixmap(200, 200)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class tst_PatternDialog : public QObject
{
    Q_OBJECT
private slots:
    void okAtOnce();
    void styles_data();
    void styles();
    void redStripesOnStyle7();
    void transparentIsBlack();
    void cancelRejects();
};

// Accepting an untouched dialog must give style 1 in black on white. The text is written out here
// without the helpers, so a mistake in them would show as a difference between this test and
// styles().
void tst_PatternDialog::okAtOnce()
{
    CDlgPattern dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("网纹填充"));
    QCOMPARE(dialog.findChildren<CMenuColor *>().size(), 2);
    dialog.show();
    button(dialog, QStringLiteral("pushButtonOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getPatternXml(),
             QStringLiteral("<pattern patternUnits=\"userSpaceOnUse\" "
                            "patternContentUnits=\"userSpaceOnUse\" height=\"10\" width=\"10\">\n"
                            "<rect x=\"0\" y=\"0\" height=\"10\" width=\"10\" fill=\"#FFFFFF\" "
                            "fill-opacity=\"1\">\n"
                            "</rect>\n"
                            "<line x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\" stroke=\"#000000\" "
                            "stroke-width=\"1\" stroke-opacity=\"1\">\n"
                            "</line>\n"
                            "</pattern>\n"));
}

// A dot is a line one unit long and one unit wide. The staggered styles add a second dot near the
// middle of the tile: at 5 of 10, at 3 of 6 and at 2 of 3.
void tst_PatternDialog::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 dots 10") << 1 << fragment(10, line(0, 1, 0, 0));
    QTest::newRow("2 staggered 10") << 2 << fragment(10, line(0, 1, 0, 0) + line(5, 6, 5, 5));
    QTest::newRow("3 dots 5") << 3 << fragment(5, line(0, 1, 0, 0));
    QTest::newRow("4 staggered 6") << 4 << fragment(6, line(0, 1, 0, 0) + line(3, 4, 3, 3));
    QTest::newRow("5 dots 2") << 5 << fragment(2, line(0, 1, 0, 0));
    QTest::newRow("6 staggered 3") << 6 << fragment(3, line(0, 1, 0, 0) + line(2, 3, 2, 2));
    QTest::newRow("7 horizontal") << 7 << fragment(10, line(0, 10, 0, 0));
    QTest::newRow("8 vertical") << 8 << fragment(10, line(0, 0, 0, 10));
    QTest::newRow("9 grid, vertical first")
        << 9 << fragment(10, line(0, 0, 0, 10) + line(0, 10, 0, 0));
    QTest::newRow("10 diagonal") << 10 << fragment(10, line(0, 10, 0, 10));
    QTest::newRow("11 anti-diagonal") << 11 << fragment(10, line(0, 10, 10, 0));
    QTest::newRow("12 dense diagonal") << 12 << fragment(5, line(0, 5, 0, 5));
}

void tst_PatternDialog::styles()
{
    QFETCH(int, style);
    QFETCH(QString, expected);

    CDlgPattern dialog;
    // Start from another style so that every button really changes it.
    button(dialog, QStringLiteral("pushButton%1").arg(style == 12 ? 1 : 12))->click();
    QPushButton *styleButton = button(dialog, QStringLiteral("pushButton%1").arg(style));
    styleButton->click();
    // The buttons are numbered from 1 and style() from 0, so pushButton12 gives 11.
    QCOMPARE(dialog.style(), style - 1);
    QCOMPARE(dialog.getPatternXml(), expected);

    // The button shows its own tile of the sample picture.
    const QImage tile = QImage(QStringLiteral(":/images/pattern.png"))
                            .copy(0, 32 * (style - 1), 32, 32)
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(styleButton->iconSize(), QSize(32, 32));
    QCOMPARE(styleButton->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             tile);
    // With black on white the preview is that tile enlarged without smoothing:
    // only pure black and white, the tile's pixels (up to where a boundary
    // falls when 32 is stretched to 200).
    const QImage preview = previewImage(dialog);
    QCOMPARE(preview.size(), QSize(200, 200));
    const QImage enlarged = tile.scaled(200, 200, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QRgb p = preview.pixel(x, y);
            // qRgb() sets alpha to 255, so this also demands that each pixel is opaque.
            QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            differing += p != enlarged.pixel(x, y);
        }
    }
    // One tile pixel covers 200 / 32 = 6.25 preview pixels, so edges can fall a pixel apart. The
    // limit is 40000 / 30 = 1333 pixels, about 3 percent.
    QVERIFY2(differing < 200 * 200 / 30, qPrintable(QString::number(differing)));
}

void tst_PatternDialog::redStripesOnStyle7()
{
    CDlgPattern dialog;
    dialog.show();
    button(dialog, QStringLiteral("pushButton7"))->click();
    pickWith(button(dialog, QStringLiteral("pushButtonForeColor")), 25); // FF0000
    QCOMPARE(dialog.foreColor(), QColor(Qt::red));
    QVERIFY(dialog.getPatternXml().contains(QStringLiteral("stroke=\"#FF0000\"")));
    QVERIFY(dialog.getPatternXml().contains(QStringLiteral("fill=\"#FFFFFF\"")));

    // Horizontal red stripes on white: every row is wholly red or wholly white.
    const QImage preview = previewImage(dialog);
    int redRows = 0;
    int whiteRows = 0;
    for (int y = 0; y < preview.height(); ++y) {
        const QRgb first = preview.pixel(0, y);
        QVERIFY(first == qRgb(255, 0, 0) || first == qRgb(255, 255, 255));
        for (int x = 1; x < preview.width(); ++x)
            QCOMPARE(preview.pixel(x, y), first);
        (first == qRgb(255, 0, 0) ? redRows : whiteRows)++;
    }
    QVERIFY(redRows > 0);
    // The line takes 1 unit of a 10-unit tile, so white must prevail.
    QVERIFY(whiteRows > redRows);

    // The background menu recolours the white.
    pickWith(button(dialog, QStringLiteral("pushButtonBackColor")), 31); // FFFF00
    QVERIFY(dialog.getPatternXml().contains(QStringLiteral("fill=\"#FFFF00\"")));
    const QImage yellow = previewImage(dialog);
    for (int y = 0; y < yellow.height(); ++y) {
        // One column is enough, as the rows were found uniform above. Red has to survive: the
        // background menu must not touch the line colour.
        const QRgb p = yellow.pixel(0, y);
        QVERIFY(p == qRgb(255, 0, 0) || p == qRgb(255, 255, 0));
    }
}

void tst_PatternDialog::transparentIsBlack()
{
    CDlgPattern dialog;
    dialog.show();
    pickWith(button(dialog, QStringLiteral("pushButtonBackColor")), -1);
    QCOMPARE(dialog.backColor().alpha(), 0);
    QVERIFY(dialog.getPatternXml().contains(QStringLiteral("fill=\"#000000\" fill-opacity=\"1\"")));
    // The preview ignores alpha: the background shows black.
    QCOMPARE(previewImage(dialog).pixel(199, 199), qRgb(0, 0, 0));
}

void tst_PatternDialog::cancelRejects()
{
    CDlgPattern dialog;
    dialog.show();
    button(dialog, QStringLiteral("pushButtonCancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A new dialog's result is already Rejected, so the closed window is what proves that the
    // button worked.
    QVERIFY(!dialog.isVisible());
}

ZORBIX_TEST_MAIN(tst_PatternDialog)
#include "tst_patterndialog.moc"
