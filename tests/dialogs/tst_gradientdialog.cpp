/*
 * Drives the gradient dialog with synthetic mouse events and button clicks, then checks its stops,
 * its XML and the pixels it painted. Widgets are found by object name, and the helpers turn stops,
 * XML and pixmaps into values that are easy to compare. Presses on the colour bar select, insert,
 * remove or drag stops; colours and opacity then go to the selected stop, so most tests begin by
 * pressing a marker. The slider and the alpha value affect each other, and the tests pin down
 * which one wins in a given order of steps.
 */
#include "dialogs/gradientdialog.h"
#include "dialogs/menucolor.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// markerX and the expected offsets rest on this width; barPresses checks it against the real
// label.
constexpr int kBarWidth = 281;

// Looked up by object name, so renaming the label in the form makes this return null.
QLabel *colorBar(const CDlgGradient &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("LabelMultiColor"));
}

QLabel *preview(const CDlgGradient &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("LabelPeView"));
}

QSlider *slider(const CDlgGradient &dialog)
{
    return dialog.findChild<QSlider *>(QStringLiteral("horizontalSlider"));
}

void click(const CDlgGradient &dialog, const char *button)
{
    dialog.findChild<QPushButton *>(QLatin1String(button))->click();
}

// Delivers the event synchronously, so its effects can be checked on the next line. For a move,
// button is NoButton and held carries the button that is down, as Qt does for real moves.
void mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, const QPoint &pos,
           Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The x of a stop's marker on the form's bar.
int markerX(double offset)
{
    // The bar has a 20 px margin at both ends, which leaves 241 px for offsets 0 to 1. Truncation
    // matters: 0 gives 20, 0.5 gives 140 (from 140.5) and 1 gives 261.
    return int((kBarWidth - 40) * offset + 20);
}

QString stopsText(const QVector<GradientStop> &stops)
{
    QStringList parts;
    for (const GradientStop &s : stops)
        parts << QStringLiteral("%1@%2%3")
                     .arg(s.color.name(QColor::HexArgb))
                     .arg(s.offset, 0, 'f', 3)
                     .arg(s.selected ? QStringLiteral("*") : QString());
    return parts.join(QLatin1Char(' '));
}

QStringList xmlLines(const CDlgGradient &dialog)
{
    // The XML ends in a newline, so split() yields an empty last item. Dropping it makes last()
    // the closing tag and size() the number of real lines.
    QStringList lines = dialog.getGradientXml().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QRgb pixel(const QLabel *label, const QPoint &p)
{
    // Reads the label's own pixmap instead of grabbing the screen, so the dialog need not be
    // shown.
    return label->pixmap(Qt::ReturnByValue).toImage().pixel(p);
}

int brightness(QRgb rgb)
{
    return (qRed(rgb) + qGreen(rgb) + qBlue(rgb)) / 3;
}

// Clicks swatch index of the colour menu that is open at the time.
void pickFromOpenMenu(int swatch)
{
    // An open menu takes over the event handling, so the click is queued before the code that
    // opens it.
    QTimer::singleShot(0, [swatch] {
        auto *menu = qobject_cast<CMenuColor *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            // The swatches sit in a widget embedded in the menu through a QWidgetAction. Taking
            // direct children alone keeps nested buttons out of the numbering, so the index
            // follows the order in which the swatches were added.
            if (auto *grid = qobject_cast<QWidgetAction *>(action); grid && grid->defaultWidget())
                grid->defaultWidget()
                    ->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)
                    .at(swatch)
                    ->click();
        }
    });
}
} // namespace

class tst_GradientDialog : public QObject
{
    Q_OBJECT
private slots:
    void okAtOnce();
    void directions_data();
    void directions();
    void focusDrag_data();
    void focusDrag();
    void stopOpacity();
    void barPresses_data();
    void barPresses();
    void doubleClickOpensTheMenu();
    void dragEndStop_data();
    void dragEndStop();
    void templatesAndHeadToTail();
    void opaqueColourWithSliderAtZero();
};

void tst_GradientDialog::okAtOnce()
{
    CDlgGradient dialog;
    // The starting alpha is 252, not 255, although the slider stands at its maximum of 99. The
    // pairs seen in these tests, 99 with 252, 50 with 127 and 0 with 0, fit the slider value times
    // 2.55, cut to an integer.
    QCOMPARE(dialog.currentColor(), QColor(0, 0, 255, 252));
    QCOMPARE(slider(dialog)->value(), 99);
    QCOMPARE(slider(dialog)->maximum(), 99);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("comboBoxHis"))->count(), 5);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("comboBoxHis"))->currentIndex(), 0);
    // The dialog's own menu offers no fills of its own.
    for (const QAction *action : dialog.findChild<CMenuColor *>()->actions())
        QVERIFY(action->text() != QLatin1String("gradual") && action->text() != "pattern");

    dialog.show();
    click(dialog, "pushButtonOK");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getGradientXml(),
             QStringLiteral("<linearGradient x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">\n"
                            "<stop stop-color=\"#000000\" stop-opacity=\"1\" offset=\"0\">\n"
                            "</stop>\n"
                            "<stop stop-color=\"#FFFFFF\" stop-opacity=\"1\" offset=\"0.500000\">\n"
                            "</stop>\n"
                            "<stop stop-color=\"#000000\" stop-opacity=\"1\" offset=\"1\">\n"
                            "</stop>\n"
                            "</linearGradient>\n"));
}

// The sample points follow from a 200 px preview and a template that is black at offsets 0 and 1
// and white at 0.5. Each row pairs a point near offset 0 with one near 0.5.
void tst_GradientDialog::directions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("startTag");
    QTest::addColumn<QPoint>("dark"); // black ends of template 1 in the preview
    QTest::addColumn<QPoint>("bright"); // its white middle
    QTest::newRow("left to right") << "pushButtonLeftToRight"
                                   << "<linearGradient x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
                                   << QPoint(1, 100) << QPoint(100, 180);
    QTest::newRow("top to bottom") << "pushButtonTopToBottom"
                                   << "<linearGradient x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                                   << QPoint(100, 1) << QPoint(180, 100);
    // Along the diagonal the offset is about (x + y) / 400, so (198, 1) lies at 0.4975, almost
    // pure white, although it is a corner.
    QTest::newRow("diagonal") << "pushButtonLeftBottomToRightTop"
                              << "<linearGradient x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
                              << QPoint(1, 1) << QPoint(198, 1);
    QTest::newRow("anti-diagonal")
        << "pushButtonLeftTopToRightBottom"
        << "<linearGradient x1=\"0\" y1=\"1\" x2=\"1\" y2=\"0\">" << QPoint(1, 198) << QPoint(1, 1);
    // The radius of 0.5 is 100 px, so a point 50 px from the centre has offset 0.5 and is white.
    QTest::newRow("radial") << "pushButtonRadient"
                            << "<radialGradient cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.500000\" "
                               "fy=\"0.500000\">"
                            << QPoint(100, 100) << QPoint(150, 100);
}

void tst_GradientDialog::directions()
{
    QFETCH(QString, button);
    QFETCH(QString, startTag);
    QFETCH(QPoint, dark);
    QFETCH(QPoint, bright);

    CDlgGradient dialog;
    click(dialog, qPrintable(button));
    const QStringList lines = xmlLines(dialog);
    QCOMPARE(lines.first(), startTag);
    // One opening tag, two lines for each of three stops, and one closing tag.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.last(),
             startTag.startsWith("<radial") ? QStringLiteral("</radialGradient>")
                                            : QStringLiteral("</linearGradient>"));
    // The limits leave room for the sample points lying a pixel or two off the exact offset.
    QVERIFY2(brightness(pixel(preview(dialog), dark)) < 40, qPrintable(button));
    QVERIFY2(brightness(pixel(preview(dialog), bright)) > 215, qPrintable(button));
}

// The expected values are pixels divided by 200: (150, 40) gives 0.75 and 0.2. The two ends are
// written as plain 0 and 1, without decimals.
void tst_GradientDialog::focusDrag_data()
{
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("fx");
    QTest::addColumn<QString>("fy");
    QTest::newRow("untouched") << QPoint(100, 100) << QPoint(100, 100) << "0.500000"
                               << "0.500000";
    QTest::newRow("150, 40") << QPoint(100, 100) << QPoint(150, 40) << "0.750000"
                             << "0.200000";
    QTest::newRow("0, 200") << QPoint(100, 100) << QPoint(0, 200) << "0"
                            << "1";
    // The reach is measured per axis: 7 px off in both x and y still grabs, although that is 9.9
    // px in a straight line, while 8 px in x alone misses. The focus then goes to the pointer
    // itself and does not keep the 7 px distance.
    QTest::newRow("grabbed 7 px off") << QPoint(107, 93) << QPoint(150, 40) << "0.750000"
                                      << "0.200000";
    QTest::newRow("missed by 8 px") << QPoint(108, 100) << QPoint(150, 40) << "0.500000"
                                    << "0.500000";
}

void tst_GradientDialog::focusDrag()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    QFETCH(QString, fx);
    QFETCH(QString, fy);

    CDlgGradient dialog;
    dialog.show();
    QLabel *view = preview(dialog);
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, grab, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    // A move after the release no longer drags.
    mouse(view, QEvent::MouseMove, Qt::NoButton, QPoint(10, 10), Qt::LeftButton);

    // The focus is kept through a switch to a linear gradient and back.
    click(dialog, "pushButtonLeftToRight");
    // The radial button is needed for the check below, since a linear gradient's tag carries no
    // focus.
    click(dialog, "pushButtonRadient");
    QCOMPARE(xmlLines(dialog).first(),
             QStringLiteral("<radialGradient cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"%1\" fy=\"%2\">")
                 .arg(fx, fy));
    // The preview marks the focus with a blue ring.
    const QPoint onRing = dialog.focusPoint() + QPoint(8, 0);
    // In the row "0, 200" the point would be (8, 200), below the last pixel row of the preview, so
    // there is nothing to sample.
    if (view->rect().contains(onRing)) {
        const QRgb ring = pixel(view, onRing);
        // The gradient beneath is grey, with red equal to blue, so a clear surplus of blue can
        // come from the ring alone. The margin allows for smoothed edges.
        QVERIFY(qBlue(ring) > qRed(ring) + 60);
    }
}

void tst_GradientDialog::stopOpacity()
{
    CDlgGradient dialog;
    dialog.show();
    QLabel *bar = colorBar(dialog);
    // Select the middle stop, bring the slider to 50, then choose alpha 128:
    // the slider does not move again, so the stop keeps 128.
    mouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(markerX(0.5), 30));
    slider(dialog)->setValue(50);
    // Moving the slider rewrites the selected stop's alpha.
    QCOMPARE(dialog.stops().at(1).color.alpha(), 127);
    dialog.OnColor(QColor(255, 0, 0, 128));
    QCOMPARE(xmlLines(dialog).at(3),
             QStringLiteral("<stop stop-color=\"#FF0000\" stop-opacity=\"0.501961\" "
                            "offset=\"0.500000\">"));

    // "transparent" from the dialog's colour menu.
    dialog.findChild<CMenuColor *>()->actions().first()->trigger();
    QCOMPARE(slider(dialog)->value(), 0);
    QCOMPARE(
        xmlLines(dialog).at(3),
        QStringLiteral("<stop stop-color=\"#000000\" stop-opacity=\"0\" offset=\"0.500000\">"));
}

// The rows show how far a marker reaches: 5 px beside it selects, 20 px beside it inserts. A press
// left of the first marker selects the first stop, even at 18 px. A right press removes an inner
// stop but keeps both ends.
void tst_GradientDialog::barPresses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("stops");
    const int middle = markerX(0.5);
    QTest::newRow("left 5 px beside the middle")
        << int(Qt::LeftButton) << middle + 5 << "#ff000000@0.000 #ffffffff@0.500* #ff000000@1.000";
    QTest::newRow("left 5 px beside the first")
        << int(Qt::LeftButton) << markerX(0) + 5
        << "#ff000000@0.000* #ffffffff@0.500 #ff000000@1.000";
    QTest::newRow("left left of the bar selects the first")
        << int(Qt::LeftButton) << 2 << "#ff000000@0.000* #ffffffff@0.500 #ff000000@1.000";
    // x is 160, so the new stop lies at (160 - 20) / 241 = 0.581. It takes the dialog's current
    // colour, alpha 252 (fc) included, and becomes the selected stop.
    QTest::newRow("left 20 px away inserts")
        << int(Qt::LeftButton) << middle + 20
        << "#ff000000@0.000 #ffffffff@0.500 #fc0000ff@0.581* #ff000000@1.000";
    QTest::newRow("right on the middle removes")
        << int(Qt::RightButton) << middle << "#ff000000@0.000 #ff000000@1.000";
    QTest::newRow("right on the first keeps it")
        << int(Qt::RightButton) << markerX(0) << "#ff000000@0.000 #ffffffff@0.500 #ff000000@1.000";
    QTest::newRow("right on the last keeps it")
        << int(Qt::RightButton) << markerX(1) << "#ff000000@0.000 #ffffffff@0.500 #ff000000@1.000";
    QTest::newRow("right beside every marker") << int(Qt::RightButton) << markerX(0.25)
                                               << "#ff000000@0.000 #ffffffff@0.500 #ff000000@1.000";
}

void tst_GradientDialog::barPresses()
{
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(QString, stops);

    CDlgGradient dialog;
    dialog.show();
    // Checked first, because the x positions in the rows are worked out from this width.
    QCOMPARE(colorBar(dialog)->width(), kBarWidth);
    mouse(colorBar(dialog), QEvent::MouseButtonPress, Qt::MouseButton(button), QPoint(x, 30));
    QCOMPARE(stopsText(dialog.stops()), stops);
    // The selected stop's marker is painted black, the others white.
    const QImage bar = colorBar(dialog)->pixmap(Qt::ReturnByValue).toImage();
    for (const GradientStop &stop : dialog.stops()) {
        const int mx = markerX(stop.offset);
        const QRgb fill = bar.pixel(mx, 54);
        // Compares two booleans, so a dark marker on an unselected stop fails just like a light
        // one on the selected stop.
        QCOMPARE(brightness(fill) < 128, stop.selected);
    }
}

void tst_GradientDialog::doubleClickOpensTheMenu()
{
    CDlgGradient dialog;
    dialog.show();
    // Has to be queued before the double click, which opens the menu this picks from.
    pickFromOpenMenu(25); // FF0000
    mouse(colorBar(dialog), QEvent::MouseButtonDblClick, Qt::LeftButton,
          QPoint(markerX(1.0) - 3, 30));
    // The last stop was selected by the double click and took the colour; the
    // slider already stood at 99, so the colour stays opaque.
    QCOMPARE(dialog.stops().last().color, QColor(255, 0, 0));
    QVERIFY(dialog.stops().last().selected);
}

// Dragging the first stop away leaves a copy at 0, so the gradient keeps a stop at its start. For
// the first row x is 139, and (139 - 20) / 241 gives 0.494.
void tst_GradientDialog::dragEndStop_data()
{
    QTest::addColumn<int>("toX");
    QTest::addColumn<QString>("stops");
    QTest::newRow("to the middle leaves a copy at 0")
        << markerX(0.5) - 1 << "#ff000000@0.000 #ff000000@0.494* #ffffffff@0.500 #ff000000@1.000";
    // x = 21 is one pixel into the bar, 1 / 241 = 0.004, which is too close to 0 for a copy.
    QTest::newRow("to 0.005 adds none") << 21 << "#ff000000@0.004* #ffffffff@0.500 #ff000000@1.000";
    // The position is capped at 1, and the dragged stop is listed before the one that already
    // stood there.
    QTest::newRow("past the last leaves a copy at 0")
        << 400 << "#ff000000@0.000 #ffffffff@0.500 #ff000000@1.000* #ff000000@1.000";
}

void tst_GradientDialog::dragEndStop()
{
    QFETCH(int, toX);
    QFETCH(QString, stops);

    CDlgGradient dialog;
    dialog.show();
    QLabel *bar = colorBar(dialog);
    mouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(markerX(0), 30), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, Qt::NoButton, QPoint(toX, 30), Qt::LeftButton);
    QCOMPARE(stopsText(dialog.stops()), stops);
}

void tst_GradientDialog::templatesAndHeadToTail()
{
    CDlgGradient dialog;
    auto *templates = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxHis"));
    QCOMPARE(templates->iconSize(), QSize(200, 50));
    // Selects a stop first, so the missing star in the next comparison shows that a template
    // replaces the stops and drops the selection.
    mouse(colorBar(dialog), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(markerX(0.5), 30));

    templates->setCurrentIndex(2);
    QCOMPARE(stopsText(dialog.stops()),
             QStringLiteral("#ffffff00@0.000 #ff0000ff@0.500 #ffff0000@1.000"));

    templates->setCurrentIndex(3);
    const QString green = QStringLiteral("#ff00ff00@0.000 #ffa0a0a4@1.000");
    QCOMPARE(stopsText(dialog.stops()), green);
    // Swaps the colours end for end while the offsets stay in rising order; a second click
    // restores the first state.
    click(dialog, "pushButtonHeadToTail");
    QCOMPARE(stopsText(dialog.stops()), QStringLiteral("#ffa0a0a4@0.000 #ff00ff00@1.000"));
    click(dialog, "pushButtonHeadToTail");
    QCOMPARE(stopsText(dialog.stops()), green);

    templates->setCurrentIndex(4);
    QCOMPARE(stopsText(dialog.stops()),
             QStringLiteral("#ff000080@0.000 #ffffff00@0.250 #ff00ffff@0.750 #ff00ff00@1.000"));
}

void tst_GradientDialog::opaqueColourWithSliderAtZero()
{
    CDlgGradient dialog;
    dialog.show();
    mouse(colorBar(dialog), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(markerX(0.5), 30));
    // Sets up the case where the next colour has to move the slider, unlike in the double click
    // test.
    slider(dialog)->setValue(0);
    QCOMPARE(dialog.stops().at(1).color.alpha(), 0);

    pickFromOpenMenu(25); // FF0000
    click(dialog, "pushButtonColorPick");
    // Picking an opaque colour takes the slider from 0 to 99, and that change writes its own alpha
    // into the stop. The result is therefore 252, where a slider already at 99 leaves 255.
    QCOMPARE(dialog.stops().at(1).color, QColor(255, 0, 0, 252));
    QCOMPARE(slider(dialog)->value(), 99);
    QCOMPARE(dialog.currentColor(), QColor(255, 0, 0, 252));
}

ZORBIX_TEST_MAIN(tst_GradientDialog)
#include "tst_gradientdialog.moc"
