import QtQuick 2.15

// One choice of an exclusive row: a tick picture and a white name.
Item {
    id: button

    property alias text: label.text
    property bool checked: false
    signal clicked()

    width: 20 + label.implicitWidth
    height: 20

    Image {
        id: tick
        x: 5
        width: 15
        height: 15
        anchors.verticalCenter: parent.verticalCenter
        source: button.checked ? "/zximages/icon_choose.png" : "/zximages/icon_choose_not.png"
    }

    Text {
        id: label
        anchors.left: tick.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        font.pixelSize: 16
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
