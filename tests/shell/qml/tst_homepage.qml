import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0

// The template library against the stand-in. The outer item plays the root page.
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

    NetworkManager {
        id: network
    }

    TestCase {
        id: testCase
        name: "HomePage"
        when: windowShown

        property var page: null

        function init() {
            standIn.resetFaults()
            standIn.clearRequestLog()
            testHelper.resetSettings()
            mw.clear()
            view.clear()
            databtn.clear()
            databtn1.clear()
            appShell.clear()
            root.accesstoken = standIn.login("18800000001", "cut-film-1")
            root.routingurl = ""
            root.data_lang = "zh"
        }

        function openPage() {
            var component = Qt.createComponent("qrc:/zxqml/Page/Home.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            return page
        }

        function requests(path) {
            return standIn.requestLog().filter(function(entry) { return entry.path === path })
        }

        function pickValue(level, value) {
            var items = page.pickers[level - 1].items
            var index = page.indexOfValue(items, value)
            verify(index >= 0, value)
            page.pick(level, index)
        }

        function test_startsWithLinesAndCategories() {
            openPage()
            compare(page.lines.length, 2)
            compare(page.lineBox.currentIndex, 0) // stand-in's default line
            verify(root.routingurl.indexOf("/storage/") > 0)
            var categories = requests("/api/template_new/category")
            compare(categories.length, 1)
            compare(categories[0].params.cate, "type")
            compare(categories[0].params.keywords, "")
            compare(categories[0].headers.token, root.accesstoken)
            compare(page.pickers[0].items.length, 2)
            verify(page.dataLanguageRow.visible)
        }

        // As wide as beside the navigation pane of a 1350-pixel window, every
        // column title stays inside its column.
        function test_headerFitsItsTable() {
            var component = Qt.createComponent("qrc:/zxqml/Page/Home.qml")
            page = createTemporaryObject(component, root, { width: 1120, height: root.height })
            verify(page)
            compare(page.headerCells.count, 4)
            for (var i = 0; i < page.headerCells.count; ++i) {
                var cell = page.headerCells.itemAt(i)
                verify(!cell.truncated, cell.text)
                verify(cell.contentWidth <= cell.width, cell.text + ": " + cell.contentWidth + " > " + cell.width)
                verify(cell.contentHeight <= cell.height, cell.text + ": " + cell.contentHeight + " > " + cell.height)
            }
        }

        function test_fullPathLooksUpSixLevels() {
            openPage()
            pickValue(1, "Car")
            compare(page.pickers[1].letters, ["A", "B", "T"])
            pickValue(2, "A-Audi")
            compare(page.pickers[1].shownText, "Audi")
            pickValue(3, "A4")
            pickValue(4, "Sedan")
            pickValue(5, "2020")
            pickValue(6, "S line")
            var lookups = requests("/api/template_new/index")
            compare(lookups.length, 1)
            compare(lookups[0].params.keywords, "Car-A-Audi-A4-Sedan-2020-S line")
            compare(page.result.name, "奥迪 A4 轿车 2020 S line")
            verify(page.result.design.indexOf(root.routingurl + "tpl/AUD-A4-20S.pdb?timestamp=") === 0)
        }

        function test_emptyLevelEndsThePath_data() {
            return [
                { tag: "empty brands: key P1", path: ["Motorbike"], key: "Motorbike" },
                { tag: "ends at level 4: final dash", path: ["Car", "B-BMW", "X5", "G05"], key: "Car-B-BMW-X5-G05-" },
                { tag: "ends at level 3", path: ["Car", "T-Toyota", "Corolla"], key: "Car-T-Toyota-Corolla" }
            ]
        }
        function test_emptyLevelEndsThePath(data) {
            openPage()
            for (var i = 0; i < data.path.length; ++i)
                pickValue(i + 1, data.path[i])
            var lookups = requests("/api/template_new/index")
            compare(lookups.length, 1)
            compare(lookups[0].params.keywords, data.key)
            verify(page.result !== null)
        }

        // The lookup asks in the language the names were picked in.
        function test_lookUpAsksInTheDataLanguage() {
            root.data_lang = "en"
            openPage()
            pickValue(1, "Car")
            pickValue(2, "T-Toyota")
            pickValue(3, "Corolla")
            compare(page.result.name, "Toyota Corolla")
            compare(requests("/api/template_new/index")[0].params.lang, "en")
            compare(requests("/api/template_new/category")[0].params.lang, "en")
        }

        function test_defaultLineFromRouting() {
            testHelper.setSetting("lineIndex", "0")
            standIn.setFault("/api/template_new/getNewLinesN", "reply", {
                code: 1, msg: "ok",
                data: { routing: 2, lines: [{ linename: "a", lineurl: "https://a/" },
                                            { linename: "b", lineurl: "https://b/" },
                                            { linename: "c", lineurl: "https://c/" }] }
            })
            openPage()
            compare(page.lineBox.currentIndex, 2)
            compare(root.routingurl, "https://c/")
        }

        function test_newLineKeepsTheResultUntilTheNextLookup() {
            openPage()
            pickValue(1, "Motorbike")
            var before = page.result
            verify(before !== null)
            page.chooseLine(1)
            compare(page.result, before)
            verify(testHelper.settingsText().indexOf("lineIndex=1") >= 0)
            compare(page.pickers[0].shownText, "")
            compare(requests("/api/template_new/category").length, 3) // start, brand, restart
            page.chooseDataLanguage("en")
            compare(page.result, before)
            compare(root.data_lang, "en")
            verify(testHelper.settingsText().indexOf("data_lang=en") >= 0)
        }

        function test_clickOpensThePickerList() {
            openPage()
            var picker = page.pickers[0]
            mouseClick(picker, 20, 25)
            verify(picker.open)
            page.pick(1, page.indexOfValue(picker.items, "Car"))
            mouseClick(page.pickers[1], 20, 25)
            verify(page.pickers[1].open)
            verify(!picker.open)
        }

        function test_refusedRequestsChangeNothing() {
            openPage()
            pickValue(1, "Car")
            standIn.setFault("/api/template_new/category", "500", {})
            var brands = page.pickers[1].items.length
            page.pick(2, 0)
            compare(page.pickers[1].items.length, brands)
        }

        function test_doubleClickOpensTheDesign() {
            openPage()
            pickValue(1, "Motorbike")
            mouseDoubleClickSequence(page.resultRowArea)
            compare(mw.calls.length, 1)
            compare(mw.calls[0], "sendnew1filedata:" + page.result.design + "|" + page.result.name)
            compare(appShell.calls.join(), "showEditor")
        }
    }
}
