import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../zxQuick"
import "../records.js" as Records

// Table of records: a header of column titles and rows of 170 whose cells show
// the row's fields named in fields, one per column; addresses are shown as pictures.
Item {
    id: table

    property var columns: []
    property var fields: []
    property real columnWidth: width / Math.max(1, columns.length)
    property var rows: []
    property int selectedIndex: -1
    property alias list: list
    property alias headerCells: headerCells

    signal rowClicked(int index)
    signal rowDoubleClicked(int index)

    Rectangle {
        id: header
        width: parent.width
        height: 40
        color: "#9d9d9d"
        Row {
            Repeater {
                id: headerCells
                model: table.columns
                ZxHeaderCell {
                    width: table.columnWidth
                    height: 40
                    font.family: "微软雅黑"
                    text: modelData
                }
            }
        }
    }

    ListView {
        id: list
        y: header.height
        width: parent.width
        height: parent.height - header.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: table.columnWidth * table.columns.length
        flickableDirection: Flickable.AutoFlickDirection
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}
        model: table.rows

        delegate: Rectangle {
            id: rowItem
            readonly property var values: Records.cells(modelData, table.fields)
            width: table.columnWidth * table.columns.length
            height: 170
            border.width: 1
            border.color: "black"
            color: index === table.selectedIndex ? "#EAF1FF" : "white"

            Row {
                Repeater {
                    model: rowItem.values
                    Item {
                        width: table.columnWidth
                        height: 170
                        Image {
                            anchors.centerIn: parent
                            width: 150
                            height: 150
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            visible: Records.isPicture(modelData)
                            source: visible ? modelData : ""
                        }
                        Text {
                            anchors.fill: parent
                            anchors.margins: 4
                            visible: !Records.isPicture(modelData)
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font.pointSize: 10
                            color: "black"
                            text: modelData
                        }
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    table.selectedIndex = index
                    table.rowClicked(index)
                }
                onDoubleClicked: table.rowDoubleClicked(index)
            }
        }
    }
}
