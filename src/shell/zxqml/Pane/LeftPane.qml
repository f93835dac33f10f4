import QtQuick 2.15
import "../../zxQuick"
import "../shell.js" as Shell

// Navigation pane: four entries, the current one highlighted.
Rectangle {
    id: leftPane

    property int currentIndex: 0
    readonly property var labels: [
        qsTr("Data Center") + trans.transString,
        qsTr("Saved Versions") + trans.transString,
        qsTr("Crop Records") + trans.transString,
        qsTr("Personal Information") + trans.transString
    ]
    signal entryChosen(string page)

    function choose(index) {
        currentIndex = index
        entryChosen(Shell.leftPaneEntries[index].page)
    }

    width: 220
    color: page_siderbar_color

    Rectangle {
        y: 8
        width: parent.width
        height: 1
        color: "#f5f5f5"
    }

    Column {
        y: 9
        width: parent.width
        spacing: 4

        Repeater {
            id: entries
            model: Shell.leftPaneEntries.length

            ZxTextButton {
                width: leftPane.width
                height: 50
                opacity: 0.8
                text: leftPane.labels[index]
                backgroundColor: index === leftPane.currentIndex ? page_btn_color : "transparent"
                onClicked: leftPane.choose(index)
            }
        }
    }
}
