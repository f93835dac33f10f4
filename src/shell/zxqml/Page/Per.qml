import QtQuick 2.15
import "../shell.js" as Shell

// Personal information: account name and mobile number, and the password window.
Item {
    id: perPage

    property alias accountLine: accountLine
    property alias mobileLine: mobileLine
    property alias changeButton: changeButton
    property alias passwordWindow: passwordWindow

    Rectangle {
        id: header
        y: 10
        width: parent.width
        height: 80
        color: "#f3f3f3"

        Rectangle {
            x: 10
            y: 20
            width: 5
            height: 40
            color: page_btn_color
        }
        Text {
            x: 25
            y: 25
            text: qsTr("Personal Information") + trans.transString
            font.pointSize: 10
            font.family: "微软雅黑"
        }
    }

    Rectangle {
        id: card
        y: 130
        width: parent.width
        height: (parent.height - 130) * 0.78
        border.width: 1
        border.color: "#d9d9d9"
        radius: 10
        clip: true

        Rectangle {
            width: parent.width
            height: 40
            color: "#cacaca"
            radius: 10
            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Account Information") + trans.transString
                font.pointSize: 10
            }
        }

        Text {
            id: accountLine
            property string value: ""
            x: 30
            y: 50
            text: qsTr("Account") + trans.transString + (value === "" ? "" : ": " + value)
        }
        Text {
            id: mobileLine
            property string value: ""
            x: 30
            y: 80
            text: qsTr("Mobile") + trans.transString + (value === "" ? "" : ": " + value)
        }

        Rectangle {
            id: changeButton
            x: 30
            y: 150
            width: 200
            height: 30
            color: page_btn_color
            Text {
                anchors.centerIn: parent
                color: "white"
                font.bold: true
                text: qsTr("Change Password") + trans.transString
            }
            MouseArea {
                anchors.fill: parent
                onClicked: passwordWindow.show()
            }
        }
    }

    ChangePass {
        id: passwordWindow
    }

    Component.onCompleted: {
        var reply = network.syncPost($api + "user/index", {}, { "token": secrets.value("token") })
        if (!Shell.succeeded(reply) || !reply.data || !reply.data.userinfo)
            return
        var user = reply.data.userinfo
        accountLine.value = user.username === undefined || user.username === null ? "" : String(user.username)
        mobileLine.value = user.mobile === undefined || user.mobile === null ? "" : String(user.mobile)
    }
}
