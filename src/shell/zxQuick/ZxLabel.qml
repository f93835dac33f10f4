import QtQuick 2.15

Text {
    font.pixelSize: 16
    color: "#333333"
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
}
