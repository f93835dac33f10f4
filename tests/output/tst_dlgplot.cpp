/*
 * Checks the plot dialog by building it on an SVG design with a canned device-list reply, then
 * reading and driving its child widgets, which are found by object name. Before a test or data row
 * runs, init() clears the stored settings, unit and user info and loads a fresh square, so a test
 * writes the settings it needs before it opens the dialog. The drawing, the area sum and the
 * preview arrive after the dialog is built, so tests that depend on them wait for a state or a
 * signal first. USB devices and most serial ports come from fixtures put in place for the length
 * of a test, while one test uses a real pty.
 */
#include "document/svgdocument.h"
#include "document/svgrendering.h"
#include "editing/plottext.h"
#include "model/svgconfig.h"
#include "output/abstractplotter.h"
#include "output/devicediscovery.h"
#include "output/devicelistsource.h"
#include "output/dlgplot.h"
#include "platform/serialports.h"
#include "platform/usbinventory.h"
#include "support/fakedevices.h"
#include "support/ptypair.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/sysfsfixture.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// 100 x 100 mm square at the origin on a 1000 x 1000 mm canvas.
const QString kSquare = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
    "viewBox=\"0 0 1000 1000\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>");

// Same extent as the viewBox of the designs, where one user unit is one millimetre. The expected
// numbers below rest on it: frames of 300 mm give 4 on this width.
const QRectF kCanvas(0, 0, 1000, 1000);

// Stands in for the device-list request, so a test decides the reply and needs no network. The
// same reply is returned however often it is fetched.
class CannedDeviceList : public DeviceListSource
{
public:
    explicit CannedDeviceList(QJsonObject reply)
        : m_reply(std::move(reply))
    {
    }
    QJsonObject fetch() override { return m_reply; }

private:
    QJsonObject m_reply;
};

// Wraps the records in the two nested "data" levels the dialog unpacks. Text that is not a JSON
// array becomes an empty list without complaint, so a typo in a row shows up as missing entries
// rather than as a parse error.
QJsonObject replyWith(const QByteArray &recordsJson)
{
    QJsonObject inner;
    inner.insert(QStringLiteral("data"), QJsonDocument::fromJson(recordsJson).array());
    return { { QStringLiteral("code"), 1 }, { QStringLiteral("data"), inner } };
}

// Two cutters and a serial adapter on the machine; the second cutter's
// hardware id has no revision, so its product id runs to the end.
struct Machine
{
    Machine()
        : sysfs(dir.path())
    {
        sysfs.addUsbDevice(QStringLiteral("1-1"),
                           { { "idVendor", "0483" },
                             { "idProduct", "5740" },
                             { "bcdDevice", "0200" },
                             { "product", "Cutter A" } });
        sysfs.addUsbDevice(
            QStringLiteral("1-2"),
            { { "idVendor", "1a86" }, { "idProduct", "7523" }, { "product", "Cutter B" } });
        // The ids are numbers here but hex text in the records: 0x067b and 0x2303 are what
        // "067B,2303" has to match.
        ports.ports << ZorbixTest::FixedSerialPortLister::port(QStringLiteral("/dev/ttyS7"), 0x067b,
                                                               0x2303);
    }
    // Must stay declared before sysfs, whose initialiser takes this directory's path. Members are
    // destroyed in reverse order, so the directory also outlives the fixture that uses it.
    QTemporaryDir dir;
    ZorbixTest::SysfsFixture sysfs;
    ZorbixTest::FixedSerialPortLister ports;
};

} // namespace

class tst_DlgPlot : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one.
    void init();
    void form();
    void deviceList_data();
    void deviceList();
    void failedDeviceList_data();
    void failedDeviceList();
    void configuredSerialPortListed();
    void settings_data();
    void settings();
    void overlapTip();
    void areaTipAndRightEdge_data();
    void areaTipAndRightEdge();
    void segmentBoxesFollowTheFrameLength();
    void statusLine();
    void refusedPlotTextRejects();
    void previewPaintsTheDialogsDrawing_data();
    void previewPaintsTheDialogsDrawing();
    void unchangedFieldsKeepThePictureShown();

private:
    // The document is passed as a plain pointer and stays with the caller, which keeps it alive
    // for as long as the dialog.
    std::unique_ptr<DlgPlot> openDialog(CSVGDocument *document, const QJsonObject &reply);
    std::unique_ptr<CSVGDocument> m_design;
    // Shared by the whole run and not reset by init(): messages pile up across tests, and answers
    // to confirmations are queued here before the step that asks for them.
    ZorbixTest::ScriptedPrompt m_prompt;
};

// A failed check in here makes Qt Test skip the test function, so the tests use m_design without
// checking it again.
void tst_DlgPlot::init()
{
    // Stored settings outlive a test function. Without this, a remembered device or an extra
    // serial port from one test would change the list seen by the next.
    QSettings().clear();
    CSVGConfig::setUnit(0);
    CSVGConfig::setUserInfo(QJsonObject());
    m_design = ZorbixTest::loadSvg(kSquare);
    QVERIFY(m_design);
    m_design->setCanvasRect(kCanvas);
}

// The dialog gets no parent widget, so the returned pointer is its only owner and destroys it at
// the end of the test.
std::unique_ptr<DlgPlot> tst_DlgPlot::openDialog(CSVGDocument *document, const QJsonObject &reply)
{
    return std::make_unique<DlgPlot>(document, QStringLiteral("design"), nullptr,
                                     std::make_unique<CannedDeviceList>(reply));
}

void tst_DlgPlot::form()
{
    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    QCOMPARE(dialog->objectName(), QStringLiteral("UICut"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Plot"));
    auto *plot = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QVERIFY(plot && close);
    QCOMPARE(plot->text(), QStringLiteral("Plot"));
    QCOMPARE(close->text(), QStringLiteral("Close"));
    // With no records in the reply there is no device to choose, so Plot starts disabled.
    QVERIFY(!plot->isEnabled());

    auto *ends = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2"));
    QCOMPARE(ends->count(), 3);
    // The order counts as well as the texts: the stored end position and the other tests pick an
    // entry by index, 1 for the forward feed and 2 for the automatic cut-off.
    const QStringList texts { "End Directly", "Forward 1cm", "Automatically Cut-off" };
    const QList<int> values { -1, 400, 0 };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ends->itemText(i), texts.at(i));
        QCOMPARE(ends->itemData(i).toInt(), values.at(i));
    }
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelConsumptionArea"))->text(),
             QStringLiteral("..."));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_eta"))->text(),
             QStringLiteral("ETA: NA"));
    // The window row needs the user right.
    QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("widgetWindow"))->isHidden());
    CSVGConfig::setUserInfo({ { QStringLiteral("auth_window"), 1 } });
    // A second dialog is needed because the first was built before the right was granted.
    auto withRight = openDialog(m_design.get(), replyWith("[]"));
    // isHidden() is used because neither dialog is on screen: isVisible() would be false with and
    // without the right.
    QVERIFY(!withRight->findChild<QWidget *>(QStringLiteral("widgetWindow"))->isHidden());

    // Close accepts.
    close->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

// The remembered name is matched against the entry text without regard to case. A current index of
// -1 means nothing is chosen, and firstVidPid holds the ids stored in the first entry's record.
void tst_DlgPlot::deviceList_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("extraPlotter");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("firstVidPid");

    // Semicolons separate pairs and commas the two ids. Both pairs match a cutter, yet the model
    // is listed once. The second pair is written product first, but the record holds vendor first:
    // 7523,1A86 becomes 1A86/7523.
    QTest::newRow("two pairs, two devices: last line's ids")
        << QByteArray(R"([{"id":3,"name":"M3","type":1,"pidvidcon":"0483,5740;7523,1A86"}])") << ""
        << "m3" << QStringList { "M3" } << 0 << "1A86/7523";
    // With nothing remembered, even a single listed device is not chosen for the user, hence -1.
    QTest::newRow("one pair matching in either order")
        << QByteArray(R"([{"id":3,"name":"M3","type":1,"pidvidcon":"5740,0483"}])") << ""
        << "" << QStringList { "M3" } << -1 << "0483/5740";
    // Id 9 is found in the semicolon list "1;9;", so the pair need not match a connected device.
    // The record then carries the ids of Cutter B, not FFFF and EEEE.
    QTest::newRow("extra plotter takes any device")
        << QByteArray(R"([{"id":9,"name":"X","type":1,"pidvidcon":"FFFF,EEEE"}])") << "1;9;"
        << "X" << QStringList { "X" } << 0 << "1A86/7523";
    // "FFFF" has one field and "A,B,C" has three, so no part is a pair and being an extra plotter
    // does not help.
    QTest::newRow("extra plotter still needs a well-formed pair")
        << QByteArray(R"([{"id":9,"name":"X","type":1,"pidvidcon":"FFFF;A,B,C"}])") << "9"
        << "" << QStringList {} << -1 << "";
    QTest::newRow("one- and three-field parts ignored")
        << QByteArray(R"([{"id":3,"name":"M3","type":1,"pidvidcon":"0483;0483,5740,1;"}])") << ""
        << "" << QStringList {} << -1 << "";
    QTest::newRow("empty pidvidcon never listed")
        << QByteArray(R"([{"id":9,"name":"X","type":1,"pidvidcon":""}])") << "9"
        << "" << QStringList {} << -1 << "";
    QTest::newRow("no matching device")
        << QByteArray(R"([{"id":3,"name":"M3","type":1,"pidvidcon":"0483,1111"}])") << ""
        << "" << QStringList {} << -1 << "";
    // The sort is by character code, capitals first: "B" (id 2), "a" (id 4), "b" (id 1). That puts
    // the second record first, with ids 1A86/7523, and "SAME" picks the first of the two entries
    // with that name.
    QTest::newRow("firstletter order, equal names: first chosen")
        << QByteArray(R"([{"id":1,"name":"Same","type":1,"pidvidcon":"0483,5740","firstletter":"b"},
                          {"id":2,"name":"Same","type":1,"pidvidcon":"1A86,7523","firstletter":"B"},
                          {"id":4,"name":"Low","type":1,"pidvidcon":"1a86,7523","firstletter":"a"}])")
        << ""
        << "SAME" << QStringList { "Same", "Low", "Same" } << 0 << "1A86/7523";
    // Type 10000 is looked up among the serial ports instead of the USB devices. The port name
    // becomes part of the entry, and so of the remembered name. No vid or pid is stored in the
    // record, which leaves only the slash, and "T" drops out because no port has its ids.
    QTest::newRow("serial model as name (port)")
        << QByteArray(R"([{"id":5,"name":"S","type":10000,"pidvidcon":"067B,2303"},
                          {"id":6,"name":"T","type":10000,"pidvidcon":"1234,5678"}])")
        << ""
        << "s (ttyS7)" << QStringList { "S (ttyS7)" } << 0 << "/";
}

void tst_DlgPlot::deviceList()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, extraPlotter);
    QFETCH(QString, remembered);
    QFETCH(QStringList, entries);
    QFETCH(int, current);
    QFETCH(QString, firstVidPid);

    // The machine and both overrides are locals declared before the dialog, so the fixtures are
    // still in place while the dialog builds its list and until it is gone.
    Machine machine;
    const SysfsUsbInventory inventory(machine.dir.path());
    const UsbInventory::Override usb(inventory);
    const SerialPortLister::Override serial(machine.ports);
    QJsonObject server;
    server.insert(QStringLiteral("ExtraPlotter"), extraPlotter);
    CSVGConfig::setServerSettings(server);
    QSettings().setValue(QStringLiteral("plot/selected_device"), remembered);

    auto dialog = openDialog(m_design.get(), replyWith(records));
    // Put back before the first comparison, since a failing one returns at once. init() does not
    // reset the server settings, so the extra plotter would otherwise leak into later tests.
    CSVGConfig::setServerSettings(QJsonObject());
    auto *box = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    QCOMPARE(texts, entries);
    QCOMPARE(box->currentIndex(), current);
    auto *plot = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    QCOMPARE(plot->isEnabled(), current != -1);
    if (box->count() > 0) {
        const QJsonObject record = box->itemData(0).toJsonObject();
        QCOMPARE(record.value(QStringLiteral("vid")).toString() + QLatin1Char('/')
                     + record.value(QStringLiteral("pid")).toString(),
                 firstVidPid);
        const bool serialModel = record.value(QStringLiteral("type")).toInt() == 10000;
        QCOMPARE(record.value(QStringLiteral("is_serial_device")).toBool(), serialModel);
        QCOMPARE(record.value(QStringLiteral("is_usb_device")).toBool(), !serialModel);
        // Choosing an entry enables Plot; no entry disables it.
        dialog->handle_serialPortChanged(-1);
        QVERIFY(!plot->isEnabled());
        // The handler goes by the index it is given: in the rows where the box itself stands at
        // -1, passing 0 still enables Plot.
        dialog->handle_serialPortChanged(0);
        QVERIFY(plot->isEnabled());
    }
}

// Replies that yield no list, from an explicit error to a wrong type at either "data" level. An
// empty object stands for a request that timed out.
void tst_DlgPlot::failedDeviceList_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("error") << QJsonObject { { QStringLiteral("error"),
                                              QStringLiteral("refused") } };
    QTest::newRow("timeout") << QJsonObject();
    QTest::newRow("data not an object") << QJsonObject { { QStringLiteral("data"), QJsonArray() } };
    QTest::newRow("inner data not an array")
        << QJsonObject { { QStringLiteral("data"),
                           QJsonObject { { QStringLiteral("data"), 1 } } } };
}

void tst_DlgPlot::failedDeviceList()
{
    QFETCH(QJsonObject, reply);
    auto dialog = openDialog(m_design.get(), reply);
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"))->count(), 0);
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled());
    auto *status = dialog->findChild<QLabel *>(QStringLiteral("label_status"));
    // Only the start is compared, because the reason after the colon depends on the reply. A valid
    // reply with no records leaves this label empty instead, as statusLine() checks.
    QVERIFY2(status->text().startsWith(QStringLiteral("Could not get the device list: ")),
             qPrintable(status->text()));
    QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color : #ff0000; }"));
}

void tst_DlgPlot::configuredSerialPortListed()
{
    // A cutter on a pty has no USB ids: only the setting names them. The
    // machine's own port listing is used, as in the program.
    ZorbixTest::SocatPtyPair pty;
    QVERIFY(pty.start());
    Machine machine;
    const SysfsUsbInventory inventory(machine.dir.path());
    const UsbInventory::Override usb(inventory);
    const QJsonObject reply
        = replyWith(R"([{"id":7,"name":"Plain","type":10000,"pidvidcon":"F00D,0C1A"}])");
    // Opens a new dialog on each call, because the list is filled when the dialog is built.
    // Returns the entry texts and the first entry's record, or an empty record when nothing is
    // listed.
    const auto entries = [&] {
        auto dialog = openDialog(m_design.get(), reply);
        auto *box = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return std::make_pair(texts,
                              box->count() > 0 ? box->itemData(0).toJsonObject() : QJsonObject());
    };
    // Before the setting is written nothing ties the pty to the ids, so the model is not listed.
    QCOMPARE(entries().first, QStringList());

    // Each item reads device=vid:pid. The first names a device that does not exist and must not
    // produce an entry; the second is the live pty, matched although the record writes its ids in
    // capitals.
    QSettings().setValue(QStringLiteral("serial/ExtraPorts"),
                         QStringList { QStringLiteral("/dev/zorbix-absent=f00d:0c1a"),
                                       pty.endA() + QStringLiteral("=f00d:0c1a") });
    const auto [texts, record] = entries();
    QCOMPARE(texts,
             QStringList { QStringLiteral("Plain (%1)").arg(QFileInfo(pty.endA()).fileName()) });
    QVERIFY(record.value(QStringLiteral("is_serial_device")).toBool());
    // The serial back-end finds the same port through the same record.
    QCOMPARE(findSerialPortByUsbId(record).systemLocation, pty.endA());
}

// Lengths are stored in millimetres and shown in the chosen unit: 1.3 / 25.4 rounds to 0.051 and
// 750 / 25.4 to 29.53. In millimetres the overlap box has the suffix "mm" while the frame box has
// none.
void tst_DlgPlot::settings_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("overlap");
    QTest::addColumn<double>("frame");

    QTest::newRow("millimetres") << 0 << "" << 1.3 << 750.0;
    QTest::newRow("inches") << 1 << "in" << 0.051 << 29.53;
}

void tst_DlgPlot::settings()
{
    QFETCH(int, unit);
    QFETCH(QString, suffix);
    QFETCH(double, overlap);
    QFETCH(double, frame);

    QSettings settings;
    settings.setValue(QStringLiteral("cutting/segmented"), true);
    settings.setValue(QStringLiteral("cutting/overlap"), 1.3);
    settings.setValue(QStringLiteral("cutting/window_gap"), 0.1);
    settings.setValue(QStringLiteral("cutting/window_dash"), 12.5);
    settings.setValue(QStringLiteral("cutting/end_position"), 2);
    settings.setValue(QStringLiteral("serial/frame"), 750.0);
    CSVGConfig::setUnit(unit);

    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    QVERIFY(dialog->findChild<QGroupBox *>(QStringLiteral("gb_segmented"))->isChecked());
    auto *overlapBox = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_overlap"));
    auto *frameBox = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_frame"));
    QCOMPARE(overlapBox->value(), overlap);
    QCOMPARE(overlapBox->suffix(), suffix.isEmpty() ? QStringLiteral("mm") : suffix);
    QCOMPARE(frameBox->value(), frame);
    QCOMPARE(frameBox->suffix(), suffix);
    QCOMPARE(frameBox->minimum(), 1.0);
    // The gap, like the dash below, is expected to have the same value in both rows: these two are
    // not converted to inches.
    QCOMPARE(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_gap"))->value(),
             0.1);
    auto *dash = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_dash"));
    // The stored 12.5 is shown as a whole number.
    QCOMPARE(dash->value(), 12.0);
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2"))->currentIndex(), 2);

    // Window cutting: whole millimetres from 1.
    dash->setValue(0.4);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkWindow"))->setChecked(true);
    // Ticking the box raises the 0.4 just entered to the lower limit of 1.
    QCOMPARE(dash->value(), 1.0);
    QCOMPARE(dash->decimals(), 0);
}

void tst_DlgPlot::overlapTip()
{
    const QString model
        = QString::fromLocal8Bit("\xc2\xb9\xc3\xba\xc2\xb2\xc3\xba\xc2\xbb\xc3\xba");
    QCOMPARE(DlgPlot::overlapTip(false),
             QStringLiteral("The recommended overlap for \"%1\" is 1.3 mm").arg(model));
    // 1.3 / 25.4 to six significant digits, finer than the 0.051 the overlap box shows.
    QCOMPARE(DlgPlot::overlapTip(true),
             QStringLiteral("The recommended overlap for \"%1\" is 0.0511811 in").arg(model));
}

void tst_DlgPlot::areaTipAndRightEdge_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<double>("rightEdge");
    QTest::addColumn<QString>("tip");

    // The square's 10000 square millimetres are 1 percent of the full canvas but 10 percent of the
    // strip up to the right edge, 100 x 1000 mm.
    QTest::newRow("square at the origin")
        << kSquare << 100.0 << "Tips:Cut Area as A Percentage Of Canvas 10%";
    // The plot text leaves out a piece wholly left of the canvas: neither the
    // right edge nor the area counts it.
    QTest::newRow("piece left of x 0")
        << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" "
                          "height=\"1000mm\" viewBox=\"0 0 1000 1000\"><rect x=\"-120\" y=\"0\" "
                          "width=\"100\" height=\"100\"/><rect x=\"0\" y=\"0\" "
                          "width=\"100\" height=\"100\"/></svg>")
        << 100.0 << "Tips:Cut Area as A Percentage Of Canvas 10%";
}

void tst_DlgPlot::areaTipAndRightEdge()
{
    QFETCH(QString, svg);
    QFETCH(double, rightEdge);
    QFETCH(QString, tip);

    // Kept where it stands: no move to the origin.
    auto design = std::make_unique<CSVGDocument>();
    QVERIFY(design->loadFromText(svg, false, false));
    design->setCanvasRect(kCanvas);
    auto dialog = openDialog(design.get(), replyWith("[]"));
    // Known with the drawing, before the area result arrives.
    QTRY_VERIFY(dialog->isDrawingReady());
    // Compared before waiting for the tip, because the right edge must not depend on the area sum.
    QCOMPARE(dialog->rightEdge(), rightEdge);
    auto *tipLabel = dialog->findChild<QLabel *>(QStringLiteral("labelAreaPercentage"));
    QTRY_COMPARE(tipLabel->text(), tip);
    // 10000 square millimetres written in square metres. Had the piece left of the canvas been
    // counted, this would be 0.02.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelConsumptionArea"))->text(),
             QStringLiteral("0.01"));
    QCOMPARE(dialog->documentHeight(), 1000.0);
    // The placeholder is filled once.
    dialog->handle_computeArea(50000);
    QCOMPARE(tipLabel->text(), tip);
}

void tst_DlgPlot::segmentBoxesFollowTheFrameLength()
{
    QSettings().setValue(QStringLiteral("cutting/segmented"), true);
    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    auto *frameBox = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_frame"));
    auto *endBox = dialog->findChild<QSpinBox *>(QStringLiteral("end_segmentation"));
    // 1000 / 300 is 3.33, so a fourth, partly filled frame is needed. Segments are numbered from
    // 0, which makes 3 the last one, and the end box moves there by itself.
    frameBox->setValue(300); // 1000 mm canvas: 4 frames
    QCOMPARE(endBox->maximum(), 3);
    QCOMPARE(endBox->value(), 3);
    // A frame exactly as long as the canvas gives one segment, number 0, and no empty second one.
    frameBox->setValue(1000);
    QCOMPARE(endBox->maximum(), 0);
}

void tst_DlgPlot::statusLine()
{
    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    auto *status = dialog->findChild<QLabel *>(QStringLiteral("label_status"));
    QCOMPARE(status->text(), QString()); // nothing to say yet
    dialog->handle_newConsoleText(QStringLiteral("Sent"), QColor(0x12, 0xAB, 0xEF));
    QCOMPARE(status->text(), QStringLiteral("Sent"));
    // The colour is written as lower-case hex; a message sent without a colour falls back to
    // black.
    QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color : #12abef; }"));
    dialog->handle_newConsoleText(QStringLiteral("Plain"));
    QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color : #000; }"));
}

void tst_DlgPlot::refusedPlotTextRejects()
{
    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    // A piece across the canvas edge: the plot text is refused with a warning.
    auto crossing = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
        "viewBox=\"0 0 1000 1000\"><rect x=\"950\" y=\"0\" width=\"100\" height=\"100\"/></svg>"));
    crossing->setCanvasRect(kCanvas);
    // The prompt still holds messages from earlier tests, and one of those would end the wait
    // below before this dialog has judged its design.
    m_prompt.messages.clear();
    DlgPlot refused(crossing.get(), QStringLiteral("crossing"), nullptr,
                    std::make_unique<CannedDeviceList>(replyWith("[]")));
    refused.show();
    // Judged on the dialog's thread, from the design it froze.
    QVERIFY(QTest::qWaitFor([this] { return !m_prompt.messages.isEmpty(); }, 20000));
    QCOMPARE(m_prompt.messages.last().text, QStringLiteral("Some pieces has intersected!"));
    // The warning can be recorded before the dialog has closed, so the closing is waited for
    // before the result is read.
    QTRY_VERIFY(!refused.isVisible());
    QCOMPARE(refused.result(), int(QDialog::Rejected));
}

void tst_DlgPlot::previewPaintsTheDialogsDrawing_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("frames"); // of 300 mm
    QTest::addColumn<bool>("endMarks");
    QTest::addColumn<bool>("afterPlot"); // a Plot prepared the drawing in place first

    // A plain rectangle, a curved outline with a hole in it, and a rotated group. The rotated
    // shapes are the ones that may differ by a pixel in the comparison.
    const QString pieces = QStringLiteral(
        "<rect x=\"10\" y=\"10\" width=\"100\" height=\"60\"/>"
        "<path d=\"M200 100 C300 40 400 160 500 100 L500 300 L200 300 Z M250 200 H300 V250 H250 "
        "Z\"/>"
        "<g transform=\"translate(600 400) rotate(15)\"><circle cx=\"100\" cy=\"100\" r=\"80\"/>"
        "<rect x=\"0\" y=\"220\" width=\"150\" height=\"40\"/></g>");
    QTest::newRow("pieces") << pieces << false << false << false;
    QTest::newRow("pieces, frames and end marks") << pieces << true << true << false;
    QTest::newRow("after a Plot, frames and end marks") << pieces << true << true << true;
    // Not prepared in place by a Plot: the drawing stays for the previews.
    QTest::newRow("a text, after a Plot")
        << QStringLiteral("<text x=\"100\" y=\"300\" font-size=\"120\">Cut</text>") + pieces
        << false << true << true;
}

// The preview is painted from the drawing the dialog holds, never from its
// plot text read again: the picture is the one the plot text gives, frames,
// end marks and all, also once a Plot has prepared that drawing for the cut.
void tst_DlgPlot::previewPaintsTheDialogsDrawing()
{
    QFETCH(QString, content);
    QFETCH(bool, frames);
    QFETCH(bool, endMarks);
    QFETCH(bool, afterPlot);

    auto design = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" "
                       "height=\"1000mm\" viewBox=\"0 0 1000 1000\">")
        + content + QStringLiteral("</svg>"));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    auto dialog = openDialog(design.get(), replyWith("[]"));
    // Connected before show(), so that a picture shown early is counted too.
    QSignalSpy shown(dialog.get(), &DlgPlot::previewShown);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Waits out the first round of background work, so that the Plot and the field changes below
    // start from a settled dialog.
    QTRY_VERIFY(dialog->isAreaSummed());
    if (afterPlot) {
        auto *devices = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
        // The canned list is empty, so a device is added by hand; without one Plot stays disabled
        // and the click would do nothing.
        devices->addItem(QStringLiteral("Model"), QJsonObject { { "id", 7 } });
        devices->setCurrentIndex(0);
        dialog->handle_serialPortChanged(0);
        // The factory returns no plotter, so nothing is sent to a device and the run ends by
        // itself once the drawing has been prepared.
        dialog->setPlotterFactory([](const QJsonObject &, const JobPtr &, double, double, double,
                                     QObject *) { return nullptr; });
        // Queued before the click, so that the answer is ready when the plot asks for it.
        m_prompt.confirmations << true;
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QTRY_VERIFY(!dialog->isPlotRunning());
    }
    dialog->findChild<QGroupBox *>(QStringLiteral("gb_segmented"))->setChecked(frames);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_frame"))->setValue(300);
    // Index 2, the automatic cut-off, is the choice that draws end marks; index 1 draws none.
    dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2"))->setCurrentIndex(endMarks ? 2 : 1);
    const int before = shown.count();
    dialog->updatePreview();
    QTRY_VERIFY(shown.count() > before);
    // The last picture asked for is the last one shown.
    QTest::qWait(50);
    const QPixmap pixmap
        = dialog->findChild<QLabel *>(QStringLiteral("label_preview"))->pixmap(Qt::ReturnByValue);
    QVERIFY(!pixmap.isNull());
    const QImage painted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(painted.width() > 300, qPrintable(QString::number(painted.width())));
    // Counts the dark pixels. This rules out two blank pictures passing as equal and sets the
    // scale for the number of differences allowed.
    int inked = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x)
            inked += qGray(painted.pixel(x, y)) < 128 ? 1 : 0;
    }
    QVERIFY(inked > 100);

    int pieceCount = 0;
    const double frame = frames ? 300.0 : 0.0;
    // The reference is made the long way round, from the design's plot text read back and rendered
    // at the size of the painted picture. The 1000 mm canvas needs 4 frames of 300 mm; without
    // frames the counts and the length are 0.
    const QImage expected = renderSvgPreview(
        pieceCount, QString::fromUtf8(plotTextUtf8(*design, -1, 0, -1, -1, endMarks)),
        painted.width(), painted.height(), kCanvas, frames ? 4 : 0, frames ? 4 : 0, frame,
        QRectF(0, 0, kCanvas.width(), kCanvas.height()));
    // The matrices are multiplied in another order: a rotated piece may
    // land a pixel away here and there, nothing more.
    const QImage plotText = expected.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(plotText.size(), painted.size());
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x)
            differing += painted.pixel(x, y) != plotText.pixel(x, y) ? 1 : 0;
    }
    // At most one differing pixel per hundred dark ones, in whole numbers: 850 dark pixels allow
    // 8. A missing frame line or end mark should go well beyond that.
    QVERIFY2(differing <= inked / 100,
             qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
}

// A refresh whose fields give the picture shown (the area's arrival, a
// field set to what it was) keeps that picture instead of painting a copy of
// it beside the one shown; a field that changes the picture paints anew.
void tst_DlgPlot::unchangedFieldsKeepThePictureShown()
{
    auto dialog = openDialog(m_design.get(), replyWith("[]"));
    QSignalSpy shown(dialog.get(), &DlgPlot::previewShown);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isAreaSummed(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 20000);
    // With the area summed and a picture shown, the area's refresh has been
    // answered: nothing is painted meanwhile.
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("label_preview"));
    // The key identifies the pixmap's data, not its look: copies of one pixmap share it, while a
    // picture painted again gets a new one even if its pixels are the same.
    const qint64 first = label->pixmap(Qt::ReturnByValue).cacheKey();

    int before = shown.count();
    dialog->updatePreview();
    dialog->findChild<QComboBox *>(QStringLiteral("comboBox_2"))->setCurrentIndex(1);
    // previewShown is emitted for a kept picture as well, so the count shows that the refresh was
    // answered and the key shows that nothing was painted.
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > before, 20000);
    QCOMPARE(label->pixmap(Qt::ReturnByValue).cacheKey(), first);

    before = shown.count();
    // Turning segments on adds frames to the picture, so this time the key has to change.
    dialog->findChild<QGroupBox *>(QStringLiteral("gb_segmented"))->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > before, 20000);
    QVERIFY(label->pixmap(Qt::ReturnByValue).cacheKey() != first);
}

// The class is declared in a source file and uses Q_OBJECT, so its moc output has to be included
// here, after the declaration.
ZORBIX_TEST_MAIN(tst_DlgPlot)
#include "tst_dlgplot.moc"
