import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0
import "qrc:/zxqml/login.js" as Login

// The login page against the stand-in. The outer item plays the root page.
Item {
    id: root
    width: 1350
    height: 750

    property string accesstoken: ""
    property string routingurl: ""
    property string globalcolor: "#FFF"
    property string login_btn_color: "#597EF7"
    property string page_btn_color: "#597EF7"
    property string page_menu_color: "#597EF7"
    property string page_siderbar_color: "#FFF"
    property string delete_bn_color: "#597EF7"
    property string share_btn_color: "#597EF7"
    property string cancelshare_btn_color: "#597EF7"
    property string homeicon: "qrc:/images/nowselect.png"
    property string language: "1"
    property string data_language: "1"
    property var language_arr: []
    property var data_language_arr: []
    property var data_lang
    property int video_show: 0

    NetworkManager {
        id: network
    }

    TestCase {
        id: testCase
        name: "LoginPage"
        when: windowShown

        readonly property string account: "18800000001"
        readonly property string password: "cut-film-1"
        property var mainPageAtLogin: undefined
        property var page: null

        Connections {
            target: mw
            function onCalled(call) {
                if (call.indexOf("afterLogin:") === 0)
                    testCase.mainPageAtLogin = testCase.page.mainPage
            }
        }

        function init() {
            standIn.resetFaults()
            standIn.clearRequestLog()
            testHelper.resetSettings()
            testHelper.setSecret("token", "")
            testHelper.setSecret("password", "")
            testHelper.clearOpenedUrls()
            mw.clear()
            mainPageAtLogin = undefined
            page = null
        }

        // Presses the login button again while the first login waits.
        Timer {
            id: secondPress
            property bool pressed: false
            interval: 300
            onTriggered: {
                testCase.mouseClick(testCase.page.loginButton)
                pressed = true
            }
        }

        // Lets the service answer again once the operator is asked.
        Connections {
            id: retryFix
            target: appShell
            enabled: false
            function onCalled(call) { standIn.resetFaults() }
        }

        function requests(path) {
            return standIn.requestLog().filter(function(entry) { return entry.path === path })
        }

        function adminParams(language, dataLanguage) {
            standIn.setFault("/api/common/getAdminParams", "reply", {
                code: 1, msg: "ok",
                data: { page_btn_color: "#1E88E5", view_version: "7.0.0",
                        language: language, data_language: dataLanguage, video_auth: 1 }
            })
        }

        function openPage() {
            var component = Qt.createComponent("qrc:/zxqml/LoginPage.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            tryVerify(function() { return requests("/api/common/getAdminParams").length === 1 }, 15000)
            wait(0)
            return page
        }

        function test_formShownWithBranding() {
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            verify(page.form.visible)
            compare(root.page_btn_color, "#1E88E5")
            compare(root.login_btn_color, "#597EF7") // absent: default
            compare(root.language, "1,2")
            compare(root.video_show, 1)
            // Nothing stored: the language of the system.
            compare(page.lang, Login.defaultCode(Qt.locale().name))
            // The request carried the admin id and no token.
            compare(String(requests("/api/common/getAdminParams")[0].params.admin_id), "260")
            compare(requests("/api/common/getAdminParams")[0].headers.token, undefined)
            verify(!page.updateQuestion.visible) // the stand-in offers no update
            verify(page.languageButtons.visible)
            verify(!page.languageBox.visible)
        }

        function test_missingOfferStaysLoading_data() {
            return [
                { tag: "refused", body: { code: 0, msg: "no" } },
                { tag: "no language", body: { code: 1, data: { data_language: "1" } } },
                { tag: "no data language", body: { code: 1, data: { language: "1,2" } } }
            ]
        }
        function test_missingOfferStaysLoading(data) {
            standIn.setFault("/api/common/getAdminParams", "reply", data.body)
            openPage()
            verify(!page.loaded)
            verify(!page.form.visible)
        }

        function test_startLanguageApplied() {
            testHelper.setSetting("lang", "fr")
            adminParams("8,2", "2")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            compare(page.lang, "tu")
            compare(trans.currentLang, "Turkish")
            verify(mw.calls.indexOf("changeLanguage:tu") >= 0)
            verify(testHelper.settingsText().indexOf("lang=tu") >= 0)
            verify(testHelper.settingsText().indexOf("data_lang=en") >= 0)
        }

        // With nothing stored, the data center starts in the data language
        // of the interface: English names and English checked, not Chinese.
        function test_dataLanguageFollowsTheInterface_data() {
            return [
                { tag: "English", lang: "en", dataLang: "en" },
                { tag: "Chinese", lang: "zh-cn", dataLang: "zh" }
            ]
        }
        function test_dataLanguageFollowsTheInterface(data) {
            testHelper.setSetting("lang", data.lang)
            adminParams("1,2", "1,2")
            openPage()
            tryVerify(function() { return page.loaded })
            compare(page.lang, data.lang)
            compare(root.data_lang, data.dataLang)
            verify(testHelper.settingsText().indexOf("data_lang=" + data.dataLang) >= 0)
        }

        function test_manyLanguagesGiveTheList() {
            testHelper.setSetting("lang", "zh-cn")
            adminParams("1,2,3,4", "1")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            verify(page.languageBox.visible)
            verify(!page.languageButtons.visible)
            compare(page.languageBox.currentIndex, 0)
            mouseClick(page.languageBox)
            verify(page.languageList.visible)
            page.chooseRow(2) // Russian
            verify(!page.languageList.visible)
            compare(page.lang, "ru")
            verify(mw.calls.indexOf("changeLanguage:ru") >= 0)
        }

        function test_emptyFieldsSendNothing() {
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.accountField.text = account
            page.passwordField.text = ""
            mouseClick(page.loginButton)
            compare(page.message.text, "User name or password input error!")
            verify(page.message.visible)
            verify(!page.busy.visible)
            compare(requests("/api/user/loginNewNNNN").length, 0)
        }

        function test_refusalShowsTheServersText() {
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.accountField.text = account
            page.passwordField.text = "wrong"
            mouseClick(page.loginButton)
            compare(page.message.text, "Account or password is incorrect")
            verify(page.message.visible)
            compare(mw.calls.filter(function(c) { return c.indexOf("afterLogin") === 0 }).length, 0)
        }

        function test_loginHandsOverBeforeTheMainPage() {
            testHelper.setSetting("lang", "zh-cn")
            adminParams("1,2", "1")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.accountField.text = account
            page.passwordField.text = password
            mouseClick(page.loginButton)
            var logins = requests("/api/user/loginNewNNNN")
            compare(logins.length, 1)
            compare(logins[0].params.lang, "zh-cn")
            compare(String(logins[0].params.admin_id), "260")
            compare(logins[0].params.version, "6.7.1")

            var token = testHelper.secret("token")
            verify(token.length > 0)
            compare(root.accesstoken, token)
            verify(mw.calls.indexOf("afterLogin:" + token) >= 0)
            compare(mainPageAtLogin, null)
            verify(page.mainPage !== null)
            compare(testHelper.secret("password"), password)

            var settings = testHelper.settingsText()
            verify(settings.indexOf("mobile=" + account) >= 0, settings)
            verify(/\bid=\d+/.test(settings), settings)
            verify(settings.indexOf("lang=zh-cn") >= 0, settings)
            verify(settings.indexOf(token) < 0, settings)
            verify(settings.indexOf(password) < 0, settings)
        }

        // A second press while the first login waits for the server is ignored:
        // one login, one hand-over, one main page.
        function test_secondPressDuringLoginIgnored() {
            adminParams("1,2", "1")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.accountField.text = account
            page.passwordField.text = password
            standIn.setFault("/api/user/loginNewNNNN", "slow", {}, 1500)
            var before = root.children.length
            secondPress.pressed = false
            secondPress.start()
            mouseClick(page.loginButton)
            verify(secondPress.pressed)
            compare(requests("/api/user/loginNewNNNN").length, 1)
            compare(mw.calls.filter(function(c) { return c.indexOf("afterLogin") === 0 }).length, 1)
            compare(root.children.length, before + 1)
            verify(page.mainPage !== null)
        }

        // Signed in, the login page takes no input: a press where its button
        // lay neither signs in again nor stacks a second main page.
        function test_signedInPageTakesNoInput() {
            adminParams("1,2", "1")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.accountField.text = account
            page.passwordField.text = password
            var where = page.loginButton.mapToItem(root, page.loginButton.width / 2,
                                                   page.loginButton.height / 2)
            mouseClick(root, where.x, where.y)
            compare(requests("/api/user/loginNewNNNN").length, 1)
            var mainPage = page.mainPage
            verify(mainPage !== null)
            var children = root.children.length

            mouseClick(root, where.x, where.y)
            page.accountField.forceActiveFocus()
            keyClick(Qt.Key_A)
            wait(200)
            compare(requests("/api/user/loginNewNNNN").length, 1)
            compare(mw.calls.filter(function(c) { return c.indexOf("afterLogin") === 0 }).length, 1)
            compare(root.children.length, children)
            compare(page.mainPage, mainPage)
            compare(page.accountField.text, account)
            // Signed out (the data center gone), it takes input again.
            mainPage.destroy()
            tryVerify(function() { return page.mainPage === null && page.enabled && page.visible })
        }

        // The sign-in the service configuration hands over (the local
        // service's owner) fills the form, for its own account only.
        function test_offeredSignInFillsTheForm_data() {
            return [
                { tag: "nothing kept", mobile: "", account: "18800000001", password: "offered-secret" },
                { tag: "same account kept", mobile: "18800000001", account: "18800000001",
                  password: "offered-secret" },
                { tag: "another account kept", mobile: "18800000002", account: "18800000002",
                  password: "" }
            ]
        }
        function test_offeredSignInFillsTheForm(data) {
            standIn.writeServiceConfig({ SignInAccount: "18800000001", SignInPassword: "offered-secret" })
            if (data.mobile !== "")
                testHelper.setSetting("mobile", data.mobile)
            openPage()
            standIn.writeServiceConfig({})
            tryVerify(function() { return page.loaded }, 15000)
            compare(page.accountField.text, data.account)
            compare(page.passwordField.text, data.password)
        }

        function test_unreachableServiceAsks_data() {
            return [
                { tag: "retry, then answered", retries: 1, loaded: true, quits: 0 },
                { tag: "close", retries: 0, loaded: false, quits: 1 }
            ]
        }
        function test_unreachableServiceAsks(data) {
            standIn.setFault("/api/common/getAdminParams", "drop", {})
            appShell.clear()
            appShell.setRetries(data.retries)
            var quits = testHelper.quitCount
            retryFix.enabled = data.retries > 0
            var component = Qt.createComponent("qrc:/zxqml/LoginPage.qml")
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            tryVerify(function() { return appShell.calls.length > 0 }, 15000)
            if (data.loaded)
                tryVerify(function() { return page.loaded }, 15000)
            else
                tryVerify(function() { return testHelper.quitCount === quits + 1 }, 15000)
            compare(page.loaded, data.loaded)
            compare(appShell.calls.join(), "retryUnreachableService")
            retryFix.enabled = false
        }

        function test_otherLanguagesLogInAsEnglish() {
            adminParams("1,3", "1")
            openPage()
            tryVerify(function() { return page.loaded }, 15000)
            page.selectLanguage(Login.languageByNumber(3), "ru")
            page.accountField.text = account
            page.passwordField.text = password
            mouseClick(page.loginButton)
            compare(requests("/api/user/loginNewNNNN")[0].params.lang, "en")
        }

        function test_updateQuestion_data() {
            return [
                { tag: "web address", url: "https://downloads.example/setup.deb", opened: 1 },
                { tag: "not a web address", url: "file:///etc/passwd", opened: 0 }
            ]
        }
        function test_updateQuestion(data) {
            standIn.setFault("/api/common/checkUpdate", "reply", { code: 1, msg: "new", url: data.url })
            openPage()
            tryVerify(function() { return page.updateQuestion.opened }, 15000)
            page.updateQuestion.accept()
            compare(testHelper.openedUrls.length, data.opened)
            if (data.opened)
                compare(testHelper.openedUrls[0], data.url)
        }
    }
}
