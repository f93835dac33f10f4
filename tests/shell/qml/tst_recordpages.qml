import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0

// Saved designs and cut records against the stand-in.
Item {
    id: root
    width: 1200
    height: 800

    property string page_btn_color: "#597EF7"
    property string delete_bn_color: "#597EF7"
    property string share_btn_color: "#597EF7"
    property string cancelshare_btn_color: "#597EF7"

    NetworkManager {
        id: network
    }

    TestCase {
        id: testCase
        name: "RecordPages"
        when: windowShown

        property var page: null

        function init() {
            standIn.resetFaults()
            testHelper.setSecret("token", standIn.login("18800000001", "cut-film-1"))
            standIn.clearRequestLog()
            mw.clear()
            view.clear()
            databtn.clear()
            databtn1.clear()
            appShell.clear()
        }

        function openPage(file) {
            var component = Qt.createComponent("qrc:/zxqml/Page/" + file)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            return page
        }

        function requests(path) {
            return standIn.requestLog().filter(function(entry) { return entry.path === path })
        }

        function rowIndexOf(name) {
            for (var i = 0; i < page.rows.length; ++i)
                if (page.rows[i].name === name)
                    return i
            return -1
        }

        function select(name) {
            var index = rowIndexOf(name)
            verify(index >= 0, name)
            page.table.rowClicked(index)
            return index
        }

        function test_savedDesignsListed() {
            openPage("Save.qml")
            var lists = requests("/api/template/myTemplateNew")
            compare(lists.length, 1)
            compare(String(lists[0].params.page), "1")
            compare(String(lists[0].params.limit), "20")
            compare(lists[0].params.keywords, "")
            verify(page.rows.length >= 2)
            verify(rowIndexOf("Harbour van side") < 0) // another user's record
            compare(page.rows[rowIndexOf("Audi A4 bonnet")].status, "Yes")
            compare(page.pager.itemCount, page.rows.length)
        }

        function test_searchNeedsKeywords() {
            openPage("Save.qml")
            page.search()
            compare(page.infoBox.text, "Keywords cannot be empty!")
            compare(requests("/api/template/myTemplateNew").length, 1)
            page.infoBox.close()
            page.pager.currentPage = 3
            page.searchField.text = "Audi"
            page.search()
            var lists = requests("/api/template/myTemplateNew")
            compare(lists[1].params.keywords, "Audi")
            compare(String(lists[1].params.page), "1")
            compare(page.pager.currentPage, 1)
        }

        function test_shareAndCancelShare() {
            openPage("Save.qml")
            page.cancelShareSelected()
            compare(page.infoBox.text, "No, please check the option you want to operate!")
            page.infoBox.close()

            var index = select("Corolla full wrap")
            page.cancelShareSelected()
            compare(page.infoBox.text, "Please select a shared data!")
            page.infoBox.close()
            compare(requests("/api/template/share").length, 0)

            page.shareSelected()
            compare(page.infoBox.text, "Shared")
            page.infoBox.close()
            compare(page.rows[index].status, "Yes")
            verify(/^\d{4}$/.test(page.rows[index].password))

            page.cancelShareSelected()
            compare(page.infoBox.text, "Share has been canceled.")
            page.infoBox.close()
            compare(page.rows[index].password, "")
            compare(page.rows[index].status, "No")
            var shares = requests("/api/template/share")
            compare(shares.length, 2)
            compare(shares[1].params.type, "unshare")
        }

        function test_openByType_data() {
            return [
                { tag: "type 2", name: "Corolla full wrap", call: "sendnew1filedata:" },
                { tag: "type 1", name: "Audi A4 bonnet", call: "sendnewfiledata:" },
                { tag: "type 0", name: "Old door panel", call: "sendfiledata:" }
            ]
        }
        function test_openByType(data) {
            openPage("Save.qml")
            var index = rowIndexOf(data.name)
            page.table.rowDoubleClicked(index)
            var verify = requests("/api/user/verify")
            compare(verify.length, 1)
            compare(mw.calls.length, 1)
            var url = page.rows[index].url.substring(8)
            compare(mw.calls[0], data.call + url + "|" + data.name)
            compare(appShell.calls.join(), "showEditor")
        }

        function test_refusedVerifyOpensNothing() {
            openPage("Save.qml")
            standIn.setFault("/api/user/verify", "reply", { code: 0, msg: "no" })
            page.table.rowDoubleClicked(0)
            compare(mw.calls.length, 0)
            compare(appShell.calls.length, 0)
        }

        function test_pagerRequestsPages() {
            openPage("Save.qml")
            page.pager.requestPage(0, 20)
            var lists = requests("/api/template/myTemplateNew")
            compare(String(lists[lists.length - 1].params.page), "0")
            compare(page.pager.currentPage, 0)
        }

        // The stand-in answers without deleting, so that the other tests keep their records.
        function test_deleteReloadsTheCurrentPage() {
            standIn.setFault("/api/template/del", "reply", { code: 1, msg: "ok" })
            openPage("Save.qml")
            var before = page.rows.length
            select("Old door panel")
            page.askDelete()
            verify(page.deleteQuestion.opened || page.deleteQuestion.visible)
            page.deleteQuestion.accept()
            var deletes = requests("/api/template/del")
            compare(deletes.length, 1)
            compare(String(deletes[0].params.id), "503")
            compare(requests("/api/template/myTemplateNew").length, 2)
            compare(page.rows.length, before)
            compare(page.selectedId, 503) // the selection survives the reload
        }

        function test_cutRecords() {
            openPage("Cut.qml")
            compare(requests("/api/template/cutlogNew").length, 1)
            verify(page.rows.length >= 2)
            for (var i = 0; i < page.rows.length; ++i)
                verify(page.rows[i].name.length > 0)
            compare(Object.keys(page.rows[0]).join(), "id,url,type,createTime,machine,area,nowpng,name")
        }
    
        // What each cell of a shown row displays: its text, or its picture's address.
        function shownCells(index) {
            page.table.list.positionViewAtIndex(index, ListView.Beginning)
            var rowItem = page.table.list.itemAtIndex(index)
            verify(rowItem, "row " + index)
            var row = rowItem.children[0]
            var shown = []
            for (var i = 0; i < row.children.length; ++i) {
                var cell = row.children[i]
                if (cell.children.length !== 2)
                    continue // the repeater itself
                var picture = cell.children[0]
                var label = cell.children[1]
                shown.push(picture.visible ? String(picture.source) : label.text)
            }
            return shown
        }

        function test_cellsShowTheirColumns_data() {
            return [
                { tag: "saved designs", file: "Save.qml", name: "Audi A4 bonnet",
                  fields: ["name", "image", "share_code", "password", "status", "createTime"] },
                { tag: "cut records", file: "Cut.qml", name: "",
                  fields: ["name", "nowpng", "area", "machine", "createTime"] }
            ]
        }
        function test_cellsShowTheirColumns(data) {
            openPage(data.file)
            compare(page.table.columns.length, data.fields.length)
            var index = data.name === "" ? 0 : rowIndexOf(data.name)
            verify(index >= 0)
            var row = page.rows[index]
            var expected = data.fields.map(function(field) { return String(row[field]) })
            compare(shownCells(index), expected)
            // Name under "Name", a picture under "Thumbnail", a time under "Creation time".
            verify(/^https?:/.test(shownCells(index)[1]))
            verify(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(shownCells(index)[data.fields.length - 1]))
        }
    }
}
