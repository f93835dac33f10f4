import QtQuick 2.15
import QtTest 1.15
import "qrc:/zxqml/templates.js" as Templates

TestCase {
    name: "TemplateRules"

    function test_keysAndKeywords_data() {
        return [
            { tag: "k=1", picked: ["Car"], keywords: "Car-", key: "Car" },
            { tag: "k=2", picked: ["Car", "A-Audi"], keywords: "Car-A-Audi-", key: "Car-A-Audi" },
            { tag: "k=3", picked: ["Car", "B", "X5"], keywords: "Car-B-X5-", key: "Car-B-X5" },
            { tag: "k=4", picked: ["1", "2", "3", "4"], keywords: "1-2-3-4-", key: "1-2-3-4-" },
            { tag: "k=5", picked: ["1", "2", "3", "4", "5"], keywords: "1-2-3-4-5-", key: "1-2-3-4-5-" },
            { tag: "k=6", picked: ["1", "2", "3", "4", "5", "6"], keywords: "1-2-3-4-5-6-", key: "1-2-3-4-5-6" }
        ]
    }
    function test_keysAndKeywords(data) {
        compare(Templates.keywords(data.picked), data.keywords)
        compare(Templates.lookupKey(data.picked), data.key)
    }

    function test_brands() {
        var items = [{ val: "A-Audi" }, { val: "B-BMW" }, { val: "A-Alpine" }]
        compare(Templates.brandLetters(items), ["A", "B"])
        compare(Templates.brandsWithLetter(items, "A").map(function(i) { return i.val }), ["A-Audi", "A-Alpine"])
        compare(Templates.brandShown("A-Audi"), "Audi")
        compare(Templates.brandShown("B"), "")
    }

    function test_opensNextLevel_data() {
        return [
            { tag: "items", reply: { code: 1, data: [{ val: "x" }] }, opens: true },
            { tag: "empty list", reply: { code: 1, data: [] }, opens: false },
            { tag: "first without val", reply: { code: 1, data: [{ id: 3 }] }, opens: false },
            { tag: "first with empty val", reply: { code: 1, data: [{ val: "" }] }, opens: false },
            { tag: "refused", reply: { code: 0, data: [{ val: "x" }] }, opens: false },
            { tag: "failed", reply: {}, opens: false }
        ]
    }
    function test_opensNextLevel(data) {
        compare(Templates.opensNextLevel(data.reply), data.opens)
    }

    function test_closeRules() {
        compare(Templates.listsClosedBy(1), [2, 3, 4, 5, 6])
        compare(Templates.listsClosedBy(4), [1, 2, 3])
        compare(Templates.listsClosedBy(6), [1, 2, 3, 4, 5])
    }

    function test_resultRow() {
        var row = Templates.resultRow({ id: 7, name1: "中", name2: "en", name3: "ko", code: "tpl/X", area: 4.5 },
                                      "https://s/", "en", 1234)
        compare(row.name, "en")
        compare(row.thumbnail, "https://s/tpl/X.png?timestamp=1234")
        compare(row.design, "https://s/tpl/X.pdb?timestamp=1234")
        compare(row.area, "4.5")
        compare(row.remark, "")
        compare(Templates.templateName({ name1: "中", name3: "ko" }, "ko"), "ko")
        compare(Templates.templateName({ name1: "中" }, "zh"), "中")
    }

    function test_startLineIndex_data() {
        return [
            { tag: "stored 0 means default", stored: "0", routing: 2, count: 3, index: 2 },
            { tag: "nothing stored", stored: "", routing: 1, count: 3, index: 1 },
            { tag: "stored 1", stored: "1", routing: 2, count: 3, index: 1 },
            { tag: "outside the list", stored: "5", routing: 0, count: 3, index: -1 },
            { tag: "default outside", stored: "", routing: 3, count: 3, index: -1 }
        ]
    }
    function test_startLineIndex(data) {
        compare(Templates.startLineIndex(data.stored, data.routing, data.count), data.index)
    }
}
