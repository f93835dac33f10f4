#include "output/dialogprogress.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Renames the toolkit's Abort button, as a loaded translation of Qt's own texts does.
class RenamingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (QByteArray(context) == "QPlatformTheme" && QByteArray(sourceText) == "Abort")
            return QStringLiteral("Abbrechen");
        return QString();
    }
};

template<typename T> T *child(const QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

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
    QTest::newRow("true as text") << QVariant(QStringLiteral("true")) << true;
}

void tst_DialogProgress::hookBoxMirrorsSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, checked);
    const QString key = QStringLiteral("hook/finished");
    if (stored.isValid())
        QSettings().setValue(key, stored);

    DialogProgress dialog;
    auto *box = child<QCheckBox>(dialog, "checkBox_hookFinishedEnabled");
    QCOMPARE(box->isChecked(), checked);
    QVERIFY(!box->isEnabled());
    // Loading the box does not write the setting back.
    QCOMPARE(QSettings().contains(key), stored.isValid());

    box->setChecked(!checked);
    QCOMPARE(QSettings().value(key).toBool(), !checked);
}

void tst_DialogProgress::progressStaysInRange()
{
    DialogProgress dialog;
    auto *bar = child<QProgressBar>(dialog, "progressBar");
    dialog.handle_updateProgress(55);
    QCOMPARE(bar->value(), 55);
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

    dialog.handle_transferProgress(2500000, 10000000, 90000);
    QCOMPARE(bar->value(), 25);
    QCOMPARE(label->text(), sent);
    dialog.handle_waitingForDevice(true);
    QVERIFY2(label->text().startsWith(QStringLiteral("Waiting for the cutter...")),
             qPrintable(label->text()));
    dialog.handle_transferProgress(2500000, 10000000, 95000); // still held: the label stays
    QVERIFY(label->text().startsWith(QStringLiteral("Waiting for the cutter...")));
    dialog.handle_waitingForDevice(false);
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

void tst_DialogProgress::timeLeftText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("not known") << qint64(-1) << QString();
    QTest::newRow("done") << qint64(0) << QString();
    QTest::newRow("part of a second counts whole") << qint64(1200) << "About 2 s left.";
    QTest::newRow("59 s") << qint64(59000) << "About 59 s left.";
    QTest::newRow("61 s: minutes, rounded up") << qint64(61000) << "About 2 min left.";
    QTest::newRow("36 min") << qint64(36 * 60000) << "About 36 min left.";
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
