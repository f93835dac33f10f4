import QtQuick 2.15
import "Pane"
import "shell.js" as Shell

// The data center after login: title bar, left navigation pane and the
// content area holding one page at a time.
Rectangle {
    id: mainPage

    property alias titlePane: titlePane
    property alias leftPane: leftPane
    property alias content: content

    color: globalcolor

    Image {
        anchors.fill: parent
        source: "/zximages/flower.jpg"
        fillMode: Image.Stretch
        opacity: 0.1
    }

    TitlePane {
        id: titlePane
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        leftPaneShown: leftPane.visible
        onDataCenterClicked: {
            leftPane.visible = true
            content.showPage(Shell.homePage)
        }
    }

    LeftPane {
        id: leftPane
        anchors.top: titlePane.bottom
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        onEntryChosen: content.showPage(page)
    }

    Rectangle {
        width: 1
        color: "black"
        anchors.top: titlePane.bottom
        anchors.bottom: parent.bottom
        anchors.left: leftPane.right
        visible: leftPane.visible
    }

    RightPane {
        id: content
        anchors.top: titlePane.bottom
        anchors.left: leftPane.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Component.onCompleted: showPage(Shell.homePage)
    }
}
