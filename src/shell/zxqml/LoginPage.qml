import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.settings 1.0
import "../zxQuick"
import "Biz"
import "shell.js" as Shell
import "login.js" as Login

// First page: branding and language offer, the update question and the login.
Rectangle {
    id: loginPage

    property string lang: "zh-cn"
    property var view_version
    property string now_down_url: ""
    property var admin_id: $admin_id
    // The offered interface languages (numbers, in the server's order).
    property var offer: []
    property bool loaded: false
    // The data center once signed in. While it stands the login page takes no
    // input: a press where its button lies must not sign in again.
    property Item mainPage: null

    property alias accountField: accountField
    property alias passwordField: passwordField
    property alias loginButton: loginButton
    property alias message: message
    property alias busy: busy
    property alias form: form
    property alias updateQuestion: updateQuestion
    property alias languageList: languageList
    property alias languageButtons: languageButtons
    property alias languageBox: languageBox

    color: "#2D2D2D"
    enabled: mainPage === null
    visible: mainPage === null

    // Written through at once (not on the element's delayed write), so that a
    // crash right after login or a language change keeps them.
    Settings {
        id: settings
    }

    function stored(key) {
        var value = settings.value(key, "")
        return value === undefined || value === null ? "" : String(value)
    }

    function store(key, value) {
        settings.setValue(key, value)
        settings.sync()
    }

    // The last account signed in with, else the one the service configuration offers.
    function startAccount() {
        var last = stored("mobile")
        return last !== "" ? last : secrets.offeredAccount()
    }

    // The kept password; else the offered one, for the offered account only.
    function startPassword() {
        var kept = secrets.value("password")
        if (kept !== "")
            return kept
        var offered = secrets.offeredAccount()
        return offered !== "" && startAccount() === offered ? secrets.offeredPassword() : ""
    }

    Text {
        anchors.centerIn: parent
        text: "LOADING..."
        font.family: "Microsoft YaHei"
        font.pointSize: 12
        font.bold: true
        color: "#7C7C7C"
        visible: !loginPage.loaded
    }

    Image {
        anchors.fill: parent
        source: $backPath
        fillMode: Image.Stretch
        visible: loginPage.loaded
    }

    Item {
        id: form
        width: 400
        height: 500
        y: loginPage.height * 0.2
        x: loginPage.width - loginPage.width * 0.092 - width
        visible: loginPage.loaded

        ZxTextField {
            id: accountField
            x: 70
            y: 120
            width: 300
            height: 40
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 18
            placeholderText: qsTr("Account Number") + trans.transString
            text: loginPage.startAccount()
        }

        ZxTextField {
            id: passwordField
            x: 70
            y: accountField.y + accountField.height + 20
            width: 300
            height: 40
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 18
            echoMode: TextInput.Password
            placeholderText: qsTr("Password") + trans.transString
            text: loginPage.startPassword()
        }

        ZxButton {
            id: loginButton
            x: 70
            y: passwordField.y + passwordField.height + 20
            width: 300
            height: 40
            backgroundColor: "#1E6FFF"
            font.pixelSize: 18
            text: qsTr("Confirm Login") + trans.transString
            onClicked: loginPage.login()
        }

        Text {
            id: message
            x: 70
            y: loginButton.y + loginButton.height + 20
            font.pixelSize: 16
            color: "#EEEEEE"
            text: ""
        }

        ZxBusyIndicator {
            id: busy
            x: 130
            y: loginButton.y + loginButton.height + 50
            width: 45
            height: 45
            color: login_btn_color
            visible: false
        }

        Item {
            id: languageRow
            x: 25
            y: loginButton.y + loginButton.height + 120
            width: 350
            height: 30

            Row {
                id: languageButtons
                visible: Login.choiceKind(loginPage.offer.length) === "buttons"
                spacing: Login.checkButtonSpacing(loginPage.offer.length)
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: languageButtons.visible ? loginPage.offer : []
                    CheckButton {
                        readonly property var language: Login.languageByNumber(modelData)
                        text: language.name
                        checked: Login.languageByCode(loginPage.lang) === language
                        onClicked: loginPage.selectLanguage(language, language.code)
                    }
                }
            }

            Rectangle {
                id: languageBox
                visible: false
                width: 80
                height: 30
                radius: 4
                border.color: "#cccccc"
                color: "white"

                property int currentIndex: -1

                Text {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 12
                    color: "black"
                    text: languageBox.currentIndex >= 0
                          ? Login.languageByNumber(loginPage.offer[languageBox.currentIndex]).name : ""
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: "▼"
                    color: "#666666"
                    font.pixelSize: 10
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: languageList.visible = !languageList.visible
                }

                ListView {
                    id: languageList
                    visible: false
                    y: languageBox.height + 2
                    width: languageBox.width
                    height: Math.min(loginPage.offer.length * 30, 150)
                    clip: true
                    model: languageBox.visible ? loginPage.offer : []
                    delegate: Rectangle {
                        readonly property var language: Login.languageByNumber(modelData)
                        width: languageList.width
                        height: 30
                        color: index === languageBox.currentIndex ? "#e6f3ff"
                                                                   : (rowMouse.containsMouse ? "#f5f5f5" : "white")
                        Text {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 12
                            text: language.name
                            color: index === languageBox.currentIndex ? login_btn_color : "black"
                        }
                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: loginPage.chooseRow(index)
                        }
                    }
                }
            }
        }

        Text {
            x: 110
            y: languageRow.y + 100
            color: "white"
            text: "Version: " + (loginPage.view_version !== undefined && loginPage.view_version !== null
                                 && loginPage.view_version !== "" ? loginPage.view_version : $appVersion)
        }
    }

    Dialog {
        id: updateQuestion
        title: qsTr("update") + trans.transString
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Yes | Dialog.No
        Label {
            text: qsTr("A new version of software has been found,Do you want to update it?") + trans.transString
        }
        onAccepted: {
            if (Login.isWebAddress(loginPage.now_down_url))
                Qt.openUrlExternally(loginPage.now_down_url)
        }
    }

    // Applies a language to the whole program at once and remembers it.
    function selectLanguage(language, code) {
        lang = code
        trans.setCurrentLang(language.table)
        mw.changeLanguage(language.program)
        store("lang", lang)
    }

    function chooseRow(index) {
        languageBox.currentIndex = index
        languageList.visible = false
        var language = Login.languageByNumber(offer[index])
        selectLanguage(language, language.code)
    }

    function apiHost() {
        var address = Shell.layoutAddress($api)
        return address.substring(0, address.length - "/api/common/getLayout".length)
    }

    function askForUpdate() {
        var reply = network.syncPost(apiHost() + "/api/common/checkUpdate",
                                     { "_id": admin_id, "_version": $appVersion })
        if (!Shell.succeeded(reply))
            return
        now_down_url = reply.url === undefined || reply.url === null ? "" : String(reply.url)
        updateQuestion.open()
    }

    function applyBranding(data) {
        function colour(name, fallback) {
            var value = data[name]
            return value === undefined || value === null || value === "" ? fallback : String(value)
        }
        root.globalcolor = colour("globalcolor", "#FFF")
        root.login_btn_color = colour("login_btn_color", "#597EF7")
        root.page_btn_color = colour("page_btn_color", "#597EF7")
        root.page_menu_color = colour("page_menu_color", "#597EF7")
        root.page_siderbar_color = colour("page_siderbar_color", "#597EF7")
        root.delete_bn_color = colour("delete_bn_color", "#597EF7")
        root.share_btn_color = colour("share_btn_color", "#597EF7")
        root.cancelshare_btn_color = colour("cancelshare_btn_color", "#597EF7")
        root.homeicon = data.homeicon ? apiHost() + "/" + String(data.homeicon).replace(/^\//, "")
                                      : "qrc:/images/nowselect.png"
        root.language = String(data.language)
        root.data_language = String(data.data_language)
        root.language_arr = root.language.split(",")
        root.data_language_arr = root.data_language.split(",")
        root.video_show = data.video_auth === undefined ? 0 : Number(data.video_auth)
    }

    function start() {
        askForUpdate()
        lang = stored("lang") !== "" ? stored("lang") : Login.defaultCode(Qt.locale().name)
        var reply = Shell.untilAnswered(function() {
            return network.syncPost(apiHost() + "/api/common/getAdminParams", { "admin_id": admin_id })
        }, appShell)
        if (!Shell.succeeded(reply) || reply.data === null || typeof reply.data !== "object")
            return
        var data = reply.data
        if (data.language === undefined || data.language === null
                || data.data_language === undefined || data.data_language === null)
            return
        view_version = data.view_version
        applyBranding(data)

        offer = Login.offeredInterfaceLanguages(data.language)
        var chosen = Login.startLanguage(offer, lang)
        if (chosen !== null)
            selectLanguage(chosen.language, chosen.code)

        // After the interface language, which it follows when none is stored.
        var dataLang = Login.startDataLanguage(Login.offeredDataLanguages(data.data_language),
                                               stored("data_lang"), lang)
        root.data_lang = dataLang
        store("data_lang", dataLang === undefined ? "" : dataLang)
        if (Login.choiceKind(offer.length) === "list") {
            var current = Login.languageByCode(lang)
            languageBox.currentIndex = current === null ? -1 : offer.indexOf(current.number)
            languageBox.visible = true
        }
        store("lang", lang)
        loaded = true
    }

    function login() {
        busy.visible = true
        message.visible = false
        if (accountField.text === "" || passwordField.text === "") {
            message.text = qsTr("User name or password input error!") + trans.transString
            message.visible = true
            busy.visible = false
            return
        }
        var reply = network.syncPost($api + "user/loginNewNNNN", {
                                         "account": accountField.text,
                                         "password": passwordField.text,
                                         "admin_id": admin_id,
                                         "version": $appVersion,
                                         "lang": Login.loginLanguage(lang)
                                     })
        if (reply === null || typeof reply !== "object")
            return
        if (Number(reply.code) === 1) {
            var user = reply.data && reply.data.userinfo ? reply.data.userinfo : {}
            var token = user.token === undefined || user.token === null ? "" : String(user.token)
            settings.setValue("id", user.id === undefined || user.id === null ? "" : String(user.id))
            settings.setValue("mobile", accountField.text)
            settings.setValue("lang", lang)
            settings.sync()
            secrets.setValue("token", token)
            secrets.setValue("password", passwordField.text)
            root.accesstoken = token
            busy.visible = false
            var component = Qt.createComponent("MainPage.qml")
            mw.afterLogin(token)
            mainPage = component.createObject(root, { "width": root.width, "height": root.height })
            if (mainPage !== null)
                mainPage.anchors.fill = root
        } else if (reply.code !== undefined && Number(reply.code) === 0) {
            message.text = reply.msg === undefined ? "" : String(reply.msg)
            message.visible = true
            busy.visible = false
        }
    }

    Timer {
        interval: 100
        running: true
        repeat: false
        onTriggered: loginPage.start()
    }
}
