import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0

// Personal information and the password window against the stand-in, on the
// second fixture account so that other tests keep their password.
Item {
    id: root
    width: 1000
    height: 700

    property string page_btn_color: "#597EF7"

    NetworkManager {
        id: network
    }

    TestCase {
        name: "Personal"
        when: windowShown

        readonly property string account: "18800000002"
        property string password: "cut-film-2"
        property var page: null

        function init() {
            standIn.resetFaults()
            standIn.clearRequestLog()
            testHelper.setSecret("token", standIn.login(account, password))
            var component = Qt.createComponent("qrc:/zxqml/Page/Per.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
        }

        function cleanup() {
            page.passwordWindow.hide()
        }

        function requests(path) {
            return standIn.requestLog().filter(function(entry) { return entry.path === path })
        }

        function fill(oldText, newText, againText) {
            page.changeButton.children[1].clicked(null)
            verify(page.passwordWindow.visible)
            page.passwordWindow.oldField.text = oldText
            page.passwordWindow.newField.text = newText
            page.passwordWindow.againField.text = againText
        }

        function test_accountAndMobileShown() {
            compare(requests("/api/user/index").length, 1)
            compare(requests("/api/user/index")[0].headers.token, testHelper.secret("token"))
            verify(page.accountLine.value.length > 0)
            compare(page.accountLine.text, "Account: " + page.accountLine.value)
            compare(page.mobileLine.value, account)
            compare(page.mobileLine.text, "Mobile: " + account)
        }

        function test_refusedIndexLeavesTitles() {
            testHelper.setSecret("token", "expired")
            var component = Qt.createComponent("qrc:/zxqml/Page/Per.qml")
            var other = createTemporaryObject(component, root)
            compare(other.accountLine.text, "Account")
            compare(other.mobileLine.text, "Mobile")
        }

        function test_inputChecks_data() {
            return [
                { tag: "all empty", old: "", fresh: "", again: "", text: "The input cannot be empty!" },
                { tag: "one empty", old: "x", fresh: "", again: "y", text: "The input cannot be empty!" },
                { tag: "mismatch", old: "x", fresh: "a", again: "b", text: "Two input password is inconsistent!" }
            ]
        }
        function test_inputChecks(data) {
            fill(data.old, data.fresh, data.again)
            page.passwordWindow.sureButton.clicked()
            compare(page.passwordWindow.infoBox.text, data.text)
            verify(page.passwordWindow.infoBox.opened || page.passwordWindow.infoBox.visible)
            page.passwordWindow.infoBox.close()
            compare(requests("/api/user/changepwd").length, 0)
        }

        function test_refusalShowsTheServersText() {
            fill("not-the-password", "new-one", "new-one")
            page.passwordWindow.sureButton.clicked()
            tryCompare(page.passwordWindow.infoBox, "text", "The old password is incorrect", 15000)
            var quits = testHelper.quitCount
            page.passwordWindow.infoBox.accept()
            compare(testHelper.quitCount, quits)
            verify(page.passwordWindow.visible)
        }

        function test_changeEndsTheProgram() {
            var fresh = "a&b=c"
            fill(password, fresh, fresh)
            page.passwordWindow.sureButton.clicked()
            tryCompare(page.passwordWindow.infoBox, "text", "密码修改成功,请重新登录~", 15000)
            var sent = requests("/api/user/changepwd")
            compare(sent.length, 1)
            compare(sent[0].params.newpassword, fresh)
            compare(sent[0].params.renewpassword, fresh)
            compare(sent[0].headers.token, testHelper.secret("token"))
            var quits = testHelper.quitCount
            page.passwordWindow.infoBox.accept()
            compare(testHelper.quitCount, quits + 1)
            verify(standIn.login(account, fresh).length > 0)
            password = fresh
        }

        // The token and both passwords go to the service that was asked, and
        // nowhere it redirects to: the change is answered with the redirect, not made.
        function test_passwordChangeFollowsNoRedirect_data() {
            var origin = standIn.apiBase().replace(/\/api\/$/, "")
            return [
                { tag: "to http", location: origin.replace("https:", "http:") + "/api/user/changepwd" },
                { tag: "on the service", location: origin + "/api/user/index" }
            ]
        }
        function test_passwordChangeFollowsNoRedirect(data) {
            standIn.setFault("/api/user/changepwd", "redirect", { location: data.location })
            standIn.clearRequestLog()
            fill(password, "elsewhere", "elsewhere")
            var finished = false
            var done = function() { finished = true }
            network.formFinished.connect(done)
            page.passwordWindow.sureButton.clicked()
            tryVerify(function() { return finished }, 15000)
            network.formFinished.disconnect(done)
            wait(200) // a followed redirect would arrive now
            var seen = standIn.requestLog().map(function(entry) { return entry.path })
            compare(seen.join(), "/api/user/changepwd")
            verify(!page.passwordWindow.infoBox.opened)
            verify(page.passwordWindow.visible)
            standIn.resetFaults()
            verify(standIn.login(account, password).length > 0)
        }

        // A change the service never answers gives Sure back with the reason,
        // once the request's time limit is over.
        function test_silentServiceGivesSureBack() {
            standIn.setFault("/api/user/changepwd", "silence", {})
            testHelper.setRequestTimes(1500, 1000, 700)
            fill(password, "never-sent", "never-sent")
            page.passwordWindow.sureButton.clicked()
            verify(!page.passwordWindow.sureButton.enabled)
            tryCompare(page.passwordWindow.infoBox, "text", "No answer from the server in time", 15000)
            testHelper.clearRequestTimes()
            verify(page.passwordWindow.sureButton.enabled)
            verify(page.passwordWindow.visible)
            page.passwordWindow.infoBox.close()
            standIn.resetFaults()
            verify(standIn.login(account, password).length > 0)
        }

        function test_cancelClearsAndHides() {
            fill("a", "b", "c")
            page.passwordWindow.cancelButton.clicked()
            verify(!page.passwordWindow.visible)
            compare(page.passwordWindow.oldField.text, "")
            compare(page.passwordWindow.newField.text, "")
            compare(page.passwordWindow.againField.text, "")
        }
    }
}
