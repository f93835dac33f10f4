import QtQuick 2.15
import QtQuick.Controls 2.15
import "../records.js" as Records

// Pager of 20 rows a page: total, page buttons and a go-to field.
Rectangle {
    id: pager

    property int currentPage: 1
    property int itemCount: 0
    readonly property int pageSize: Records.pageSize
    readonly property int pageCount: Records.pageCount(itemCount)
    readonly property var buttons: Records.pagerButtons(pageCount, currentPage)
    property alias goToField: goToField

    signal requestPage(int page, int pageSize)

    height: 40
    width: row.implicitWidth
    radius: 4
    border.color: "#cccccc"

    function goTo(page) {
        if (!Records.mayGoTo(page, pageCount, currentPage))
            return
        currentPage = Number(page)
        requestPage(currentPage, pageSize)
    }

    function buttonPressed(text) {
        if (text === "<")
            goTo(currentPage - 1)
        else if (text === ">")
            goTo(currentPage + 1)
        else if (text !== "...")
            goTo(Number(text))
    }

    Row {
        id: row
        spacing: 25
        padding: 10
        anchors.verticalCenter: parent.verticalCenter

        Text {
            height: 30
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            font.family: "Microsoft YaHei"
            color: "#666666"
            text: qsTr("total") + trans.transString + " " + pager.itemCount + " " + qsTr("item") + trans.transString
        }

        Row {
            spacing: 5
            Repeater {
                model: pager.buttons
                PageButton {
                    text: modelData
                    current: modelData === String(pager.currentPage)
                    enabled: modelData === "<" ? pager.currentPage > 1
                                               : (modelData === ">" ? pager.currentPage < pager.pageCount : true)
                    onClicked: pager.buttonPressed(modelData)
                }
            }
        }

        Row {
            spacing: 5
            Text {
                height: 30
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: "#666666"
                text: qsTr("to") + trans.transString
            }
            TextField {
                id: goToField
                width: 60
                height: 30
                text: "1"
                selectByMouse: true
                selectionColor: "#597EF7"
                selectedTextColor: "white"
                validator: IntValidator { bottom: 0; top: 999999 }
                background: Rectangle { border.color: "#DCDFE6"; radius: 2 }
                onAccepted: {
                    if (text !== "")
                        pager.requestPage(Number(text), pager.pageSize)
                }
            }
            Text {
                height: 30
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: "#666666"
                text: qsTr("page") + trans.transString
            }
        }
    }
}
