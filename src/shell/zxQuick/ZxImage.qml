import QtQuick 2.15

// A picture loaded in the background, scaled to fit, with a light box while it loads.
Image {
    asynchronous: true
    fillMode: Image.PreserveAspectFit
    cache: true

    Rectangle {
        anchors.fill: parent
        color: "#f0f0f0"
        visible: parent.status !== Image.Ready
    }
}
