import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.settings 1.0
import "../../zxQuick"
import "../shell.js" as Shell
import "../templates.js" as Templates

// Template library: six cascading pickers, the matching template, and the
// route line and data language it is fetched with.
Rectangle {
    id: homePage

    property var lines: []
    // Picked values P1..P6 (only the first ones are set).
    property var picked: []
    property var result: null
    // The levels' pickers, in order (filled when they are complete).
    property var pickers: []

    property alias lineBox: lineBox
    property alias resultRowArea: resultRowArea
    property alias dataLanguageRow: dataLanguageRow
    property alias headerCells: headerCells

    color: globalcolor

    Settings {
        id: settings
    }

    function stored(key) {
        var value = settings.value(key, "")
        return value === undefined || value === null ? "" : String(value)
    }

    function store(key, value) {
        settings.setValue(key, value)
        settings.sync()
    }

    function request(path, body) {
        return network.syncPost($api + path, body, { "token": accesstoken })
    }

    MouseArea {
        anchors.fill: parent
        onClicked: homePage.closeLists([1, 2, 3, 4, 5, 6])
    }

    // --- Top bar -------------------------------------------------------------
    Rectangle {
        id: topBar
        y: 10
        width: parent.width
        height: 70
        color: "#F2F2F2"

        Rectangle {
            x: 10
            y: 20
            width: 5
            height: 40
            color: page_btn_color
        }
        Text {
            id: title
            x: 25
            y: 25
            text: qsTr("Data Center") + trans.transString
            font.pixelSize: 20
            font.family: "Microsoft YaHei"
        }
        ComboBox {
            id: lineBox
            x: title.x + title.width + 10
            y: 20
            width: 200
            height: 34
            font.pointSize: 12
            font.family: "Microsoft YaHei"
            model: homePage.lines.map(function(line) { return line.linename })
            onActivated: homePage.chooseLine(index)
        }

        Row {
            id: dataLanguageRow
            anchors.right: parent.right
            width: 350
            height: 70
            spacing: 20
            visible: data_language_arr.length > 1

            Repeater {
                model: dataLanguageRow.visible ? data_language_arr : []
                Item {
                    readonly property var button: Templates.dataLanguageButtons[Number(modelData)]
                    width: 100
                    height: 70
                    visible: button !== undefined
                    Rectangle {
                        id: indicator
                        width: 18
                        height: 18
                        radius: 9
                        anchors.verticalCenter: parent.verticalCenter
                        border.color: page_btn_color
                        color: "white"
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            radius: 5
                            color: page_btn_color
                            visible: button !== undefined && data_lang === button.code
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: homePage.chooseDataLanguage(button.code)
                        }
                    }
                    Text {
                        anchors.left: indicator.right
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: button !== undefined ? button.caption : ""
                    }
                }
            }
        }
    }

    // --- Pickers ------------------------------------------------------------
    component Picker: Item {
        id: picker

        property int level: 1
        property var items: []
        property var shownItems: items
        property int currentIndex: -1
        property string shownText: ""
        property bool open: false
        property var letters: []
        property string currentLetter: ""
        readonly property bool isBrand: level === 2

        z: open ? 10 : 0

        Rectangle {
            id: box
            width: parent.width
            height: 50
            color: "#F2F2F2"
            Text {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                font.pointSize: 11
                text: picker.shownText === "" ? qsTr("Select option...") + trans.transString
                                              : picker.shownText
            }
            Image {
                x: parent.width - 17 - 24
                y: 13
                width: 24
                height: 24
                source: homeicon
            }
            MouseArea {
                anchors.fill: parent
                onClicked: homePage.togglePicker(picker.level)
            }
        }

        Rectangle {
            id: list
            y: 50
            width: parent.width
            height: 350
            color: "#DADADA"
            visible: picker.open

            ListView {
                id: letterColumn
                visible: picker.isBrand
                width: picker.isBrand ? 50 : 0
                height: parent.height
                clip: true
                model: picker.letters
                delegate: Rectangle {
                    width: 50
                    height: 45
                    color: modelData === picker.currentLetter ? page_btn_color : page_siderbar_color
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        color: modelData === picker.currentLetter ? "white" : "black"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            picker.currentLetter = modelData
                            picker.shownItems = homePage.brandsWithLetter(picker.items, modelData)
                        }
                    }
                }
            }

            ListView {
                id: rows
                x: picker.isBrand ? 60 : 0
                width: picker.isBrand ? parent.width - 60 : parent.width
                height: parent.height
                clip: true
                model: picker.shownItems
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                }
                delegate: Rectangle {
                    readonly property bool current: picker.currentIndex >= 0
                                                   && picker.items[picker.currentIndex].val === modelData.val
                    width: rows.width
                    height: 45
                    color: current ? page_btn_color : "transparent"
                    Text {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        font.pointSize: 11
                        color: parent.current ? "white" : "black"
                        text: picker.isBrand ? homePage.brandShown(modelData.val) : modelData.val
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: homePage.pick(picker.level, homePage.indexOfValue(picker.items, modelData.val))
                    }
                }
            }
        }
    }

    Item {
        id: grid
        x: 30
        y: 90
        width: parent.width - 50
        height: 200
        z: 5

        readonly property real cellWidth: (width - 20) / 3
        readonly property var labels: [
            qsTr("Select Category") + trans.transString, qsTr("Select Brand") + trans.transString,
            qsTr("Select Model") + trans.transString, qsTr("Select Variant") + trans.transString,
            qsTr("Select Year") + trans.transString, qsTr("Select Submodel") + trans.transString
        ]

        Repeater {
            model: 6
            Text {
                x: (index % 3) * (grid.cellWidth + 10)
                y: index < 3 ? 0 : 100
                width: grid.cellWidth
                height: 50
                verticalAlignment: Text.AlignVCenter
                font.pointSize: 11
                color: "black"
                text: grid.labels[index]
            }
        }

        Picker { id: picker1; level: 1; x: 0; y: 50; width: grid.cellWidth; height: 50 }
        Picker { id: picker2; level: 2; x: grid.cellWidth + 10; y: 50; width: grid.cellWidth; height: 50 }
        Picker { id: picker3; level: 3; x: 2 * (grid.cellWidth + 10); y: 50; width: grid.cellWidth; height: 50 }
        Picker { id: picker4; level: 4; x: 0; y: 150; width: grid.cellWidth; height: 50 }
        Picker { id: picker5; level: 5; x: grid.cellWidth + 10; y: 150; width: grid.cellWidth; height: 50 }
        Picker { id: picker6; level: 6; x: 2 * (grid.cellWidth + 10); y: 150; width: grid.cellWidth; height: 50 }
    }

    // --- Result -------------------------------------------------------------
    Item {
        id: resultTable
        x: 30
        y: 330
        width: parent.width - 50
        height: 270

        Rectangle {
            id: header
            width: parent.width
            height: 40
            color: "#9D9D9D"
            Row {
                anchors.fill: parent
                Repeater {
                    id: headerCells
                    model: [
                        { text: qsTr("Thumbnail"), share: 0.3 }, { text: qsTr("Name"), share: 0.4 },
                        { text: qsTr("Area"), share: 0.2 }, { text: qsTr("Remarks Information"), share: 0.1 }
                    ]
                    ZxHeaderCell {
                        width: header.width * modelData.share
                        height: header.height
                        text: modelData.text + trans.transString
                    }
                }
            }
        }

        Rectangle {
            y: header.height
            width: parent.width
            height: parent.height - header.height
            color: "#F2F2F2"

            Row {
                visible: homePage.result !== null
                anchors.fill: parent
                Item {
                    width: parent.width * 0.3
                    height: parent.height
                    Image {
                        anchors.centerIn: parent
                        width: 230
                        height: 230
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        source: homePage.result !== null ? homePage.result.thumbnail : ""
                    }
                }
                Text {
                    width: parent.width * 0.4
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    font.pointSize: 10
                    color: "#787878"
                    text: homePage.result !== null ? homePage.result.name : ""
                }
                Text {
                    width: parent.width * 0.2
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: homePage.result !== null ? homePage.result.area : ""
                }
                Text {
                    width: parent.width * 0.1
                    height: parent.height
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    text: homePage.result !== null ? homePage.result.remark : ""
                }
            }

            MouseArea {
                id: resultRowArea
                anchors.fill: parent
                enabled: homePage.result !== null
                onDoubleClicked: homePage.openResult()
            }
        }
    }

    // --- Behaviour ----------------------------------------------------------
    // The picker component cannot see this file's script imports.
    function brandShown(value) {
        return Templates.brandShown(value)
    }

    function brandsWithLetter(items, letter) {
        return Templates.brandsWithLetter(items, letter)
    }

    function indexOfValue(items, value) {
        for (var i = 0; i < items.length; ++i)
            if (items[i].val === value)
                return i
        return -1
    }

    function pickerAt(level) {
        return pickers[level - 1]
    }

    function closeLists(levels) {
        for (var i = 0; i < levels.length; ++i)
            pickerAt(levels[i]).open = false
    }

    function togglePicker(level) {
        var picker = pickerAt(level)
        if (picker.items.length === 0)
            return
        closeLists(Templates.listsClosedBy(level))
        picker.open = !picker.open
    }

    function resetPicker(picker) {
        picker.open = false
        picker.currentIndex = -1
        picker.shownText = ""
        picker.items = []
        picker.shownItems = []
        picker.letters = []
        picker.currentLetter = ""
    }

    function restartPicking() {
        for (var level = 1; level <= 6; ++level) {
            pickerAt(level).shownText = ""
            pickerAt(level).open = false
        }
        for (level = 2; level <= 6; ++level)
            resetPicker(pickerAt(level))
        picker1.currentIndex = -1
        picked = []
        var reply = request("template_new/category",
                            { "cate": Templates.levelCategories[0], "keywords": "", "lang": data_lang })
        if (Shell.succeeded(reply) && Array.isArray(reply.data) && reply.data.length > 0) {
            picker1.items = reply.data
            picker1.shownItems = reply.data
        }
    }

    function pick(level, index) {
        var picker = pickerAt(level)
        if (index < 0 || index >= picker.items.length)
            return
        var value = String(picker.items[index].val)
        picker.currentIndex = index
        picker.shownText = level === 2 ? Templates.brandShown(value) : value
        closeLists([1, 2, 3, 4, 5, 6])
        var path = picked.slice(0, level - 1)
        path.push(value)
        picked = path
        if (level === 6) {
            lookUp(Templates.lookupKey(path))
            return
        }
        var reply = request("template_new/category", {
                                "cate": Templates.levelCategories[level],
                                "keywords": Templates.keywords(path),
                                "lang": data_lang
                            })
        if (Templates.opensNextLevel(reply)) {
            for (var next = level + 1; next <= 6; ++next)
                resetPicker(pickerAt(next))
            var nextPicker = pickerAt(level + 1)
            nextPicker.items = reply.data
            nextPicker.shownItems = reply.data
            if (level + 1 === 2)
                nextPicker.letters = Templates.brandLetters(reply.data)
            if (level <= 4)
                result = null
        } else {
            lookUp(Templates.lookupKey(path))
        }
    }

    function lookUp(key) {
        var reply = request("template_new/index", { "keywords": key, "lang": data_lang })
        if (!Shell.succeeded(reply))
            return
        var templates = reply.data && Array.isArray(reply.data.data) ? reply.data.data : []
        result = templates.length > 0
                ? Templates.resultRow(templates[0], routingurl, data_lang, Date.now()) : null
    }

    function openResult() {
        if (result === null)
            return
        mw.sendnew1filedata(result.design, result.name)
        appShell.showEditor()
    }

    function loadLines() {
        var reply = request("template_new/getNewLinesN", { "admin_id": $admin_id })
        if (!Shell.succeeded(reply) || !reply.data || !Array.isArray(reply.data.lines)
                || reply.data.lines.length === 0)
            return
        lines = reply.data.lines
        var index = Templates.startLineIndex(stored("lineIndex"), reply.data.routing, lines.length)
        if (index >= 0) {
            routingurl = String(lines[index].lineurl)
            lineBox.currentIndex = index
        }
    }

    function chooseLine(index) {
        if (index < 0 || index >= lines.length)
            return
        routingurl = String(lines[index].lineurl)
        store("lineIndex", index)
        restartPicking()
    }

    function chooseDataLanguage(code) {
        data_lang = code
        store("data_lang", code)
        restartPicking()
    }

    Component.onCompleted: {
        pickers = [picker1, picker2, picker3, picker4, picker5, picker6]
        loadLines()
        restartPicking()
    }
}
