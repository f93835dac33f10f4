#include "platform/userprompt.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QColorDialog>
#include <QTimer>

using ZorbixTest::ScriptedPrompt;

class tst_UserPrompt : public QObject
{
    Q_OBJECT

private slots:
    void scriptedPromptIsCurrentWhileAlive();
    void questionsTakeQueuedAnswers();
    void interactiveBoxShowsTextPlain();
    void colorQuestion();
};

void tst_UserPrompt::scriptedPromptIsCurrentWhileAlive()
{
    UserPrompt *interactive = &UserPrompt::current();
    QVERIFY(dynamic_cast<WidgetUserPrompt *>(interactive));
    {
        ScriptedPrompt outer;
        QCOMPARE(&UserPrompt::current(), &outer);
        {
            ScriptedPrompt inner;
            QCOMPARE(&UserPrompt::current(), &inner);
            UserPrompt::current().warning(QStringLiteral("Warning"), QStringLiteral("inner"));
            QCOMPARE(inner.count(ScriptedPrompt::Kind::Warning), 1);
        }
        QCOMPARE(&UserPrompt::current(), &outer);
        QCOMPARE(outer.messages.size(), 0);
    }
    QCOMPARE(&UserPrompt::current(), interactive);
}

void tst_UserPrompt::questionsTakeQueuedAnswers()
{
    ScriptedPrompt prompt;
    prompt.answers << QMessageBox::Yes << QMessageBox::Save;
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    QCOMPARE(UserPrompt::current().question("t", "a", buttons, QMessageBox::No), QMessageBox::Yes);
    // An answer the box does not offer falls back to the default.
    QCOMPARE(UserPrompt::current().question("t", "b", buttons, QMessageBox::No), QMessageBox::No);
    QCOMPARE(UserPrompt::current().question("t", "c", buttons, QMessageBox::No), QMessageBox::No);
    prompt.fileNames << QStringLiteral("/tmp/a.svg");
    QCOMPARE(UserPrompt::current().openFileName("Open", QString(), "*.svg"),
             QStringLiteral("/tmp/a.svg"));
    QVERIFY(UserPrompt::current().saveFileName("Save", QString(), "*.svg").isEmpty());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Question), 3);
    QCOMPARE(prompt.messages.at(1).text, QStringLiteral("b"));
}

void tst_UserPrompt::interactiveBoxShowsTextPlain()
{
    // Close the box as soon as it shows, and check what it shows.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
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

void tst_UserPrompt::colorQuestion()
{
    // The interactive question: an opaque colour dialog, invalid when cancelled.
    bool offeredAlpha = true;
    auto answerWith = [&](const QColor &color) {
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

ZORBIX_TEST_MAIN(tst_UserPrompt)
#include "tst_userprompt.moc"
