import QtQuick 2.15

// A text on a flat background that reacts to clicks (navigation entries, links).
Rectangle {
    id: button

    property alias text: label.text
    property color backgroundColor: "transparent"
    property color textColor: "black"
    property alias font: label.font
    signal clicked()

    color: backgroundColor

    Text {
        id: label
        anchors.centerIn: parent
        color: button.textColor
        font.pixelSize: 16
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
