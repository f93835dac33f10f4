import QtQuick 2.15

// Page background: a colour with an optional picture stretched over it.
Rectangle {
    property alias source: picture.source
    property alias pictureOpacity: picture.opacity

    Image {
        id: picture
        anchors.fill: parent
        fillMode: Image.Stretch
    }
}
