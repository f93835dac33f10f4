import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import "../../zxQuick"
import "../ajax.js" as Ajax

// Frameless password window: old password, new password twice.
Window {
    id: passwordWindow

    property alias oldField: oldField
    property alias newField: newField
    property alias againField: againField
    property alias sureButton: sureButton
    property alias cancelButton: cancelButton
    property alias infoBox: infoBox
    // True once the server accepted the change: accepting the box ends the program.
    property bool changed: false
    // A change is on its way: Sure waits for its answer or its time limit.
    property bool waiting: false

    width: 500
    height: 350
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#d9d9d9"

    Rectangle {
        id: titleBar
        width: parent.width
        height: 50
        color: "#597EF7"

        Text {
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 15
            color: "white"
            text: qsTr("Change Password") + trans.transString
        }

        MouseArea {
            property point pressedAt
            anchors.fill: parent
            onPressed: pressedAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                passwordWindow.x += mouse.x - pressedAt.x
                passwordWindow.y += mouse.y - pressedAt.y
            }
        }

        Item {
            id: closeArea
            width: 45
            height: parent.height
            anchors.right: parent.right
            Image {
                anchors.centerIn: parent
                source: "/zximages/close_gray.png"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: passwordWindow.hide()
            }
        }
    }

    Item {
        id: content
        y: titleBar.height
        width: parent.width
        height: parent.height - titleBar.height - buttonBar.height

        Repeater {
            model: [
                { label: qsTr("Old password:"), y: 30 },
                { label: qsTr("New password:"), y: 100 },
                { label: qsTr("Enter again:"), y: 170 }
            ]
            Text {
                x: 50
                y: modelData.y + 10
                width: 100
                text: modelData.label + trans.transString
            }
        }

        ZxTextField {
            id: oldField
            x: 160
            y: 30
            width: 230
            height: 40
            echoMode: TextInput.Password
            placeholderText: qsTr("Please enter your old password!") + trans.transString
        }
        ZxTextField {
            id: newField
            x: 160
            y: 100
            width: 230
            height: 40
            echoMode: TextInput.Password
            placeholderText: qsTr("Please enter the new password!") + trans.transString
        }
        ZxTextField {
            id: againField
            x: 160
            y: 170
            width: 230
            height: 40
            echoMode: TextInput.Password
            placeholderText: qsTr("Please enter the new password!") + trans.transString
        }
    }

    Item {
        id: buttonBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 60

        ZxButton {
            id: sureButton
            x: 80
            width: 100
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            backgroundColor: "#e6f7ff"
            textColor: "black"
            text: qsTr("Sure") + trans.transString
            enabled: !passwordWindow.waiting
            onClicked: passwordWindow.confirm()
        }
        ZxButton {
            id: cancelButton
            x: 220
            width: 100
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            backgroundColor: "#d9d9d9"
            textColor: "black"
            text: qsTr("Cancel") + trans.transString
            onClicked: passwordWindow.cancel()
        }
    }

    Dialog {
        id: infoBox
        property alias text: infoText.text
        title: "Info"
        width: 360
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok
        Label {
            id: infoText
            width: parent ? parent.width : 300
            wrapMode: Text.Wrap
        }
        onAccepted: {
            if (passwordWindow.changed)
                Qt.quit()
        }
    }

    function showInfo(text) {
        infoBox.text = text
        infoBox.open()
    }

    function confirm() {
        if (oldField.text === "" || newField.text === "" || againField.text === "") {
            showInfo(qsTr("The input cannot be empty!") + trans.transString)
            return
        }
        if (newField.text !== againField.text) {
            showInfo(qsTr("Two input password is inconsistent!") + trans.transString)
            return
        }
        waiting = Ajax.post(network, "user/changepwd", {
                                "oldpassword": oldField.text,
                                "newpassword": newField.text,
                                "renewpassword": againField.text
                            }, secrets.value("token"),
                            function(text, reply) {
                                waiting = false
                                if (Number(reply.code) === 1) {
                                    changed = true
                                    showInfo("密码修改成功,请重新登录~")
                                } else {
                                    showInfo(reply.msg === undefined || reply.msg === null ? "" : String(reply.msg))
                                }
                            },
                            function(text, status) {
                                waiting = false
                                // An answer other than 200 says nothing more; no answer at all says why.
                                if (status === 0)
                                    showInfo(text)
                            })
    }

    function cancel() {
        oldField.text = ""
        newField.text = ""
        againField.text = ""
        hide()
    }
}
