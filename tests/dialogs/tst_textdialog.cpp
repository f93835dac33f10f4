/*
 * Drives the text dialog on a real view with a fake host, from its fields through OK or Cancel to
 * the outlines in the document. An accepted OK sets the tool back to 0 at once, but the outlines
 * of a text are made on a pool thread and put in later, so tests wait for canvasIsBusy() to turn
 * false before they look at them. Expected outlines come from calling TextPlacement directly on a
 * separate document and comparing dumps. Each test declares the host, then the view, then the
 * dialog, because each one is given a pointer to the one before.
 */
#include "dialogs/textdialog.h"

#include "canvas/fakecanvashost.h"
#include "canvas/svgview.h"
#include "dialogs/designdialoglauncher.h"
#include "document/toolnumbers.h"
#include "editing/textplacement.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementtext.h"
#include "support/canvasbusy.h"
#include "support/heldpool.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

namespace {

struct Form
{
    // Only looks up pointers, so a temporary Form(dialog) is enough for a single access. The
    // widgets belong to the dialog and go with it.
    explicit Form(QDialog &dialog)
        : text(dialog.findChild<QLineEdit *>(QStringLiteral("editText")))
        , x(dialog.findChild<QLineEdit *>(QStringLiteral("editX")))
        , y(dialog.findChild<QLineEdit *>(QStringLiteral("editY")))
        , font(dialog.findChild<QFontComboBox *>(QStringLiteral("fontComboBox")))
        , size(dialog.findChild<QSpinBox *>(QStringLiteral("spinSize")))
        , spacing(dialog.findChild<QSpinBox *>(QStringLiteral("spinSpacing")))
        , pick(dialog.findChild<QPushButton *>(QStringLiteral("buttonPos")))
        , buttons(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
    {
    }
    QLineEdit *text;
    QLineEdit *x;
    QLineEdit *y;
    QFontComboBox *font;
    QSpinBox *size;
    QSpinBox *spacing;
    QPushButton *pick;
    QDialogButtonBox *buttons;
};

// The placed outlines without the root, whose page size the view sets.
QString dumpShapes(const CSVGElement *root)
{
    QString dump;
    // Child order is kept in the dump, so shapes placed in a different order show up as a
    // difference.
    for (const CSVGElement *child : root->childElements())
        dump += ZorbixTest::dumpTree(child);
    return dump;
}

// Has to build the font just as the dialog does: the spacing is an absolute distance, not a
// percentage, and the size is in points. Any difference changes the outlines.
QTextCharFormat expectedFormat(const QString &family, int pointSize, int spacing)
{
    QFont font(family);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    font.setPointSize(pointSize);
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

// Here the elements are there as soon as createTextElements() returns, with no thread to wait for.
// The document may die at the end because only its text dump is handed back.
QString outlinesOf(const QString &text, const QTextCharFormat &format, double x, double y)
{
    CSVGDocument document;
    TextPlacement::createTextElements(document, text, format, x, y);
    return dumpShapes(document.getRootElement());
}

int shapeCount(CSVGDocument &document)
{
    return document.getRootElement()->childCount();
}
} // namespace

class tst_TextDialog : public QObject
{
    Q_OBJECT
private slots:
    void positionTexts()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        DlgText dialog(&view, QPointF(12.3456789, -0.5));
        Form form(dialog);
        // Six significant digits are shown: 12.3456789 becomes 12.3457, and 1234567 below switches
        // to the exponent form.
        QCOMPARE(form.x->text(), QStringLiteral("12.3457"));
        QCOMPARE(form.y->text(), QStringLiteral("-0.5"));
        dialog.setPosition(QPointF(1234567, 0));
        QCOMPARE(form.x->text(), QStringLiteral("1.23457e+06"));
        QCOMPARE(form.y->text(), QStringLiteral("0"));
        QCOMPARE(form.size->value(), 56);
        QCOMPARE(form.spacing->value(), 20);
    }

    void blankTextCreatesNothing_data()
    {
        QTest::addColumn<QString>("text");
        // QString() is a null string, so this row covers null as well as empty.
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   \t ");
    }

    void blankTextCreatesNothing()
    {
        QFETCH(QString, text);
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        CSVGDocument &document = view.document();
        ToolStateMachine::setTool(document, Tool::Text);
        const int before = shapeCount(document);

        DlgText dialog(&view, QPointF());
        Form(dialog).text->setText(text);
        Form(dialog).buttons->button(QDialogButtonBox::Ok)->click();

        // A blank text is no error: OK still accepts the dialog and resets the tool, but adds no
        // shape and leaves the document unmarked.
        QCOMPARE(shapeCount(document), before);
        QVERIFY(!document.isContentChanged());
        QCOMPARE(document.currentTool(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void createsStyledText()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        CSVGDocument &document = view.document();
        ToolStateMachine::setTool(document, Tool::Text);
        QSignalSpy changed(&document, &CSVGDocument::changed);
        // Whether the design is marked changed once the text is in (the scene
        // takes the mark as it rebuilds later).
        bool markedChanged = false;
        // Each call overwrites the flag, so it ends with the state at the host's last update. The
        // hook is set before OK is clicked so that no update is missed.
        host.actionsUpdated = [&] { markedChanged = document.isContentChanged(); };

        DlgText dialog(&view, QPointF(10, 20));
        Form form(dialog);
        form.text->setText(QStringLiteral("  Ab  "));
        // Takes the last family in the list and reads its name back, since the installed fonts
        // differ between machines.
        form.font->setCurrentIndex(form.font->count() - 1);
        const QString family = form.font->currentFont().family();
        form.size->setValue(30);
        form.spacing->setValue(7);
        // No number, so x is taken as 0 and the start value 10 is dropped; y keeps its 20.
        form.x->setText(QStringLiteral("abc"));
        form.buttons->button(QDialogButtonBox::Ok)->click();
        // The tool is already reset when the click returns, before the outlines are awaited.
        QCOMPARE(document.currentTool(), 0);

        // The outlines are made off the window's thread, then put in.
        QTRY_VERIFY(!ZorbixTest::canvasIsBusy(view));
        QVERIFY(shapeCount(document) > 0);
        QVERIFY(markedChanged);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(document.currentTool(), 0);
        // The outlines are those of the trimmed text in the chosen format at (0, 20).
        const QString outlines = dumpShapes(document.getRootElement());
        QCOMPARE(outlines, outlinesOf(QStringLiteral("Ab"), expectedFormat(family, 30, 7), 0, 20));
        // One undo step back: the placed text element itself.
        document.undoStack().undo();
        // Placing takes more than one undo step, the text element first and its outlines after it.
        // The count is checked before the cast below, which relies on the one remaining child
        // being the text element.
        QCOMPARE(shapeCount(document), 1);
        auto *text = static_cast<CSVGElementText *>(document.getRootElement()->child(0));
        QCOMPARE(text->text(), QStringLiteral("Ab"));
        QCOMPARE(text->getAttribute(QStringLiteral("font-family")), family);
        QCOMPARE(text->getAttribute(QStringLiteral("font-size")), QStringLiteral("30"));
        QCOMPARE(text->x(), 0.0);
        QCOMPARE(text->y(), 20.0);
    }

    // A long text's outlines take long to make: the window answers
    // meanwhile, and texts placed one after another land in that order, as
    // they would have been placed at once.
    void longTextsLandInOrderWhileTheWindowAnswers()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        CSVGDocument &document = view.document();
        const QString sentence = QStringLiteral("Door panel 12 left, hood: ");
        // 26 characters x 80 = 2080 letters, enough to take time and still below the letter limit.
        const QString longText = sentence.repeated(80);
        // The dialog is destroyed when the lambda returns, while its outlines are still pending,
        // so that work has to go on without it. The tool is set for each text because OK resets
        // it.
        const auto place = [&](const QString &text, const QString &y) {
            ToolStateMachine::setTool(document, Tool::Text);
            DlgText dialog(&view, QPointF());
            Form form(dialog);
            form.text->setText(text);
            form.y->setText(y);
            form.buttons->button(QDialogButtonBox::Ok)->click();
            return expectedFormat(form.font->currentFont().family(), form.size->value(),
                                  form.spacing->value());
        };
        // The shared pool is held by the test: the outlines cannot be made
        // until it lets go, whatever the load of the machine.
        ZorbixTest::HeldPool pool;
        const QTextCharFormat format = place(longText, QStringLiteral("20"));
        // The returned format is dropped: both dialogs open with the same defaults, so the one
        // kept above serves for both texts.
        place(QStringLiteral("Hood"), QStringLiteral("200"));

        // The clicks returned before the outlines were made, and the window
        // answers while they are made.
        QCOMPARE(shapeCount(document), 0);
        bool answered = false;
        // A zero timer fires only once the event loop runs, which QTRY_VERIFY lets it do. With the
        // pool held, a blocked window would leave the flag false.
        QTimer::singleShot(0, &view, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(shapeCount(document), 0);
        QVERIFY(ZorbixTest::canvasIsBusy(view));
        // No command may come before them.
        QVERIFY(view.isBusy() && !view.isEnabled());
        QVERIFY(!document.isContentChanged());
        int marked = 0;
        // Set before the pool is let go, so that the updates of both texts are counted.
        host.actionsUpdated = [&] { marked += document.isContentChanged() ? 1 : 0; };
        pool.letGo();
        // Waits up to 60 seconds instead of the default 5, as the long text's outlines are only
        // started now.
        QTRY_VERIFY_WITH_TIMEOUT(!ZorbixTest::canvasIsBusy(view), 60000);
        QVERIFY(!view.isBusy() && view.isEnabled());
        // A lower bound: two texts have to show a marked document at least twice, and further
        // updates do no harm.
        QVERIFY(marked >= 2);

        // The reference places the same two texts one after the other in a plain document. Equal
        // dumps prove the order, and equal undo counts show that the detour through the pool adds
        // no extra steps.
        CSVGDocument atOnce;
        TextPlacement::createTextElements(atOnce, longText, format, 0, 20);
        TextPlacement::createTextElements(atOnce, QStringLiteral("Hood"), format, 0, 200);
        QCOMPARE(dumpShapes(document.getRootElement()), dumpShapes(atOnce.getRootElement()));
        QCOMPARE(document.undoStack().count(), atOnce.undoStack().count());
    }

    void cancelTouchesNothing()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        ToolStateMachine::setTool(view.document(), Tool::Text);
        DlgText dialog(&view, QPointF());
        Form(dialog).text->setText(QStringLiteral("A"));
        Form(dialog).buttons->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(shapeCount(view.document()), 0);
        // Unlike OK, Cancel leaves the text tool active.
        QCOMPARE(view.document().currentTool(), Tool::Text);
    }

    // The field takes a text up to the letter limit a design may hold; a
    // longer one, pasted or typed, is refused with a message, never cut.
    void overLongTextIsRefused()
    {
        ZorbixTest::ScriptedPrompt prompt;
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        ToolStateMachine::setTool(view.document(), Tool::Text);
        DlgText dialog(&view, QPointF());
        Form form(dialog);
        // Exactly at the limit, which must still be accepted in full.
        const QString longest(CSVGDocument::MaxLetters, QLatin1Char('a'));
        form.text->setText(longest);
        QCOMPARE(form.text->text(), longest);
        QVERIFY(form.text->hasAcceptableInput());

        // A short text makes a cut visible: a shortened paste would leave "Ab" followed by some
        // b's, while a refused one leaves "Ab" alone.
        form.text->setText(QStringLiteral("Ab"));
        // Puts the cursor at the end without selecting, so the paste would append and not replace.
        form.text->end(false);
        QGuiApplication::clipboard()->setText(QString(1000000, QLatin1Char('b')));
        form.text->paste();
        // The clipboard outlives this test, so the million letters are taken out again.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(form.text->text(), QStringLiteral("Ab"));
        // Polled and not read at once, so a message raised later from the event loop counts as
        // well.
        QTRY_COMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
        // The limit has to appear as plain digits, without a group separator.
        QVERIFY2(prompt.messages.last().text.contains(QStringLiteral("50000")),
                 qPrintable(prompt.messages.last().text));

        // Set from elsewhere, it is refused at OK; the dialog stays.
        dialog.show();
        // One letter more than the limit.
        form.text->setText(longest + QLatin1Char('c'));
        form.buttons->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 2);
        // The dialog was shown before the click, so being visible now means that OK did not close
        // it.
        QVERIFY(dialog.isVisible());
        QCOMPARE(shapeCount(view.document()), 0);
        QCOMPARE(view.document().currentTool(), Tool::Text);
    }

    void getPositionSetsViewFlag()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        DlgText dialog(&view, QPointF());
        QVERIFY(!view.isPickingPosition());
        // The button only switches the view into picking mode; the position itself comes back
        // later through setPosition().
        QTest::mouseClick(Form(dialog).pick, Qt::LeftButton);
        QVERIFY(view.isPickingPosition());
    }

    void launcherOpensModelessDialogOwnedByView()
    {
        ZorbixTest::FakeCanvasHost host;
        CSVGView view(&host);
        // Without an installed launcher there is no dialog, and the caller gets null.
        QCOMPARE(DialogLauncher::current().openTextDialog(view), nullptr);

        DesignDialogLauncher launcher;
        // Refers to the launcher declared just above it, which therefore outlives it.
        const DialogLauncher::Override installed(launcher);
        // A QPointer turns null if the dialog is deleted elsewhere. The view is its parent and
        // deletes it at the end of the test.
        QPointer<QDialog> dialog = DialogLauncher::current().openTextDialog(view);
        QVERIFY(dialog);
        QCOMPARE(dialog->parent(), &view);
        QVERIFY(dialog->isVisible());
        // Modeless, so the canvas can still be clicked to pick a position while the dialog is
        // open.
        QVERIFY(!dialog->isModal());
        QCOMPARE(Form(*dialog).x->text(), QStringLiteral("0"));
        // The text field has the focus from the start, so typing can begin at once.
        QCOMPARE(dialog->focusWidget(), Form(*dialog).text);
        // Goes through the launcher, which is given a plain QDialog and still has to reach the
        // position fields.
        DialogLauncher::current().setTextDialogPosition(*dialog, QPointF(4.5, 6));
        QCOMPARE(Form(*dialog).x->text(), QStringLiteral("4.5"));
        QCOMPARE(Form(*dialog).y->text(), QStringLiteral("6"));
    }
};

ZORBIX_TEST_MAIN(tst_TextDialog)
#include "tst_textdialog.moc"
