import QtQuick 2.15
import vur.iv.ezurava 1.0

// Plays the root page around the template library, for a test with the real editor.
Item {
    id: root
    width: 1350
    height: 700

    property string accesstoken: ""
    property string routingurl: ""
    property string globalcolor: "#FFF"
    property string page_btn_color: "#597EF7"
    property string page_siderbar_color: "#FFF"
    property string homeicon: "qrc:/images/nowselect.png"
    property var data_language_arr: ["1", "2"]
    property var data_lang: "zh"
    readonly property var page: loader.item

    NetworkManager {
        id: network
    }

    // The page starts asking the service as soon as it exists: only after login.
    Loader {
        id: loader
        anchors.fill: parent
        active: root.accesstoken !== ""
        source: "qrc:/zxqml/Page/Home.qml"
    }

    // Picks the values level by level; true when a template was found.
    function pickPath(values) {
        for (var level = 1; level <= values.length; ++level) {
            var index = page.indexOfValue(page.pickers[level - 1].items, values[level - 1])
            if (index < 0)
                return false
            page.pick(level, index)
        }
        return page.result !== null
    }
}
