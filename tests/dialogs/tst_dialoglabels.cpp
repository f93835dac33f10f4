// Every label of the design dialogs shows its whole text, in each language
// the program ships: the forms were laid out for the Chinese texts.
#include "dialogs/canvasdialog.h"
#include "dialogs/gradientdialog.h"
#include "dialogs/patterndialog.h"
#include "services/trans.h"
#include "support/testenvironment.h"

#include <QLabel>

#include <functional>
#include <memory>

using DialogFactory = std::function<std::unique_ptr<QDialog>()>;
// Lets QTest store a factory in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(DialogFactory)

class tst_DialogLabels : public QObject
{
    Q_OBJECT
private slots:
    void labelsShowTheirText_data();
    void labelsShowTheirText();
};

// Three dialogs in two languages give six rows.
void tst_DialogLabels::labelsShowTheirText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<DialogFactory>("make");
    // Factories instead of finished dialogs: a dialog has to be built after the row's translator
    // is installed to pick up its texts.
    const QList<QPair<const char *, DialogFactory>> dialogs {
        { "pattern", [] { return std::make_unique<CDlgPattern>(); } },
        { "gradient", [] { return std::make_unique<CDlgGradient>(); } },
        { "canvas", [] { return std::make_unique<DlgCanvas>(); } },
    };
    for (const QString &language : { QStringLiteral("English"), QStringLiteral("简体中文") })
        for (const auto &dialog : dialogs)
            QTest::addRow("%s, %s", dialog.first, qPrintable(language))
                << language << dialog.second;
}

void tst_DialogLabels::labelsShowTheirText()
{
    QFETCH(QString, language);
    QFETCH(DialogFactory, make);
    Trans trans;
    trans.loadFolder(QStringLiteral(ZORBIX_PROGRAM_TRANSLATIONS));
    QVERIFY2(trans.languages().contains(language), "no shipped language files");
    trans.setCurrentLang(language);
    // Must come before make(). The translator is also declared before the dialog, so it outlives
    // it.
    QCoreApplication::installTranslator(&trans);
    const std::unique_ptr<QDialog> dialog = make();
    dialog->show();
    // Visibility and geometry are read below, so the layout has to have been applied first.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        // Wrapped labels are skipped because their text may take several lines, so its one-line
        // width proves nothing.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(label->text())
                                .arg(needed)
                                .arg(label->contentsRect().width())));
        // Nor does it, or a box holding it, run under the widget beside it.
        for (const QWidget *w = label; w != dialog.get(); w = w->parentWidget()) {
            // Climbs from the label through the boxes that hold it and stops below the dialog. At
            // each level the siblings share one parent, so their geometries use the same
            // coordinates and can be intersected directly.
            for (const QObject *sibling : w->parentWidget()->children()) {
                const auto *other = qobject_cast<const QWidget *>(sibling);
                // A child that is a window has its geometry in screen coordinates, which cannot be
                // compared here.
                if (!other || other == w || !other->isVisible() || other->isWindow())
                    continue;
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(QStringLiteral("%1 (of \"%2\") overlaps %3")
                                        .arg(w->objectName(), label->text(), other->objectName())));
            }
        }
        // The corner is mapped to dialog coordinates; testing the bottom right catches labels cut
        // off at the right or lower edge.
        QVERIFY2(dialog->rect().contains(label->mapTo(dialog.get(), label->rect().bottomRight())),
                 qPrintable(QStringLiteral("\"%1\" lies outside the dialog").arg(label->text())));
    }
    QCoreApplication::removeTranslator(&trans);
}

ZORBIX_TEST_MAIN(tst_DialogLabels)
#include "tst_dialoglabels.moc"
