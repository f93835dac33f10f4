import QtQuick 2.15
import vur.iv.ezurava 1.0
import "shell.js" as Shell

// Root page: the state every page shares, the one network client, and the
// page loader that shows the login page once the layout allows it.
Rectangle {
    id: root

    property string accesstoken: ""
    // Base address of template pictures and designs; the template library
    // sets it from the chosen route line.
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

    // Tests and the login page read these.
    property alias network: network
    property alias pageLoader: pageLoader
    property bool layoutRequested: false

    color: globalcolor

    NetworkManager {
        id: network
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
    }

    function requestLayout() {
        layoutRequested = true
        var address = Shell.layoutAddress($api)
        if (address === "")
            return
        // Without an answer the page would stay empty for good: ask to retry or quit.
        var reply = Shell.untilAnswered(function() {
            return network.syncPost(address, { "admin_id": $admin_id })
        }, appShell)
        if (Shell.showsLoginPage(reply))
            pageLoader.source = "LoginPage.qml"
    }

    Timer {
        interval: 100
        running: true
        repeat: false
        onTriggered: root.requestLayout()
    }
}
