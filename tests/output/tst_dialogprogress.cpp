/*
 * Tests the progress dialog without a running job, by calling its handlers directly, sending it
 * keys and clicks, and reading its child widgets by object name. Much of it is about the single
 * label, which shows transfer text, the wait for the cutter, the abort question or the canceling
 * notice, and about which of them may replace which. Cancellation is observed through the
 * do_cancel signal, and leaving the dialog through its visibility and lifetime. Settings are reset
 * before each test because the hook check box loads from them and writes to them.
 */
#include "output/dialogprogress.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Renames the toolkit's Abort button, as a loaded translation of Qt's own texts does.
class RenamingTranslator : public QTranslator
{
public:
    // The base class reports itself empty as long as no translation file is loaded; the texts here
    // come from code.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (QByteArray(context) == "QPlatformTheme" && QByteArray(sourceText) == "Abort")
            return QStringLiteral("Abbrechen");
        // A null string means "no translation here", so all other texts keep their source wording.
        return QString();
    }
};

// A missing child ends the whole test program, so callers can use the result without a null check.
// The widget still belongs to the dialog and must not be deleted.
template<typename T> T *child(const QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// Looks the button up by its standard role and not by its caption, so it also works when the
// caption is translated.
QAbstractButton *abortButton(const QWidget &dialog)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Abort);
}

} // namespace

class tst_DialogProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void form();
    void abortCancelsOnce_data();
    void abortCancelsOnce();
    void otherButtonsDoNotCancel();
    void hookBoxMirrorsSetting_data();
    void hookBoxMirrorsSetting();
    void progressStaysInRange();
    void transferAndWaitInTheLabel();
    void escapeAndCloseAsk_data();
    void escapeAndCloseAsk();
    void workThatCannotBeCanceledKeepsItsDialog();
    void timeLeftText_data();
    void timeLeftText();
};

void tst_DialogProgress::init()
{
    ZorbixTest::resetSettings();
}

void tst_DialogProgress::form()
{
    DialogProgress dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("DialogProgress"));
    QCOMPARE(dialog.size(), QSize(515, 167));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));

    const auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
    const QStringList order { "label", "checkBox_hookFinishedEnabled", "progressBar", "buttonBox" };
    // The count is compared first because itemAt returns null past the last item, and the loop
    // uses its result directly.
    QCOMPARE(layout->count(), order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(layout->itemAt(i)->widget()->objectName(), order.at(i));

    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("Processing..."));
    const auto *box = child<QCheckBox>(dialog, "checkBox_hookFinishedEnabled");
    QCOMPARE(box->text(), QStringLiteral("Run Post-Plotting Hook"));
    QVERIFY(!box->isEnabled());
    const auto *bar = child<QProgressBar>(dialog, "progressBar");
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    const auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    // Yes and No are not there from the start; the abort question brings them in.
    QCOMPARE(buttons->standardButtons(),
             QDialogButtonBox::StandardButtons(QDialogButtonBox::Abort));
    QCOMPARE(buttons->orientation(), Qt::Horizontal);
}

void tst_DialogProgress::abortCancelsOnce_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("buttonText");
    QTest::newRow("untranslated") << false << QStringLiteral("Abort");
    QTest::newRow("toolkit translated") << true << QStringLiteral("Abbrechen");
}

void tst_DialogProgress::abortCancelsOnce()
{
    QFETCH(bool, translated);
    QFETCH(QString, buttonText);

    // Declared before the dialog so that it outlives it, and installed before the dialog is built
    // so that the button gets the translated caption from the start.
    RenamingTranslator translator;
    if (translated)
        QCoreApplication::installTranslator(&translator);
    DialogProgress dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy cancel(&dialog, &DialogProgress::do_cancel);

    QAbstractButton *abort = abortButton(dialog);
    QCOMPARE(abort->text(), buttonText);
    QTest::mouseClick(abort, Qt::LeftButton);
    // The first click has disabled the button, so this one must have no effect.
    QTest::mouseClick(abort, Qt::LeftButton);
    // A direct second call (not through the disabled button) does not cancel again either.
    dialog.handle_abortBtn(abort);

    QCOMPARE(cancel.count(), 1);
    QVERIFY(!abort->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("Canceling......"));
    // Abort leaves closing to the work.
    QVERIFY(dialog.isVisible());
    QCoreApplication::removeTranslator(&translator);
}

void tst_DialogProgress::otherButtonsDoNotCancel()
{
    DialogProgress dialog;
    QSignalSpy cancel(&dialog, &DialogProgress::do_cancel);
    QPushButton *other
        = child<QDialogButtonBox>(dialog, "buttonBox")->addButton(QDialogButtonBox::Retry);
    // Has the caption of the Abort button but not its role. A handler that compared texts would
    // cancel here.
    other->setText(QStringLiteral("Abort"));
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("Processing..."));
}

void tst_DialogProgress::hookBoxMirrorsSetting_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: absent
    QTest::addColumn<bool>("checked");
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("true") << QVariant(true) << true;
    // Settings kept in a text file come back as strings, so the word "true" has to check the box
    // as well.
    QTest::newRow("true as text") << QVariant(QStringLiteral("true")) << true;
}

void tst_DialogProgress::hookBoxMirrorsSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, checked);
    const QString key = QStringLiteral("hook/finished");
    // The "absent" row leaves the key out altogether, which lets the test below tell a missing
    // setting from a stored false.
    if (stored.isValid())
        QSettings().setValue(key, stored);

    DialogProgress dialog;
    auto *box = child<QCheckBox>(dialog, "checkBox_hookFinishedEnabled");
    QCOMPARE(box->isChecked(), checked);
    QVERIFY(!box->isEnabled());
    // Loading the box does not write the setting back.
    QCOMPARE(QSettings().contains(key), stored.isValid());

    // The box is disabled for the user but can still be changed by code, and a change is stored at
    // once. In the "absent" row this creates the key with the value true.
    box->setChecked(!checked);
    QCOMPARE(QSettings().value(key).toBool(), !checked);
}

void tst_DialogProgress::progressStaysInRange()
{
    DialogProgress dialog;
    auto *bar = child<QProgressBar>(dialog, "progressBar");
    dialog.handle_updateProgress(55);
    QCOMPARE(bar->value(), 55);
    // A value out of range is dropped, not clamped: 140 leaves the bar at 55 instead of moving it
    // to 100, and -3 does not move it to 0.
    dialog.handle_updateProgress(140);
    QCOMPARE(bar->value(), 55);
    dialog.handle_updateProgress(-3);
    QCOMPARE(bar->value(), 55);
    dialog.handle_updateProgress(100);
    QCOMPARE(bar->value(), 100);
}

void tst_DialogProgress::transferAndWaitInTheLabel()
{
    DialogProgress dialog;
    auto *label = child<QLabel>(dialog, "label");
    auto *bar = child<QProgressBar>(dialog, "progressBar");
    const QString sent = QStringLiteral("Sent 2500000 of 10000000 bytes. About 2 min left.");

    // 2500000 of 10000000 bytes is 25 percent, and 90000 ms is one and a half minutes, shown
    // rounded up to 2.
    dialog.handle_transferProgress(2500000, 10000000, 90000);
    QCOMPARE(bar->value(), 25);
    QCOMPARE(label->text(), sent);
    dialog.handle_waitingForDevice(true);
    QVERIFY2(label->text().startsWith(QStringLiteral("Waiting for the cutter...")),
             qPrintable(label->text()));
    dialog.handle_transferProgress(2500000, 10000000, 95000); // still held: the label stays
    QVERIFY(label->text().startsWith(QStringLiteral("Waiting for the cutter...")));
    dialog.handle_waitingForDevice(false);
    // The transfer text comes back when the wait ends, without a new progress call. The 95000 ms
    // reported during the wait also round up to 2 minutes, so the text equals the earlier one.
    QCOMPARE(label->text(), sent);
    dialog.handle_transferProgress(5000000, 10000000, -1); // time left not known
    QCOMPARE(label->text(), QStringLiteral("Sent 5000000 of 10000000 bytes."));
    QCOMPARE(bar->value(), 50);

    // After Abort the label keeps saying so; the bar still follows.
    abortButton(dialog)->click();
    dialog.handle_waitingForDevice(true);
    dialog.handle_transferProgress(6000000, 10000000, 1000);
    QCOMPARE(label->text(), QStringLiteral("Canceling......"));
    QCOMPARE(bar->value(), 60);
}

namespace {

// Return is the main key and Enter the one on the keypad. Qt reports them as different keys, so
// both need a row.
enum class Leave { Escape, Return, Enter, WindowClose };
enum class Answer { Yes, No, EscapeAgain, ReturnAgain };

// A key pressed as the operator presses it: it goes to the focused widget
// (a focused default button takes Return itself).
void press(QWidget *dialog, Qt::Key key)
{
    // If no widget in the dialog has the focus, the key goes to the dialog itself.
    QWidget *focused = dialog->focusWidget();
    QTest::keyClick(focused ? focused : dialog, key,
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

} // namespace

// The declarations have to stand outside the anonymous namespace and before the first addColumn or
// QFETCH that uses these types.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Answer)

void tst_DialogProgress::escapeAndCloseAsk_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("Escape, Yes") << Leave::Escape << Answer::Yes << true;
    QTest::newRow("Escape, No") << Leave::Escape << Answer::No << false;
    QTest::newRow("Escape, Escape") << Leave::Escape << Answer::EscapeAgain << false;
    // The second Return presses the default button, which is No, so pressing the key twice by
    // accident must not end the job.
    QTest::newRow("Escape, Return") << Leave::Escape << Answer::ReturnAgain << false;
    QTest::newRow("Return, Yes") << Leave::Return << Answer::Yes << true;
    QTest::newRow("Return, Return") << Leave::Return << Answer::ReturnAgain << false;
    QTest::newRow("Enter, No") << Leave::Enter << Answer::No << false;
    QTest::newRow("window closed, Yes") << Leave::WindowClose << Answer::Yes << true;
    QTest::newRow("window closed, No") << Leave::WindowClose << Answer::No << false;
}

// Neither a key nor the window's close may take the dialog away from
// running work or end it: they ask, No is the default, and only Yes aborts.
void tst_DialogProgress::escapeAndCloseAsk()
{
    QFETCH(Leave, leave);
    QFETCH(Answer, answer);
    QFETCH(bool, canceled);

    QWidget owner; // the cut dialog
    // Created on the heap because closing deletes it through WA_DeleteOnClose. If a check fails
    // earlier, the owner deletes it.
    auto *dialog = new DialogProgress(&owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DialogProgress> alive(dialog);
    int cancels = 0;
    connect(dialog, &DialogProgress::do_cancel, [&cancels] { ++cancels; });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Gives the label a known text, which the question must replace and the answer No must bring
    // back in its newest form.
    dialog->handle_transferProgress(1000, 4000, -1);
    auto *label = child<QLabel>(*dialog, "label");
    auto *buttons = child<QDialogButtonBox>(*dialog, "buttonBox");

    switch (leave) {
    case Leave::Escape:
        press(dialog, Qt::Key_Escape);
        break;
    case Leave::Return:
        press(dialog, Qt::Key_Return);
        break;
    case Leave::Enter:
        press(dialog, Qt::Key_Enter);
        break;
    case Leave::WindowClose:
        // Goes through the window itself, as a click on its close button does. The result is false
        // because the dialog refuses the close.
        QVERIFY(!dialog->windowHandle()->close());
        break;
    }
    QCoreApplication::processEvents();
    // Checked before the plain pointer is used again, since that would dangle if the key or the
    // close had deleted the dialog.
    QVERIFY(alive);
    QVERIFY(dialog->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Abort the job?"));
    QVERIFY(buttons->button(QDialogButtonBox::Yes)->isVisible());
    QVERIFY(buttons->button(QDialogButtonBox::No)->isDefault());
    QVERIFY(!buttons->button(QDialogButtonBox::Abort)->isVisible());
    QCOMPARE(cancels, 0);
    // The transfer goes on meanwhile; the question stays.
    dialog->handle_transferProgress(2000, 4000, -1);
    QCOMPARE(label->text(), QStringLiteral("Abort the job?"));

    switch (answer) {
    case Answer::Yes:
        QTest::mouseClick(buttons->button(QDialogButtonBox::Yes), Qt::LeftButton);
        break;
    case Answer::No:
        QTest::mouseClick(buttons->button(QDialogButtonBox::No), Qt::LeftButton);
        break;
    case Answer::EscapeAgain:
        press(dialog, Qt::Key_Escape);
        break;
    case Answer::ReturnAgain:
        press(dialog, Qt::Key_Return);
        break;
    }
    QCoreApplication::processEvents();
    QVERIFY(alive);
    QVERIFY(dialog->isVisible());
    QCOMPARE(cancels, canceled ? 1 : 0);
    QVERIFY(buttons->button(QDialogButtonBox::Abort)->isVisible());
    QVERIFY(!buttons->button(QDialogButtonBox::Yes)->isVisible());
    // After No the label shows 2000 bytes, not the 1000 from before the question: progress that
    // arrives while the question is up is kept and shown afterwards.
    QCOMPARE(label->text(),
             canceled ? QStringLiteral("Canceling......")
                      : QStringLiteral("Sent 2000 of 4000 bytes."));
    // The Abort button returns after either answer, but after Yes it is disabled, so that the job
    // cannot be canceled a second time.
    QCOMPARE(buttons->button(QDialogButtonBox::Abort)->isEnabled(), !canceled);
    if (canceled) {
        // Canceling already: nothing more to ask.
        press(dialog, Qt::Key_Escape);
        press(dialog, Qt::Key_Return);
        QCOMPARE(label->text(), QStringLiteral("Canceling......"));
    } else {
        // Nor does Space, on whatever has the focus, end the job.
        press(dialog, Qt::Key_Space);
        QCOMPARE(cancels, 0);
    }

    // When the work ends, its owner closes the dialog.
    dialog->close();
    // Unlike the close from the window earlier, a close called by the program must go through. The
    // deletion it causes happens in the event loop, which qWaitFor keeps running.
    QVERIFY(QTest::qWaitFor([&] { return alive.isNull(); }));
}

void tst_DialogProgress::workThatCannotBeCanceledKeepsItsDialog()
{
    // A conversion whose progress is shown has no cancel: Escape and the
    // window's close are refused without a question.
    DialogProgress dialog;
    // The window handle used below exists only once the window has been created, which showing it
    // does.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.windowHandle()->close());
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("Processing..."));
    // A null button shows that the question was not even prepared. Nothing is connected to
    // do_cancel in this test, unlike in the one before.
    QVERIFY(!child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Yes));
}

void tst_DialogProgress::timeLeftText_data()
{
    // The values in the rows are cast because their type must match this column exactly; a plain
    // int would not be accepted.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("not known") << qint64(-1) << QString();
    QTest::newRow("done") << qint64(0) << QString();
    // Seconds are rounded up, so 1200 ms gives 2 s and a short rest is not shown as less than it
    // is.
    QTest::newRow("part of a second counts whole") << qint64(1200) << "About 2 s left.";
    QTest::newRow("59 s") << qint64(59000) << "About 59 s left.";
    // From this row on minutes are used, also rounded up: 61 s is a little over one minute and
    // gives 2.
    QTest::newRow("61 s: minutes, rounded up") << qint64(61000) << "About 2 min left.";
    QTest::newRow("36 min") << qint64(36 * 60000) << "About 36 min left.";
    // 125 minutes are split into 2 full hours and the 5 minutes left over.
    QTest::newRow("hours") << qint64(125 * 60000) << "About 2 h 5 min left.";
}

void tst_DialogProgress::timeLeftText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(DialogProgress::timeLeftText(ms), text);
}

ZORBIX_TEST_MAIN(tst_DialogProgress)
#include "tst_dialogprogress.moc"
