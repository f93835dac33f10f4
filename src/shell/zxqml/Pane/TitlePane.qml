import QtQuick 2.15
import "../../zxQuick"

// Title bar of the data center: the title and the Data Center, Design center
// and Tutorial buttons.
Rectangle {
    id: titlePane

    property bool leftPaneShown: true
    signal dataCenterClicked()

    property alias dataCenterButton: dataCenterButton
    property alias designCenterButton: designCenterButton
    property alias tutorialButton: tutorialButton

    height: 60
    color: page_menu_color

    Text {
        id: title
        x: 50
        y: 10
        text: qsTr("Specialized Vehicle Data") + trans.transString
        color: "white"
        font.pixelSize: 28
        font.bold: true
        font.family: "微软雅黑"
    }

    Row {
        x: title.x + title.width + 20
        y: 12
        spacing: 10

        ZxButton {
            id: dataCenterButton
            width: 120
            height: 40
            text: qsTr("Data Center") + trans.transString
            backgroundColor: titlePane.leftPaneShown ? page_btn_color : "#dddddd"
            textColor: titlePane.leftPaneShown ? "white" : "black"
            onClicked: titlePane.dataCenterClicked()
        }

        ZxButton {
            id: designCenterButton
            width: 120
            height: 40
            text: qsTr("Design center") + trans.transString
            backgroundColor: "white"
            textColor: "black"
            onClicked: appShell.showEditor()
        }

        ZxButton {
            id: tutorialButton
            width: 120
            height: 40
            visible: video_show === 1
            text: qsTr("Tutorial") + trans.transString
            backgroundColor: "white"
            textColor: "black"
            onClicked: mw.openVideo()
        }
    }
}
