import QtQuick 2.15

// A column title of a table: centred, on two lines when one is too narrow and
// smaller still when two are, so that it never runs past its column.
Text {
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.WordWrap
    maximumLineCount: 2
    fontSizeMode: Text.Fit
    minimumPointSize: 6
    font.pointSize: 10
    color: "black"
}
