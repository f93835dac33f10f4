/*
 * Checks UserPrompt from three sides: the real WidgetUserPrompt with its modal boxes, the
 * ScriptedPrompt that answers from queues and records what it was asked, and calls made off the
 * window's thread. UserPrompt::current() gives the innermost living ScriptedPrompt, or the widget
 * prompt when there is none. Real boxes block the caller, so a single-shot timer set beforehand
 * finds and ends them from inside their own event loop. From a worker, messages are shown later on
 * the window's thread, while questions count as dismissed or, under the rule for tests, end the
 * process.
 */
#include "platform/deferredprompt.h"
#include "platform/userprompt.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QColorDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

using ZorbixTest::ScriptedPrompt;

namespace {

// Runs work on a thread of its own and waits for it.
bool runOnWorker(std::function<void()> work)
{
    // QThread::create() leaves the thread object to the caller, so the pointer deletes it once the
    // wait is over.
    const std::unique_ptr<QThread> worker(QThread::create(std::move(work)));
    worker->start();
    // Gives false if the work has not ended after 60 seconds. wait() does not run the caller's
    // event loop, so whatever the worker queued for the window's thread is delivered only after
    // this returns.
    return worker->wait(60000);
}

// Questions off the window's thread answered as the program answers them,
// instead of ending the test.
class ProgramRules
{
public:
    // The setting is shared by the whole program. The destructor turns it back on even when a
    // failed check leaves the test early.
    ProgramRules() { UserPrompt::setOffThreadQuestionsFatal(false); }
    ~ProgramRules() { UserPrompt::setOffThreadQuestionsFatal(true); }
    // Not copyable: the end of a copy would turn the fatal rule back on while the first object
    // still counts on it being off.
    ProgramRules(const ProgramRules &) = delete;
    ProgramRules &operator=(const ProgramRules &) = delete;
};

} // namespace

class tst_UserPrompt : public QObject
{
    Q_OBJECT

private slots:
    void scriptedPromptIsCurrentWhileAlive();
    void questionsTakeQueuedAnswers();
    void interactiveBoxShowsTextPlain();
    void formattedWarningShowsChosenFormat_data();
    void formattedWarningShowsChosenFormat();
    void colorQuestion();
    void enterGivesTheNamedAnswer_data();
    void enterGivesTheNamedAnswer();
    void replacingAFileIsAsked();
    void messagesOffTheWindowThreadAreShownThere();
    void questionsOffTheWindowThreadCountAsDismissed_data();
    void questionsOffTheWindowThreadCountAsDismissed();
    void aQuestionOffTheWindowThreadFailsATest();
};

void tst_UserPrompt::scriptedPromptIsCurrentWhileAlive()
{
    UserPrompt *interactive = &UserPrompt::current();
    // With no script alive, the current prompt is the one that opens real boxes.
    QVERIFY(dynamic_cast<WidgetUserPrompt *>(interactive));
    {
        // Scripts nest like a stack: the inner one takes over while it lives, and its end brings
        // the outer one back.
        ScriptedPrompt outer;
        QCOMPARE(&UserPrompt::current(), &outer);
        {
            ScriptedPrompt inner;
            QCOMPARE(&UserPrompt::current(), &inner);
            UserPrompt::current().warning(QStringLiteral("Warning"), QStringLiteral("inner"));
            QCOMPARE(inner.count(ScriptedPrompt::Kind::Warning), 1);
        }
        QCOMPARE(&UserPrompt::current(), &outer);
        // The warning went to the inner script alone; it is not passed on.
        QCOMPARE(outer.messages.size(), 0);
    }
    QCOMPARE(&UserPrompt::current(), interactive);
}

void tst_UserPrompt::questionsTakeQueuedAnswers()
{
    ScriptedPrompt prompt;
    // Yes answers "a". Save is not among the buttons, so "b" gets the default No, and "c" gets No
    // as well.
    prompt.answers << QMessageBox::Yes << QMessageBox::Save;
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    QCOMPARE(UserPrompt::current().question("t", "a", buttons, QMessageBox::No), QMessageBox::Yes);
    // An answer the box does not offer falls back to the default.
    QCOMPARE(UserPrompt::current().question("t", "b", buttons, QMessageBox::No), QMessageBox::No);
    QCOMPARE(UserPrompt::current().question("t", "c", buttons, QMessageBox::No), QMessageBox::No);
    prompt.fileNames << QStringLiteral("/tmp/a.svg");
    QCOMPARE(UserPrompt::current().openFileName("Open", QString(), "*.svg"),
             QStringLiteral("/tmp/a.svg"));
    // The one queued name is used up, so this dialog gives an empty name, as a cancelled one does.
    QVERIFY(UserPrompt::current().fileToSave("Save", QString(), "*.svg").isEmpty());
    // All three questions are recorded, including those that fell back to the default.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Question), 3);
    QCOMPARE(prompt.messages.at(1).text, QStringLiteral("b"));
}

void tst_UserPrompt::interactiveBoxShowsTextPlain()
{
    // Close the box as soon as it shows, and check what it shows.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // Set before the warning because that call blocks until the box closes. The timer fires once
    // the box runs its event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                // Read before done(), as the box need not outlive the call that showed it.
                format = box->textFormat();
                shown = box->text();
                box->done(QMessageBox::Ok);
            }
        }
    });
    WidgetUserPrompt().warning(QStringLiteral("Warning"), QStringLiteral("<b>from a server</b>"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, QStringLiteral("<b>from a server</b>"));
}

void tst_UserPrompt::formattedWarningShowsChosenFormat_data()
{
    QTest::addColumn<Qt::TextFormat>("asked");
    QTest::addColumn<Qt::TextFormat>("shown");
    QTest::newRow("rich") << Qt::RichText << Qt::RichText;
    QTest::newRow("plain") << Qt::PlainText << Qt::PlainText;
    // Under AutoText Qt would take "a<br/>b" for rich text by its tags; the box must show it as
    // plain text instead.
    QTest::newRow("guessing is never done") << Qt::AutoText << Qt::PlainText;
}

void tst_UserPrompt::formattedWarningShowsChosenFormat()
{
    QFETCH(Qt::TextFormat, asked);
    QFETCH(Qt::TextFormat, shown);
    // No row expects AutoText to be shown, so a box that the timer did not find fails the
    // comparison.
    Qt::TextFormat format = Qt::AutoText;
    QString title;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                format = box->textFormat();
                title = box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        }
    });
    WidgetUserPrompt().formattedWarning(QStringLiteral("Warring"), QStringLiteral("a<br/>b"),
                                        asked);
    QCOMPARE(format, shown);
    QCOMPARE(title, QStringLiteral("Warring"));

    // Test doubles that know only warning() still hear of it.
    ScriptedPrompt prompt;
    UserPrompt::current().formattedWarning(QStringLiteral("Warring"), QStringLiteral("x"), asked);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
}

void tst_UserPrompt::colorQuestion()
{
    // The interactive question: an opaque colour dialog, invalid when cancelled.
    bool offeredAlpha = true;
    // Sets up the answer to the next colour dialog: a valid colour is picked and accepted, an
    // invalid one cancels. Call it before color(), which blocks until the dialog closes.
    auto answerWith = [&](const QColor &color) {
        // The colour is copied because the timer fires after answerWith() has returned;
        // offeredAlpha lives as long as the test.
        QTimer::singleShot(0, [&offeredAlpha, color] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QColorDialog *>(w); dialog && dialog->isVisible()) {
                    offeredAlpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
                    dialog->setCurrentColor(color);
                    if (color.isValid())
                        dialog->accept();
                    else
                        dialog->reject();
                }
            }
        });
    };
    answerWith(QColor(Qt::red));
    QCOMPARE(WidgetUserPrompt().color(Qt::white, QString()), QColor(Qt::red));
    // It starts as true, so this also proves that the timer found a dialog.
    QVERIFY(!offeredAlpha);
    answerWith(QColor());
    QVERIFY(!WidgetUserPrompt().color(Qt::white, QString()).isValid());

    // The scripted one answers from its queue; none left means cancelled.
    ScriptedPrompt prompt;
    prompt.colors << QColor(Qt::green);
    QCOMPARE(UserPrompt::current().color(Qt::white, QStringLiteral("Pick")), QColor(Qt::green));
    QVERIFY(!UserPrompt::current().color(Qt::white, QStringLiteral("Pick")).isValid());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Color), 2);
}

void tst_UserPrompt::enterGivesTheNamedAnswer_data()
{
    using Answer = UserPrompt::Answer;
    // byDefault is the answer the caller names for Enter, key is what gets pressed, and answer is
    // what must come back. withDiscard chooses between choose() with three answers and confirm()
    // with two.
    QTest::addColumn<bool>("withDiscard");
    QTest::addColumn<Answer>("byDefault");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Enter, Cancel named")
        << false << Answer::Cancel << int(Qt::Key_Return) << Answer::Cancel;
    QTest::newRow("Enter, accept named")
        << false << Answer::Accept << int(Qt::Key_Return) << Answer::Accept;
    // Accept is named and yet Cancel comes back: Escape does not follow the named answer.
    QTest::newRow("Escape") << false << Answer::Accept << int(Qt::Key_Escape) << Answer::Cancel;
    QTest::newRow("three answers, Enter, accept named")
        << true << Answer::Accept << int(Qt::Key_Return) << Answer::Accept;
    QTest::newRow("three answers, Enter, Cancel named")
        << true << Answer::Cancel << int(Qt::Key_Return) << Answer::Cancel;
    QTest::newRow("three answers, Escape")
        << true << Answer::Accept << int(Qt::Key_Escape) << Answer::Cancel;
    // Discard is never what Enter gives.
    QTest::newRow("three answers, Discard named")
        << true << Answer::Discard << int(Qt::Key_Return) << Answer::Cancel;
}

void tst_UserPrompt::enterGivesTheNamedAnswer()
{
    using Answer = UserPrompt::Answer;
    QFETCH(bool, withDiscard);
    QFETCH(Answer, byDefault);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                // Button texts can carry an ampersand that marks the shortcut key; without it
                // "&Cancel" compares equal to "Cancel". The texts are collected before the key
                // press, which ends the box.
                for (QAbstractButton *button : box->buttons())
                    buttons << button->text().remove(QLatin1Char('&'));
                QTest::keyClick(box, Qt::Key(key));
            }
        }
    });
    WidgetUserPrompt widget;
    UserPrompt &prompt = widget;
    // confirm() gives only a bool, so it is mapped to Accept or Cancel and one comparison serves
    // both calls.
    const Answer given = withDiscard
        ? prompt.choose(QStringLiteral("Warning"), QStringLiteral("Drop it?"),
                        QStringLiteral("Keep going"), QStringLiteral("Throw away"), byDefault)
        : (prompt.confirm(QStringLiteral("Warning"), QStringLiteral("Drop it?"),
                          QStringLiteral("Keep going"), byDefault)
               ? Answer::Accept
               : Answer::Cancel);
    QCOMPARE(given, answer);
    QVERIFY2(buttons.contains(QStringLiteral("Keep going")), qPrintable(buttons.join('|')));
    QVERIFY(buttons.contains(QStringLiteral("Cancel")));
    // Compared with withDiscard, not just looked for: the third button must be missing when only
    // two answers are offered.
    QCOMPARE(buttons.contains(QStringLiteral("Throw away")), withDiscard);
}

void tst_UserPrompt::replacingAFileIsAsked()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("door.svg"));
    // Only the file's existence matters, so it is left empty. "hood.svg" is never created.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fresh = dir.filePath(QStringLiteral("hood.svg"));

    // Declined: the file dialog asks again.
    ScriptedPrompt prompt;
    // The first dialog picks door.svg. No confirmation is queued, so replacing it is declined, and
    // the second dialog picks hood.svg. That makes two SaveFile messages and one Confirm.
    prompt.fileNames << existing << fresh;
    QCOMPARE(UserPrompt::current().fileToSave("Save", dir.path(), "*.svg"), fresh);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::SaveFile), 2);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), 1);
    // Messages are kept in order: 0 is the first dialog, 1 the confirmation, 2 the second dialog.
    // The reference is used only until the next call, which adds to the list and could move its
    // elements.
    const ScriptedPrompt::Message &asked = prompt.messages.at(1);
    QCOMPARE(asked.kind, ScriptedPrompt::Kind::Confirm);
    QVERIFY2(asked.text.contains(QStringLiteral("door.svg")), qPrintable(asked.text));
    // Enter must not overwrite a file, so the question names Cancel.
    QCOMPARE(asked.byDefault, UserPrompt::Answer::Cancel);

    // Accepted: that file; a new file asks nothing.
    prompt.fileNames << existing << fresh;
    prompt.confirmations << true;
    QCOMPARE(UserPrompt::current().fileToSave("Save", dir.path(), "*.svg"), existing);
    QCOMPARE(UserPrompt::current().fileToSave("Save", dir.path(), "*.svg"), fresh);
    // One confirmation from the declined round and one from the accepted round; saving to the new
    // file added none.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), 2);
}

void tst_UserPrompt::messagesOffTheWindowThreadAreShownThere()
{
    ScriptedPrompt prompt;
    UserPrompt *used = nullptr;
    // The prompt that the worker saw is carried out only to compare its address; it is not called
    // after the worker has ended.
    QVERIFY(runOnWorker([&used] {
        used = &UserPrompt::current();
        used->warning(QStringLiteral("Warning"), QStringLiteral("from a worker"));
    }));
    // The window's prompt is never used on the worker; the message waits for
    // the window's thread.
    QVERIFY(used != &prompt);
    // No event loop has run here since the worker queued its message, so nothing can have arrived
    // yet.
    QVERIFY(prompt.messages.isEmpty());
    // QTRY_COMPARE runs the event loop while it waits, and that delivers the queued message.
    QTRY_COMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.at(0).text, QStringLiteral("from a worker"));
}

void tst_UserPrompt::questionsOffTheWindowThreadCountAsDismissed_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("deferred"); // the worker installed a DeferredPrompt

    // Five kinds of question, each with and without a DeferredPrompt, give ten rows, for example
    // "file" and "file with messages kept".
    for (const bool deferred : { false, true }) {
        const char *where = deferred ? " with messages kept" : "";
        for (const char *asked : { "question", "confirmation", "choice", "file", "colour" })
            QTest::addRow("%s%s", asked, where) << QString::fromLatin1(asked) << deferred;
    }
}

void tst_UserPrompt::questionsOffTheWindowThreadCountAsDismissed()
{
    QFETCH(QString, asked);
    QFETCH(bool, deferred);
    // Must be in force before the worker asks, or the first question would end the process.
    const ProgramRules rules;
    // The window's prompt would answer every one of them.
    ScriptedPrompt prompt;
    prompt.answers << QMessageBox::Yes;
    prompt.confirmations << true;
    prompt.fileNames << QStringLiteral("/tmp/a.svg");
    prompt.colors << QColor(Qt::green);

    // Nobody is asked, and the fault is logged.
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(QStringLiteral("asked off the window's thread.*Replace")));
    // Starts as false, so work that did not reach its question fails the test.
    bool dismissed = false;
    QVERIFY(runOnWorker([&] {
        // Declared before the override that refers to it, so that the override is removed first
        // when the work ends.
        DeferredPrompt kept;
        // Optional so that the override is installed in half of the rows only, yet lasts until the
        // end of the work. current() is asked after this point and so sees it.
        std::optional<UserPrompt::ThreadOverride> installed;
        if (deferred)
            installed.emplace(kept);
        UserPrompt &current = UserPrompt::current();
        const QString title = QStringLiteral("Replace");
        // The buttons or default given always favour accepting (Yes, Accept), so No or Cancel can
        // come only from the dismissal, not from the default.
        if (asked == QLatin1String("question"))
            dismissed = current.question(title, QStringLiteral("Replace the file?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                == QMessageBox::No;
        else if (asked == QLatin1String("confirmation"))
            dismissed = !current.confirm(title, QStringLiteral("Replace the file?"),
                                         QStringLiteral("Replace"), UserPrompt::Answer::Accept);
        else if (asked == QLatin1String("choice"))
            dismissed = current.choose(title, QStringLiteral("Replace the file?"),
                                       QStringLiteral("Replace"), QStringLiteral("Discard"),
                                       UserPrompt::Answer::Accept)
                == UserPrompt::Answer::Cancel;
        else if (asked == QLatin1String("file"))
            dismissed = current.fileToSave(title, QString(), QString()).isEmpty();
        else
            dismissed = !current.color(Qt::white, title).isValid();
    }));
    QVERIFY(dismissed);
    // Lets anything the worker may have queued arrive, so that the empty list below proves no
    // question was passed on to the window's thread.
    QCoreApplication::processEvents();
    QVERIFY(prompt.messages.isEmpty());
}

void tst_UserPrompt::aQuestionOffTheWindowThreadFailsATest()
{
    // The test runs in two processes. The variable marks the copy, which asks the question;
    // without this branch each copy would start another one.
    if (qEnvironmentVariableIsSet("ZORBIX_ASK_OFF_THREAD")) {
        // In the copy started below: the rule of every test ends it here.
        runOnWorker([] {
            UserPrompt::current().question(QStringLiteral("Replace"), QStringLiteral("?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        });
        QFAIL("the question did not end the test");
    }
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZORBIX_ASK_OFF_THREAD"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    // The test log and the fatal message may come on different streams; merged, one read gets
    // both.
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // The function's name as the argument makes the copy run this test alone.
    copy.start(QCoreApplication::applicationFilePath(),
               { QString::fromLatin1(QTest::currentTestFunction()) });
    QVERIFY(copy.waitForFinished(120000));
    const QString output = QString::fromUtf8(copy.readAll());
    // A failed check in the copy, such as the QFAIL above, would end in a normal exit, so only a
    // real abort passes.
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    // Shows that the copy ended because of the question and not through some other crash.
    QVERIFY2(output.contains(QLatin1String("asked off the window's thread")), qPrintable(output));
}

ZORBIX_TEST_MAIN(tst_UserPrompt)
#include "tst_userprompt.moc"
