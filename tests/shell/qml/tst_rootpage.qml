import QtQuick 2.15
import QtTest 1.15

// The root page asks for the layout and shows the login page only for layout 1.
TestCase {
    name: "RootPage"
    when: windowShown
    width: 400
    height: 300

    function init() {
        standIn.resetFaults()
        standIn.clearRequestLog()
        appShell.clear()
        retryFix.enabled = false
    }

    // Lets the service answer again once the operator is asked.
    Connections {
        id: retryFix
        target: appShell
        enabled: false
        function onCalled(call) { standIn.resetFaults() }
    }

    function makeRoot() {
        var component = Qt.createComponent("qrc:/zxqml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        var root = createTemporaryObject(component, this)
        verify(root)
        tryVerify(function() { return root.layoutRequested }, 5000)
        return root
    }

    function layoutRequests() {
        return standIn.requestLog().filter(function(entry) {
            return entry.path === "/api/common/getLayout"
        })
    }

    function test_layoutOneLoadsTheLoginPage() {
        var root = makeRoot()
        var requests = layoutRequests()
        compare(requests.length, 1)
        compare(String(requests[0].params.admin_id), "260")
        verify(String(root.pageLoader.source).endsWith("/zxqml/LoginPage.qml"))
    }

    function test_otherRepliesLeaveTheRootEmpty_data() {
        return [
            { tag: "layout 2", mode: "reply", body: { code: 1, msg: "ok", data: { layout_id: 2 } } },
            { tag: "refused", mode: "reply", body: { code: 0, msg: "no" } }
        ]
    }
    function test_otherRepliesLeaveTheRootEmpty(data) {
        verify(standIn.setFault("/api/common/getLayout", data.mode, data.body))
        var root = makeRoot()
        compare(layoutRequests().length, 1)
        compare(String(root.pageLoader.source), "")
        verify(Qt.colorEqual(root.color, "#FFF"))
    }

    // No answer at all would leave the window empty for good: the operator is
    // asked, and either the page comes once the service answers, or the program closes.
    function test_unansweredLayoutAsksToRetryOrQuit_data() {
        return [
            { tag: "server error, retry", mode: "500", retries: 1, login: true },
            { tag: "connection dropped, retry", mode: "drop", retries: 1, login: true },
            { tag: "server error, close", mode: "500", retries: 0, login: false }
        ]
    }
    function test_unansweredLayoutAsksToRetryOrQuit(data) {
        verify(standIn.setFault("/api/common/getLayout", data.mode, {}))
        appShell.setRetries(data.retries)
        retryFix.enabled = data.retries > 0
        var quits = testHelper.quitCount
        var root = makeRoot()
        compare(appShell.calls.join(), "retryUnreachableService")
        compare(String(root.pageLoader.source).endsWith("/zxqml/LoginPage.qml"), data.login)
        compare(testHelper.quitCount, quits + (data.login ? 0 : 1))
    }
}
