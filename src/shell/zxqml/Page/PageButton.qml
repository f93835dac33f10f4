import QtQuick 2.15

// One button of the pager: a number, an arrow or "..." as plain text.
Item {
    id: button

    property alias text: label.text
    property bool current: false
    signal clicked()

    width: 30
    height: 30
    opacity: enabled ? 1.0 : 0.3

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 14
        font.family: "Microsoft YaHei"
        color: button.current ? page_btn_color : "#666666"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
