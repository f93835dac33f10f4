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
            { tag: "refused", mode: "reply", body: { code: 0, msg: "no" } },
            { tag: "server error", mode: "500", body: {} }
        ]
    }
    function test_otherRepliesLeaveTheRootEmpty(data) {
        verify(standIn.setFault("/api/common/getLayout", data.mode, data.body))
        var root = makeRoot()
        compare(layoutRequests().length, 1)
        compare(String(root.pageLoader.source), "")
        verify(Qt.colorEqual(root.color, "#FFF"))
    }
}
