#include "support/nestingstandin.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include "common/corvane/src/service/onlinenesterjob.h"
#include "common/corvane/src/service/relaxedjson.h"
#include "document/svgactionstack.h"
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "nesting/onlinenesterdialog.h"
#include "nesting/vedavurazadialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>

using ZorbixTest::NestingStandIn;
using ZorbixTest::ScriptedPrompt;

namespace {

// Stored by useStandIn() and expected back as the second half of job_name in the request.
const QString mobile = QStringLiteral("13800000000");
// Compared as a whole, so any rewording of the dialog's warning has to be repeated here.
const QString tooLargeText = QStringLiteral(
    "One or more components are too large: Vidur Adevira cannot fit them properly into the "
    "canvas. The graphic is larger than the width and length of the layout. Please adjust the "
    "components or Vidur Adevira settings and try again.");

// Four pieces, the first three selected: a, b (with its own transform) and c.
std::unique_ptr<CSVGDocument> design()
{
    // The viewBox matches the size in millimetres, so one user unit is 1 mm and coordinates
    // compare directly with sheet sizes.
    auto document = ZorbixTest::loadSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"600mm\" "
        "viewBox=\"0 0 1000 600\">"
        "<rect id=\"a\" x=\"100\" y=\"100\" width=\"50\" height=\"20\"/>"
        "<rect id=\"b\" x=\"300\" y=\"200\" width=\"30\" height=\"40\" "
        "transform=\"translate(10,5)\"/>"
        "<path id=\"c\" d=\"M500 300 L560 300 L530 350 Z\"/>"
        "<rect id=\"d\" x=\"700\" y=\"50\" width=\"10\" height=\"10\" "
        "transform=\"translate(1,1)\"/></svg>");
    // Piece d stays unselected on purpose: it must be missing from the uploaded marker and keep
    // its transform.
    for (const char *id : { "a", "b", "c" })
        document->selectElement(document->getElementById(id), Qt::green);
    return document;
}

// Gives the transforms in the fixed order a, b, c, d, with an empty string for a piece that has
// none. All four ids must exist, because the lookup is dereferenced directly.
QStringList transforms(const CSVGDocument &document)
{
    QStringList found;
    for (const char *id : { "a", "b", "c", "d" })
        found << document.getElementById(id)->getAttribute("transform");
    return found;
}

void useStandIn(const NestingStandIn &standIn)
{
    QSettings settings;
    settings.setValue("hpgl/NestingServer", "127.0.0.1:" + standIn.port());
    settings.setValue("hpgl/NestingAccount", "op7@cut.example:pw");
    settings.setValue("mobile", mobile);
}

// Runs action on the online dialog once it shows a row, from inside its modal run.
void whenOnlineRuns(const std::function<void(OnlineNesterDialog &)> &action)
{
    // Allocated on the heap because this function returns before the modal run begins; the timer
    // then fires from that run's own event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *online = qobject_cast<OnlineNesterDialog *>(widget);
            auto *table = online ? online->findChild<QTableView *>("tabOnline") : nullptr;
            if (online && online->isVisible() && table->model()->rowCount() > 0) {
                // Deferred deletion, because this lambda and its captured action belong to a
                // connection on poll and are still in use. The timer is stopped before the action,
                // which may process events and would otherwise be entered again.
                poll->deleteLater();
                poll->stop();
                action(*online);
                return;
            }
        }
    });
    poll->start(20);
}

// Undoes paramsText(): base64 around Qt's binary JSON. Text that does not decode gives an empty
// object, so the callers' checks on keys and size fail.
QJsonObject decodedParams(const QString &text)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(QByteArray::fromBase64(text.toLatin1())).object();
    // Works at compile time, so it restores the warnings even though it stands after the return.
    QT_WARNING_POP
}

} // namespace

// QtTest runs each private slot as a test, except init(), which precedes every test function and
// data row, and the _data slots, which supply the rows for the test of the same name.
class tst_VedaVurazaDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void form();
    void readSettings_data();
    void readSettings();
    void refusedFitKeepsSettingsAndDialog();
    void params();
    void applyResult();
    void stopAndEscape_data();
    void stopAndEscape();
    void launcherEntry();

    // Against the local nesting service.
    void nestsThroughTheService();
    void cancelledOnlineDialog();
};

void tst_VedaVurazaDialog::init()
{
    ZorbixTest::resetSettings();
    // A separate store with an organisation but no application name, cleared so that nothing in it
    // carries over between tests.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "personal", QString()).clear();
}

void tst_VedaVurazaDialog::form()
{
    auto document = design();
    VedaVurazaDialog dialog(document.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("VedaVuraza"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    // CustomizeWindowHint drops the default title bar buttons, so without this hint the window has
    // no close button; stopAndEscape() covers the ways out.
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.findChild<QSpinBox *>("spinBox_time")->maximum(), 60);
    // The dialog is not shown here, so isVisible() would be false for every child. isHidden() is
    // true only for those hidden on purpose.
    QVERIFY(dialog.findChild<QComboBox *>("selectEngine")->isHidden());
    QCOMPARE(dialog.findChild<QComboBox *>("selectEngine")->currentIndex(), 0);
    QVERIFY(dialog.findChild<QLabel *>("labelMessageEff")->isHidden());

    dialog.changeMessage("working");
    QCOMPARE(dialog.findChild<QLabel *>("labelMessage")->text(), QStringLiteral("working"));
}

void tst_VedaVurazaDialog::readSettings_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("lengthButton");
    QTest::addColumn<bool>("lengthShown");
    QTest::addColumn<QList<int>>("values"); // length, width, time
    QTest::addColumn<QString>("rotationButton");

    QTest::newRow("defaults") << QVariantMap() << 0 << "rb_unlimit" << false
                              << QList<int> { 3500, 1490, 60 } << "rb_any";
    // A rotation of 360 stands for rb_0. The value 0 is taken by rb_any, as the parameters checked
    // in nestsThroughTheService() show.
    QTest::newRow("length, no rotation")
        << QVariantMap { { "nesting_length", 2000.0 },
                         { "nesting_rotation", 360 },
                         { "nesting_time", 30 },
                         { "nesting_width", 1200.0 } }
        << 0 << "rb_length" << true << QList<int> { 2000, 1200, 30 } << "rb_0";
    // A stored length checks rb_length even when it is 0, but the box stays hidden and reads 10.
    QTest::newRow("length 0: checked, box hidden")
        << QVariantMap { { "nesting_length", 0 }, { "nesting_rotation", 90 } } << 0 << "rb_length"
        << false << QList<int> { 10, 1490, 60 } << "rb_90";
    // 1490 / 25.4 is 58.66, shown as 58: the fraction is cut off, not rounded up to 59. The
    // length, which is not stored, still reads 3500.
    QTest::newRow("inch mode shows whole inches")
        << QVariantMap { { "nesting_width", 1490.0 }, { "nesting_rotation", 180 } } << 1
        << "rb_unlimit" << false << QList<int> { 3500, 58, 60 } << "rb_180";
    // 600 is held to the box's maximum of 60. A rotation of 45 matches none of the fixed angles,
    // so rb_any is checked.
    QTest::newRow("time above 60 is capped")
        << QVariantMap { { "nesting_time", 600 }, { "nesting_rotation", 45 } } << 0 << "rb_unlimit"
        << false << QList<int> { 3500, 1490, 60 } << "rb_any";
}

void tst_VedaVurazaDialog::readSettings()
{
    QFETCH(QVariantMap, stored);
    QFETCH(int, unit);
    QFETCH(QString, lengthButton);
    QFETCH(bool, lengthShown);
    QFETCH(QList<int>, values);
    QFETCH(QString, rotationButton);
    {
        QSettings settings;
        // The rows give bare keys, which land under "online/". A key left out of a row tests the
        // dialog's default.
        settings.beginGroup("online");
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // Must come before the dialog is built, because the stored width is converted when the widgets
    // are filled.
    CSVGConfig::setUnit(unit);
    auto document = design();
    VedaVurazaDialog dialog(document.get());
    QVERIFY(dialog.findChild<QRadioButton *>(lengthButton)->isChecked());
    QCOMPARE(!dialog.findChild<QSpinBox *>("spinBox_length")->isHidden(), lengthShown);
    // The extra parentheses keep the commas in the brace list from splitting the macro's
    // arguments.
    QCOMPARE((QList<int> { dialog.findChild<QSpinBox *>("spinBox_length")->value(),
                           dialog.findChild<QSpinBox *>("spinBox_width")->value(),
                           dialog.findChild<QSpinBox *>("spinBox_time")->value() }),
             values);
    QVERIFY(dialog.findChild<QRadioButton *>(rotationButton)->isChecked());
    CSVGConfig::setUnit(0);
}

void tst_VedaVurazaDialog::refusedFitKeepsSettingsAndDialog()
{
    QSettings().setValue("online/nesting_width", 1490.0);
    CSVGConfig::setUnit(1);
    auto document = design();
    VedaVurazaDialog dialog(document.get());
    QCOMPARE(dialog.findChild<QSpinBox *>("spinBox_width")->value(), 58);
    // Rect a is 50 mm long: a 20 mm sheet length refuses it.
    dialog.findChild<QRadioButton *>("rb_length")->setChecked(true);
    // setValue() clamps to the box's range, so the minimum is lowered first to let 20 through
    // unchanged.
    dialog.findChild<QSpinBox *>("spinBox_length")->setMinimum(0);
    dialog.findChild<QSpinBox *>("spinBox_length")->setValue(20);
    dialog.findChild<QRadioButton *>("rb_0")->setChecked(true);
    dialog.findChild<QDoubleSpinBox *>("doubleSpinBox_spacing")->setValue(3.5);
    dialog.findChild<QSpinBox *>("spinBox_time")->setValue(40);
    const QStringList before = transforms(*document);

    ScriptedPrompt prompt;
    // -1 is neither Accepted (1) nor Rejected (0), so finding it unchanged later proves that the
    // dialog was not closed.
    dialog.setResult(-1);
    dialog.on_pushButtonStart_clicked();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.last().title, QStringLiteral("Warning"));
    QCOMPARE(prompt.messages.last().text, tooLargeText);
    QCOMPARE(dialog.result(), -1); // still open
    QCOMPARE(transforms(*document), before);

    QSettings settings;
    settings.beginGroup("online");
    // The settings are saved although the fit is refused. Inch mode converts only the width: 58
    // becomes 58 * 25.4 = 1473.2 mm, replacing the stored 1490, while the length of 20 is stored
    // as it stands.
    QCOMPARE(settings.value("nesting_width").toDouble(), 58 * 25.4);
    QCOMPARE(settings.value("nesting_length").toDouble(), 20.0);
    QCOMPARE(settings.value("nesting_time").toInt(), 40);
    QCOMPARE(settings.value("nesting_spacing").toDouble(), 3.5);
    QCOMPARE(settings.value("nesting_rotation").toInt(), 360);
    QCOMPARE(settings.value("nesting_mode").toInt(), 0);
    QCOMPARE(settings.value("nesting_hole").toString(), QStringLiteral("Roof Kit"));
    CSVGConfig::setUnit(0);

    // The width is saved in millimetres and shown again as 58 inches.
    CSVGConfig::setUnit(1);
    // Since fractions are cut off, 1473.2 / 25.4 must not come out just under 58, or each
    // reopening would lose an inch.
    VedaVurazaDialog again(document.get());
    QCOMPARE(again.findChild<QSpinBox *>("spinBox_width")->value(), 58);
    CSVGConfig::setUnit(0);
}

void tst_VedaVurazaDialog::params()
{
    // The arguments are time, spacing, rotation, length and width; a length of -1 is what an
    // unlimited sheet sends.
    const QJsonObject object = decodedParams(VedaVurazaDialog::paramsText(30, 2.5, 90, -1, 1490));
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also rules out extra keys.
    QCOMPARE(object.keys(), (QStringList { "length", "rotation", "spacing", "time", "width" }));
    // The fallback of -7 tells a missing or non-numeric value from a real 0.
    QCOMPARE(object.value("time").toInt(-7), 30);
    QCOMPARE(object.value("rotation").toInt(-7), 90);
    QCOMPARE(object.value("spacing").toDouble(), 2.5);
    QCOMPARE(object.value("length").toDouble(), -1.0);
    QCOMPARE(object.value("width").toDouble(), 1490.0);
}

void tst_VedaVurazaDialog::applyResult()
{
    auto document = design();
    const std::size_t steps = document->undoStack().count();
    const QByteArray arranged(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"600mm\">"
        "<defs id=\"d\"/>"
        "<rect id=\"a\" x=\"100\" y=\"100\" width=\"50\" height=\"20\"/>"
        "<rect id=\"b\" x=\"300\" y=\"200\" width=\"30\" height=\"40\" "
        "transform=\"matrix(1,0,0,1,-300,-200)\"/>"
        "<rect id=\"unknown\" x=\"0\" y=\"0\" width=\"5\" height=\"5\" transform=\"scale(2)\"/>"
        "</svg>");
    // a and b count, a even though it has no transform. The defs element shares its id with piece
    // d, yet must neither count nor clear translate(1,1); "unknown" has no counterpart in the
    // document and is left out.
    QCOMPARE(VedaVurazaDialog::applyResult(*document, arranged), 2);
    QCOMPARE(transforms(*document),
             (QStringList { "", "matrix(1,0,0,1,-300,-200)", "", "translate(1,1)" }));
    // The new transform is in force: b's box now starts at the origin.
    const CSVGRect box = CSVGElementShape::fromElement(document->getElementById("b"))->bounds();
    QCOMPARE(box.x, 0.0);
    QCOMPARE(box.y, 0.0);
    QVERIFY(!document->getElementById("unknown"));
    // applyResult() records no undo step of its own.
    QCOMPARE(document->undoStack().count(), steps);
}

void tst_VedaVurazaDialog::stopAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop") << false;
    QTest::newRow("Escape") << true;
}

void tst_VedaVurazaDialog::stopAndEscape()
{
    QFETCH(bool, escape);
    auto document = design();
    const QStringList before = transforms(*document);
    VedaVurazaDialog dialog(document.get());
    dialog.show();
    // Rejected is 0, which is also a new dialog's result, so without this the check below would
    // pass even if nothing happened.
    dialog.setResult(-1);
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.findChild<QPushButton *>("pushButtonStop")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // The same message for both rows shows that Escape takes the Stop button's path and is not
    // just a plain reject.
    QCOMPARE(dialog.findChild<QLabel *>("labelMessage")->text(),
             QStringLiteral("Stopping Auto Nester..."));
    QCOMPARE(transforms(*document), before);
}

void tst_VedaVurazaDialog::launcherEntry()
{
    auto document = design();
    // Queued before runOnlineNesting() blocks, so it fires inside the modal loop, when the dialog
    // is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<VedaVurazaDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>("pushButtonStop")->click();
    });
    QCOMPARE(runOnlineNesting(*document, "Hood", nullptr), int(QDialog::Rejected));
}

void tst_VedaVurazaDialog::nestsThroughTheService()
{
    // The time option keeps the job short; cancelledOnlineDialog() leaves it out to get a long
    // one.
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--job-ms-per-second", "20" });
    QVERIFY(standIn.started());
    useStandIn(standIn);

    auto document = design();
    VedaVurazaDialog dialog(document.get());
    dialog.setDesignName("Hood left");
    dialog.findChild<QSpinBox *>("spinBox_time")->setValue(10);
    QStringList jobsSeen;
    QTimer watch;
    // The start call blocks, so the job id is sampled from a timer during the modal run. Only
    // changes are recorded.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (jobsSeen.isEmpty() || jobsSeen.last() != document->onlineNestingJob())
            jobsSeen << document->onlineNestingJob();
    });
    watch.start(10);
    // A way out for a stuck run: after 30 s the active dialog is rejected, so the test fails
    // instead of hanging.
    QTimer::singleShot(30000, [] {
        if (auto *online = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            online->reject();
    });

    ScriptedPrompt prompt;
    dialog.setResult(-1);
    dialog.on_pushButtonStart_clicked();
    watch.stop();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(prompt.messages.isEmpty());
    // The job's id stood on the design while the job ran, and is gone after.
    QVERIFY2(jobsSeen.contains("job-1"), qPrintable(jobsSeen.join(',')));
    QCOMPARE(document->onlineNestingJob(), QString());

    // The three pieces now stand stacked from the origin, 2 mm apart; d kept its place.
    double y = 0;
    // Each box must start where the previous one ended plus the spacing of 2. Unrotated, a covers
    // 0 to 20, b starts at 22 and c at 22 + 40 + 2 = 64. The small tolerance absorbs rounding in
    // the matrix.
    for (const char *id : { "a", "b", "c" }) {
        CSVGElement *piece = document->getElementById(id);
        QVERIFY(piece->getAttribute("transform").startsWith("matrix("));
        const CSVGRect box = CSVGElementShape::fromElement(piece)->bounds();
        QVERIFY2(qAbs(box.x) < 1e-6 && qAbs(box.y - y) < 1e-6, id);
        y += box.height + 2;
    }
    QCOMPARE(document->getElementById("d")->getAttribute("transform"),
             QStringLiteral("translate(1,1)"));

    // What the service received.
    const QList<QByteArray> created = standIn.messagesWith("/nesting/create?");
    QCOMPARE(created.size(), 1);
    // Everything after the first question mark is the JSON text itself, not key=value pairs.
    const QByteArray paramText = created.first().mid(created.first().indexOf('?') + 1);
    const QJsonObject request = RelaxedJsonParser::parse(paramText).object();
    // The name is URL-safe base64, whose alphabet has no colon, so the split gives two parts
    // whatever the design is called.
    const QStringList name = request.value("job_name").toString().split(':');
    QCOMPARE(name.size(), 2);
    QCOMPARE(QString::fromUtf8(decodeUrlBase64(name.at(0).toLatin1())),
             QStringLiteral("Hood left"));
    QCOMPARE(name.at(1), mobile);
    QCOMPARE(request.value("job_time").toInt(), 10);

    const QByteArray data
        = QByteArray::fromBase64(request.value("marker_data").toString().toLatin1());
    QVERIFY(data.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"));
    const auto sent = ZorbixTest::loadSvg(QString::fromUtf8(data));
    QVERIFY(sent->getElementById("a") && sent->getElementById("b") && sent->getElementById("c"));
    QVERIFY(!sent->getElementById("d"));
    // The piece is uploaded with its own transform still in place, not flattened into its
    // coordinates.
    QCOMPARE(sent->getElementById("b")->getAttribute("transform"),
             QStringLiteral("translate(10,5)"));
    const QJsonObject params = decodedParams(sent->getRootElement()->getAttribute("params"));
    QCOMPARE(params.size(), 5);
    QCOMPARE(params.value("time").toInt(-7), 10);
    QCOMPARE(params.value("spacing").toDouble(), 2.0);
    // The untouched defaults: rb_any is sent as 0 and rb_unlimit as a length of -1.
    QCOMPARE(params.value("rotation").toInt(-7), 0);
    QCOMPARE(params.value("length").toDouble(), -1.0);
    QCOMPARE(params.value("width").toDouble(), 1490.0);
}

void tst_VedaVurazaDialog::cancelledOnlineDialog()
{
    // A job that takes long: the operator leaves the online dialog with Escape.
    NestingStandIn standIn({ "--account", "op7@cut.example:pw" });
    QVERIFY(standIn.started());
    useStandIn(standIn);

    auto document = design();
    const QStringList before = transforms(*document);
    VedaVurazaDialog dialog(document.get());
    QString jobWhileRunning;
    whenOnlineRuns([&](OnlineNesterDialog &online) {
        // Read before Escape is sent, because the id is taken off the document once the run ends.
        jobWhileRunning = document->onlineNestingJob();
        QTest::keyClick(&online, Qt::Key_Escape);
    });

    ScriptedPrompt prompt;
    dialog.setResult(-1);
    dialog.on_pushButtonStart_clicked();
    // Leaving the online dialog rejects this one too, unlike a refused fit, which keeps it open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(jobWhileRunning, QStringLiteral("job-1"));
    QCOMPARE(document->onlineNestingJob(), QString());
    QCOMPARE(transforms(*document), before);
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
ZORBIX_TEST_MAIN(tst_VedaVurazaDialog)
#include "tst_vedavurazadialog.moc"
