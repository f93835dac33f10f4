import QtQuick 2.15
import QtTest 1.15
import "qrc:/zxqml/shell.js" as Shell
import "qrc:/zxqml/ajax.js" as Ajax

TestCase {
    name: "ShellRules"

    function test_layoutAddress_data() {
        return [
            { tag: "port kept", api: "https://127.0.0.1:8443/api/", address: "https://127.0.0.1:8443/api/common/getLayout" },
            { tag: "query dropped", api: "https://cut.example/api/?lang=en/x", address: "https://cut.example/api/common/getLayout" },
            { tag: "deeper base", api: "https://cut.example/regional/api/", address: "https://cut.example/api/common/getLayout" },
            { tag: "no host", api: "api/", address: "" },
            { tag: "empty", api: "", address: "" }
        ]
    }
    function test_layoutAddress(data) {
        compare(Shell.layoutAddress(data.api), data.address)
    }

    function test_showsLoginPage_data() {
        return [
            { tag: "layout 1", reply: { code: 1, data: { layout_id: 1 } }, login: true },
            { tag: "layout 2", reply: { code: 1, data: { layout_id: 2 } }, login: false },
            { tag: "refused", reply: { code: 0, msg: "no", data: { layout_id: 1 } }, login: false },
            { tag: "failed request", reply: {}, login: false },
            { tag: "no data", reply: { code: 1 }, login: false },
            { tag: "data not an object", reply: { code: 1, data: "1" }, login: false }
        ]
    }
    function test_showsLoginPage(data) {
        compare(Shell.showsLoginPage(data.reply), data.login)
    }

    // The test runs with TZ=UTC.
    function test_getLocalTime_data() {
        return [
            { tag: "epoch", seconds: 0, text: "1970-01-01 00:00:00" },
            { tag: "padded", seconds: 1700000000, text: "2023-11-14 22:13:20" },
            { tag: "text seconds", seconds: "86399", text: "1970-01-01 23:59:59" }
        ]
    }
    function test_getLocalTime(data) {
        compare(Ajax.getLocalTime(data.seconds), data.text)
    }

    function test_formBody() {
        compare(Ajax.formBody({ oldpassword: "a&b=c", newpassword: "x y" }),
                "oldpassword=a%26b%3Dc&newpassword=x%20y")
        compare(Ajax.formBody("id=1"), "id=1")
        compare(Ajax.formBody(null), "")
    }

    function test_unanswered_data() {
        return [
            { tag: "answer", reply: { code: 1 }, unanswered: false },
            { tag: "refusal is an answer", reply: { code: 0, msg: "no" }, unanswered: false },
            { tag: "failed", reply: { error: "Connection refused" }, unanswered: true },
            { tag: "timed out", reply: {}, unanswered: true },
            { tag: "nothing", reply: null, unanswered: true }
        ]
    }
    function test_unanswered(data) {
        compare(Shell.unanswered(data.reply), data.unanswered)
    }
}
