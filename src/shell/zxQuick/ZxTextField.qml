import QtQuick 2.15
import QtQuick.Controls 2.15

// Single-line input with a light frame.
TextField {
    id: field

    property color frameColor: activeFocus ? "#597EF7" : "#d9d9d9"

    selectByMouse: true
    font.pixelSize: 16
    background: Rectangle {
        radius: 4
        border.width: 1
        border.color: field.frameColor
        color: "white"
    }
}
