import QtQuick 2.15
import QtTest 1.15
import "qrc:/zxqml/records.js" as Records

TestCase {
    name: "RecordRules"

    function test_pagerButtons_data() {
        return [
            { tag: "total 0", total: 0, page: 1, buttons: "" },
            { tag: "total 20", total: 20, page: 1, buttons: "1" },
            { tag: "total 21", total: 21, page: 1, buttons: "<,1,2,>" },
            { tag: "10 pages at 2", total: 200, page: 2, buttons: "<,1,2,3,4,...,10,>" },
            { tag: "10 pages at 5", total: 200, page: 5, buttons: "<,1,...,4,5,6,...,10,>" },
            { tag: "10 pages at 9", total: 200, page: 9, buttons: "<,1,...,7,8,9,10,>" },
            { tag: "4 pages at 3", total: 61, page: 3, buttons: "<,1,2,3,4,>" },
            { tag: "5 pages at 4", total: 100, page: 4, buttons: "<,1,2,3,4,5,>" }
        ]
    }
    function test_pagerButtons(data) {
        compare(Records.pagerButtons(Records.pageCount(data.total), data.page).join(), data.buttons)
    }

    function test_mayGoTo() {
        verify(Records.mayGoTo(2, 10, 1))
        verify(!Records.mayGoTo(1, 10, 1)) // already there
        verify(!Records.mayGoTo(0, 10, 1))
        verify(!Records.mayGoTo(11, 10, 1))
        verify(!Records.mayGoTo("", 10, 1))
    }

    function test_thumbnail_data() {
        return [
            { tag: "png", image: "https://img.example.com/uploads/a.png", shown: "https://img.example.com/uploads/a.png" },
            { tag: "jpg", image: "https://img.example.com/uploads/a.jpg", shown: "https://img.example.com/uploads/wutu.png" },
            { tag: "no .com", image: "https://127.0.0.1:8443/x.jpg", shown: "https://127.0.0.1:8443/x.jpg.com/uploads/wutu.png" }
        ]
    }
    function test_thumbnail(data) {
        compare(Records.thumbnail(data.image), data.shown)
    }

    function test_rowsShowTheirFields() {
        var record = { id: 7, content: "c", turl: "https://s/d.pdb", type: 2, createtime: 0,
                       status: "normal", password: null, share_code: "QX7", image: "https://s.com/a.png",
                       name: "Door" }
        var row = Records.savedRow(record, 42, function(s) { return "T" + s }, "Yes", "No")
        compare(Object.keys(row).join(), "id,content,url,type,createTime,status,password,share_code,image,name")
        compare(row.url, "svgdata:https://s/d.pdb?r=42")
        compare(row.url.substring(8), "https://s/d.pdb?r=42")
        compare(row.password, "")
        compare(Records.cells(row, Records.savedFields), ["Door", "https://s.com/a.png", "QX7", "", "Yes", "T0"])

        var cut = Records.cutRow({ id: 8, turl: "u", type: 1, createtime: 5, area: 4.35, image: "x.jpg", name: "" },
                                 1, function(s) { return String(s) }, Math.random)
        compare(Object.keys(cut).join(), "id,url,type,createTime,machine,area,nowpng,name")
        verify(/^[a-z1-9]{6}$/.test(cut.name))
        compare(Records.cells(cut, Records.cutFields).slice(1), ["x.jpg.com/uploads/wutu.png", "4.35", "", "5"])
    }

    function test_randomNamesHaveNoRepeats() {
        var name = Records.randomName(Math.random)
        compare(name.length, 6)
        for (var i = 0; i < name.length; ++i)
            compare(name.indexOf(name.charAt(i)), i)
    }

    function test_openCall() {
        compare(Records.openCall(0), "sendfiledata")
        compare(Records.openCall(1), "sendnewfiledata")
        compare(Records.openCall(2), "sendnew1filedata")
        compare(Records.openCall(3), "")
    }
}
