import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0

// Title bar and left pane of the data center. The outer item plays the root
// page: its properties are what every page reads by name.
Item {
    id: top
    width: 1350
    height: 750

    property string accesstoken: ""
    property string routingurl: ""
    property string globalcolor: "#FFF"
    property string login_btn_color: "#597EF7"
    property string page_btn_color: "#597EF7"
    property string page_menu_color: "#597EF7"
    property string page_siderbar_color: "#FFF"
    property string delete_bn_color: "#597EF7"
    property string share_btn_color: "#597EF7"
    property string cancelshare_btn_color: "#597EF7"
    property string homeicon: "qrc:/images/nowselect.png"
    property string language: "1"
    property string data_language: "1"
    property var language_arr: []
    property var data_language_arr: []
    property var data_lang
    property int video_show: 0

    NetworkManager {
        id: network
    }

TestCase {
    name: "MainPage"
    when: windowShown

    function init() {
        mw.clear()
        view.clear()
        databtn.clear()
        databtn1.clear()
        appShell.clear()
        video_show = 0
    }

    function makePage() {
        var component = Qt.createComponent("qrc:/zxqml/MainPage.qml")
        compare(component.status, Component.Ready, component.errorString())
        var page = createTemporaryObject(component, top, { width: 1350, height: 750 })
        verify(page)
        return page
    }

    function pageShown(page) {
        return String(page.content.source).replace("qrc:", "")
    }

    function test_startsOnTheTemplateLibrary() {
        var page = makePage()
        compare(pageShown(page), "/zxqml/Page/Home.qml")
        compare(page.leftPane.currentIndex, 0)
        compare(page.titlePane.height, 60)
        compare(page.leftPane.width, 220)
    }

    function test_leftPaneEntries_data() {
        return [
            { tag: "Saved Versions", index: 1, page: "/zxqml/Page/Save.qml" },
            { tag: "Crop Records", index: 2, page: "/zxqml/Page/Cut.qml" },
            { tag: "Personal Information", index: 3, page: "/zxqml/Page/Per.qml" },
            { tag: "Data Center", index: 0, page: "/zxqml/Page/Home.qml" }
        ]
    }
    function test_leftPaneEntries(data) {
        var page = makePage()
        page.leftPane.choose(data.index)
        compare(page.leftPane.currentIndex, data.index)
        compare(pageShown(page), data.page)
    }

    function test_titleDataCenterKeepsTheHighlight() {
        var page = makePage()
        page.leftPane.choose(2)
        page.leftPane.visible = false
        verify(Qt.colorEqual(page.titlePane.dataCenterButton.color, "#dddddd"))
        mouseClick(page.titlePane.dataCenterButton)
        verify(page.leftPane.visible)
        compare(pageShown(page), "/zxqml/Page/Home.qml")
        compare(page.leftPane.currentIndex, 2)
        verify(Qt.colorEqual(page.titlePane.dataCenterButton.backgroundColor, page_btn_color))
    }

    function test_designCenterUncoversTheEditor() {
        var page = makePage()
        mouseClick(page.titlePane.designCenterButton)
        // One road to the editor, so the tutorial right is applied there too.
        compare(appShell.calls.join(), "showEditor")
        compare(mw.calls.length, 0)
    }

    function test_tutorialOnlyWhenOffered() {
        var page = makePage()
        verify(!page.titlePane.tutorialButton.visible)
        video_show = 1
        verify(page.titlePane.tutorialButton.visible)
        mouseClick(page.titlePane.tutorialButton)
        compare(mw.calls.join(), "openVideo")
    }
}
}
