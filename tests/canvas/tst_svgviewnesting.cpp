/*
 * Checks what happens between asking the canvas to nest its selected pieces and the opening of a
 * nesting dialog. The selection is checked first, then the service is asked for the account type,
 * and its reply decides between local placement and online nesting. A launcher double answers both
 * dialogs and notes which one opened, while a scripted prompt collects the warnings. The service
 * and its login are set up once and shared, so a test that looks at the request log clears it
 * first; the canvas is built anew for each test row.
 */
#include "canvas/canvasfixture.h"
#include "canvas/svgscene.h"
#include "model/svgelementshape.h"
#include "support/apptestmain.h"
#include "support/standin.h"

#include <QJsonArray>
#include <QJsonObject>

using ZorbixTest::CanvasFixture;
using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;

namespace {

// This text and the next must match the view's warnings to the letter, because pieceCheck()
// compares them whole after "Warning: ".
const QString kMiscellaneous = QStringLiteral("Please handle the miscellaneous pieces first!");
const QString kCombined = QStringLiteral(
    "Please check the graphics: multiple individual objects cannot be typeset directly when "
    "combined; ungroup them first before typesetting.");

// A square, a second square, a straight line, a separation line and a group
// of two separate squares.
const QByteArray kPieces = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                           "<rect id=\"s\" x=\"100\" y=\"100\" width=\"50\" height=\"50\"/>"
                           "<rect id=\"t\" x=\"200\" y=\"100\" width=\"40\" height=\"40\"/>"
                           "<line id=\"l\" x1=\"10\" y1=\"300\" x2=\"200\" y2=\"300\"/>"
                           "<polyline id=\"tear\" tear_line=\"true\" points=\"300,10 300,400\"/>"
                           "<g id=\"g\"><rect x=\"400\" y=\"100\" width=\"30\" height=\"30\"/>"
                           "<rect x=\"500\" y=\"100\" width=\"30\" height=\"30\"/></g>"
                           "</svg>";

// Answers the nesting dialogs: records which one opened, for which design,
// and with what selection; "arranges" by returning result.
class NestingLauncher : public DialogLauncher
{
public:
    QStringList calls;
    // acceptedMovesPiecesToLeftBottom() sets this to both answers in turn; the other tests ask
    // just which dialog opened and keep the rejected one.
    int result = QDialog::Rejected;

    int execLocalPlacement(CSVGDocument &, QWidget *) override
    {
        calls << QStringLiteral("local");
        return result;
    }
    int runOnlineNesting(CSVGDocument &, const QString &designName, QWidget *) override
    {
        calls << QStringLiteral("online:") + designName;
        return result;
    }
};

// The canvas of kPieces with the nesting dialogs answered by a double.
struct NestingCanvas
{
    CanvasFixture canvas { kPieces };
    NestingLauncher nesting;
    // Declared after nesting, which it refers to: members are destroyed in reverse order, so the
    // override ends before the double goes.
    DialogLauncher::Override nestingInUse { nesting };

    // The name comes back in the recorded call "online:Door", which shows that the view hands its
    // document name to the online dialog.
    NestingCanvas() { canvas.view->setDocumentName(QStringLiteral("Door")); }
    void select(const QStringList &ids)
    {
        for (const QString &id : ids)
            canvas.document().selectElement(canvas.byId(qPrintable(id)), Qt::blue);
    }
    // Sorted, so the order of selecting does not matter, but expected lists have to be
    // alphabetical: selecting "s", "g" is compared with "g", "s".
    QStringList selectedIds()
    {
        QStringList ids;
        for (CSVGElement *element : canvas.document().getSelection())
            ids << element->getAttribute(QStringLiteral("id"));
        ids.sort();
        return ids;
    }
    QStringList warnings() const
    {
        QStringList texts;
        for (const ScriptedPrompt::Message &message : canvas.prompt.messages)
            texts << message.title + QStringLiteral(": ") + message.text;
        return texts;
    }
};

// Builds the service's reply to the account type request. An object with allowtype 0 gives
// {"code":1,"data":{"userinfo":{"allowtype":0}}}; QJsonValue::Undefined leaves the key out and
// gives {"code":1,"data":{}}.
QString replyWith(const QJsonValue &userinfo)
{
    QJsonObject data;
    if (!userinfo.isUndefined())
        data.insert(QStringLiteral("userinfo"), userinfo);
    return QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("code"), 1 },
                                                         { QStringLiteral("data"), data } })
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

class tst_SvgViewNesting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_service.reset(); }

    void nothingSelectedWarns();
    void pieceCheck_data();
    void pieceCheck();
    void accountType_data();
    void accountType();
    void acceptedMovesPiecesToLeftBottom_data();
    void acceptedMovesPiecesToLeftBottom();

private:
    ZorbixTest::TestCertificates m_certificates;
    // Built from m_certificates and declared after it, so it could not outlive them even without
    // the reset in cleanupTestCase().
    std::unique_ptr<StandIn> m_service;
};

void tst_SvgViewNesting::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running the test functions, so none of them
    // meets a service that did not start or a login that failed.
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    svgApp->resetNetworkManager();
    // This account's "allowtype" is 1: its checked pieces go to online nesting.
    const QString token = m_service->login(QString::fromLatin1(StandIn::kOtherAccount),
                                           QString::fromLatin1(StandIn::kOtherPassword));
    QVERIFY(!token.isEmpty());
    // pieceCheck() compares this saved token with the "token" header of the request that the view
    // sends.
    svgApp->saveToken(token);
}

void tst_SvgViewNesting::nothingSelectedWarns()
{
    m_service->clearRequestLog();
    NestingCanvas w;
    w.canvas.view->vavoZarazSelection();
    QCOMPARE(w.warnings(), QStringList { QStringLiteral("Warning: No selected pieces!") });
    // An empty selection is turned down before the service is asked anything.
    QVERIFY(m_service->requestLog().isEmpty());
}

void tst_SvgViewNesting::pieceCheck_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("warning"); // empty: the check passes
    QTest::addColumn<QStringList>("selectedAfter");

    // The two squares drop out of the selection and the line stays, so the user sees which piece
    // caused the warning.
    QTest::newRow("a line is miscellaneous and alone stays selected")
        << QStringList { "s", "l", "t" } << kMiscellaneous << QStringList { "l" };
    QTest::newRow("a closed square passes")
        << QStringList { "s", "t" } << QString() << QStringList { "s", "t" };
    // Like the line it is not closed, but its tear_line attribute spares it the warning. The
    // square passes here with the separation line beside it, while alone it gets the warning of
    // the next row.
    QTest::newRow("a separation line is no piece")
        << QStringList { "s", "tear" } << QString() << QStringList { "s", "tear" };
    // Group g is not selected, yet it causes the warning: its squares span x 400 to 430 and 500 to
    // 530, so 70 units lie between them.
    QTest::newRow("one selected piece tests every group of the design")
        << QStringList { "s" } << kCombined << QStringList { "s" };
    // The same drawing passes once a second piece is selected, because g is then outside what is
    // tested.
    QTest::newRow("two selected pieces test only the selected groups")
        << QStringList { "s", "t" } << QString() << QStringList { "s", "t" };
    QTest::newRow("a selected group of separate pieces")
        << QStringList { "s", "g" } << kCombined << QStringList { "g", "s" };
}

void tst_SvgViewNesting::pieceCheck()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, warning);
    QFETCH(QStringList, selectedAfter);

    m_service->clearRequestLog();
    NestingCanvas w;
    w.select(selected);
    w.canvas.view->vavoZarazSelection();

    if (warning.isEmpty()) {
        // Passed: the account type is asked for with the saved token, and its
        // reply opens the online dialog for this design.
        QTRY_COMPARE(w.nesting.calls, QStringList { QStringLiteral("online:Door") });
        QVERIFY(w.warnings().isEmpty());
        const QJsonArray log = m_service->requestLog();
        // Exactly one request: the dialog opens from this one reply, without asking again.
        QCOMPARE(log.size(), 1);
        const QJsonObject request = log.first().toObject();
        QCOMPARE(request.value("target").toString(), QStringLiteral("/api/user/index"));
        QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(request.value("headers").toObject().value("token").toString(),
                 svgApp->savedToken());
    } else {
        QCOMPARE(w.warnings(), QStringList { QStringLiteral("Warning: ") + warning });
        QVERIFY(m_service->requestLog().isEmpty());
        QVERIFY(w.nesting.calls.isEmpty());
    }
    // Holds for both outcomes: a selection that passes is left as it was, and just the row with
    // the line narrows it.
    QCOMPARE(w.selectedIds(), selectedAfter);
}

// An empty list of calls means that no dialog may open. A reply whose data object lacks the
// account type still counts as 0, whereas one without a usable data object opens nothing.
void tst_SvgViewNesting::accountType_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");

    const QStringList local { "local" };
    const QStringList online { "online:Door" };
    QTest::newRow("allowtype 0: local placement")
        << replyWith(QJsonObject { { "allowtype", 0 } }) << local;
    QTest::newRow("allowtype 1: online nesting")
        << replyWith(QJsonObject { { "allowtype", 1 } }) << online;
    QTest::newRow("allowtype as the text 1")
        << replyWith(QJsonObject { { "allowtype", "1" } }) << online;
    QTest::newRow("no allowtype counts 0") << replyWith(QJsonObject()) << local;
    QTest::newRow("no userinfo counts 0") << replyWith(QJsonValue::Undefined) << local;
    QTest::newRow("expired token: no data")
        << QStringLiteral("{\"code\":0,\"msg\":\"expired\"}") << QStringList();
    QTest::newRow("data not an object")
        << QStringLiteral("{\"code\":1,\"data\":[1]}") << QStringList();
    QTest::newRow("not JSON") << QStringLiteral("<html>") << QStringList();
}

// Hands the reply straight to the view, without the service. The dialog is answered before the
// call returns, so the comparison needs no wait, unlike the one in pieceCheck().
void tst_SvgViewNesting::accountType()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, calls);

    NestingCanvas w;
    w.select({ "s", "t" });
    w.canvas.view->onAccountTypeReply(reply);
    QCOMPARE(w.nesting.calls, calls);
}

void tst_SvgViewNesting::acceptedMovesPiecesToLeftBottom_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << int(QDialog::Accepted);
    QTest::newRow("rejected") << int(QDialog::Rejected);
}

void tst_SvgViewNesting::acceptedMovesPiecesToLeftBottom()
{
    QFETCH(int, result);

    NestingCanvas w;
    w.nesting.result = result;
    w.select({ "s", "t" });
    // Reads the bounds afresh at each call, so the same lambda measures before and after the move.
    const auto box = [&w](const char *id) {
        return CSVGElementShape::fromElement(w.canvas.byId(id))->bounds().toQRectF();
    };
    // The separation line of the design moves with the pieces.
    const QRectF before = box("s") | box("t") | box("tear");
    // Type 0 leads to execLocalPlacement(), which returns the result set above.
    w.canvas.view->onAccountTypeReply(replyWith(QJsonObject { { "allowtype", 0 } }));

    const QRectF after = box("s") | box("t") | box("tear");
    // The three have to move as one block. If the separation line stayed behind while the squares
    // went to the left edge, the union would grow wider.
    QCOMPARE(after.size(), before.size());
    if (result == QDialog::Accepted) {
        const QRectF page = w.canvas.view->svgScene()->pageRect();
        // The block ends up one unit inside the page at the left and at the bottom; y grows
        // downwards, so the bottom margin is subtracted.
        QCOMPARE(after.left(), page.left() + 1.0);
        QCOMPARE(after.bottom(), page.bottom() - 1.0);
    } else {
        QCOMPARE(after, before);
    }
}

// The Q_OBJECT class is defined in this source file, so its moc code is included below, where the
// class is already known.
ZORBIX_APP_TEST_MAIN(tst_SvgViewNesting)
#include "tst_svgviewnesting.moc"
