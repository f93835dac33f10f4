import QtQuick 2.15

// Push button of the pages: a coloured box with a centred text.
Rectangle {
    id: button

    property alias text: label.text
    property color backgroundColor: "#597EF7"
    property color textColor: "white"
    property alias font: label.font
    signal clicked()

    color: mouse.pressed ? Qt.darker(backgroundColor, 1.1) : backgroundColor
    radius: 4
    opacity: enabled ? 1.0 : 0.5

    Text {
        id: label
        anchors.centerIn: parent
        color: button.textColor
        font.pixelSize: 16
        font.family: "Microsoft YaHei"
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
