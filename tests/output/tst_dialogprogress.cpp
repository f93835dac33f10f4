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

ZORBIX_TEST_MAIN(tst_DialogProgress)
#include "tst_dialogprogress.moc"
