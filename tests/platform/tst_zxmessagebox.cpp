/*
 * Checks a message box whose one button counts the seconds down, reads "OK" at the end, and keeps
 * the box from closing until then. The first two tests send the timer events by hand, so a
 * countdown of three seconds needs no waiting. The last one opens the box through WidgetUserPrompt
 * and lets the real timer run. startCountdown() makes the button and, for more than zero seconds,
 * the timer.
 */
#include "platform/userprompt.h"
#include "platform/zxmessagebox.h"
#include "support/testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTimerEvent>

class tst_ZXMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void countsDownToOk_data();
    void countsDownToOk();
    void otherTimersAndPlainBoxesIgnored();
    void interactiveCountdownWaitsForTheSeconds();
};

namespace {

// Delivers a timer event at once, as if the timer with this id had fired. The box tells its own
// timer from others by the id.
void tick(ZXMessageBox &box, int timerId)
{
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&box, &event);
}

} // namespace

void tst_ZXMessageBox::countsDownToOk_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("texts"); // the button's text at start and after each second

    QTest::newRow("three") << 3 << QStringList { "3", "2", "1", "OK" };
    // There is one text more than there are seconds: "1" at the start, then "OK" after a single
    // tick.
    QTest::newRow("one") << 1 << QStringList { "1", "OK" };
    QTest::newRow("zero: OK at once") << 0 << QStringList { "OK" };
    QTest::newRow("negative: OK at once") << -5 << QStringList { "OK" };
}

void tst_ZXMessageBox::countsDownToOk()
{
    QFETCH(int, seconds);
    QFETCH(QStringList, texts);

    ZXMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Done"));
    box.startCountdown(seconds);
    QAbstractButton *button = box.countdownButton();
    QVERIFY(button);
    QCOMPARE(box.buttons().size(), 1);
    QCOMPARE(box.buttonRole(button), QMessageBox::AcceptRole);
    box.show();
    const int timerId = box.countdownTimerId();
    // -1 stands for no timer, which is also the state after the last tick.
    QCOMPARE(timerId != -1, seconds > 0);

    // For three seconds, rounds 0 to 2 see "3", "2" and "1" on a disabled button, have Escape and
    // close() refused, and then tick. Round 3 sees "OK" on an enabled button and close() succeeds.
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(button->text(), texts.at(i));
        const bool over = i == texts.size() - 1;
        QCOMPARE(button->isEnabled(), over);
        // Neither Escape nor closing the window ends it before the seconds have run out.
        if (!over) {
            QTest::keyClick(&box, Qt::Key_Escape);
            QVERIFY(box.isVisible());
        }
        QCOMPARE(box.close(), over);
        if (!over)
            tick(box, timerId);
    }
    QCOMPARE(box.countdownTimerId(), -1);
    QVERIFY(box.isHidden());
}

void tst_ZXMessageBox::otherTimersAndPlainBoxesIgnored()
{
    ZXMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Done"));
    // Without a countdown button a timer event changes nothing and close works.
    tick(box, 12345);
    QCOMPARE(box.remainingSeconds(), 0);

    box.startCountdown(2);
    // An id that is not the countdown's own must leave the seconds and the text as they were.
    tick(box, box.countdownTimerId() + 1000);
    QCOMPARE(box.remainingSeconds(), 2);
    QCOMPARE(box.countdownButton()->text(), QStringLiteral("2"));
}

void tst_ZXMessageBox::interactiveCountdownWaitsForTheSeconds()
{
    // The real box on its real timer: the button may only be clicked once
    // it reads "OK", about a second after the box shows.
    QElapsedTimer clock;
    QString firstText;
    bool closeRefused = false;
    QTimer poll;
    poll.setInterval(20);
    // countdown() blocks in the box's event loop, so this timer has to look at the box and click
    // it from inside that loop.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<ZXMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // True only for the first poll that finds the box: it notes the text, tries to close the
        // box too early and starts the clock.
        if (firstText.isEmpty()) {
            firstText = box->countdownButton()->text();
            closeRefused = !box->close();
            clock.start();
        }
        // The click ends the box, and with it the blocked countdown() call below.
        if (box->countdownButton()->isEnabled())
            box->countdownButton()->click();
    });
    poll.start();
    WidgetUserPrompt().countdown(QStringLiteral("Data Transmission Completed"), 1);
    QCOMPARE(firstText, QStringLiteral("1"));
    QVERIFY(closeRefused);
    // The clock starts at the first poll, a little after the box has shown, so slightly less than
    // the full 1000 ms is accepted.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
}

ZORBIX_TEST_MAIN(tst_ZXMessageBox)
#include "tst_zxmessagebox.moc"
