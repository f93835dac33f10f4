import QtQuick 2.15
import QtTest 1.15
import vur.iv.ezurava 1.0
import "qrc:/zxqml/ajax.js" as Ajax

// Form requests against the stand-in.
TestCase {
    name: "Ajax"

    property var result: null

    NetworkManager {
        id: network
    }

    function init() {
        standIn.resetFaults()
        standIn.clearRequestLog()
        result = null
    }

    function send(path, data, token) {
        var sent = Ajax.post(network, path, data, token,
                             function(text, reply) { result = { ok: true, text: text, reply: reply } },
                             function(text, status) { result = { ok: false, text: text, status: status } })
        verify(sent)
        tryVerify(function() { return result !== null }, 15000)
    }

    function lastRequest() {
        var log = standIn.requestLog()
        verify(log.length > 0)
        return log[log.length - 1]
    }

    function test_successParsesTheReply() {
        send("common/getAdminParams", { admin_id: 260 }, "")
        verify(result.ok)
        compare(result.reply.code, 1)
        compare(lastRequest().path, "/api/common/getAdminParams")
        compare(lastRequest().method, "POST")
        compare(String(lastRequest().params.admin_id), "260")
    }

    function test_formValuesArriveUnchanged() {
        send("common/getAdminParams", { admin_id: 260, note: "a&b=c" }, "secret-token")
        compare(lastRequest().params.note, "a&b=c")
        compare(lastRequest().headers.token, "secret-token")
    }

    function test_replyNotJsonGivesEmptyObject() {
        verify(standIn.setFault("/api/common/getAdminParams", "raw",
                                { status: 200, text: "not json", contentType: "text/plain" }))
        send("common/getAdminParams", {}, "")
        verify(result.ok)
        compare(result.text, "not json")
        compare(Object.keys(result.reply).length, 0)
    }

    function test_otherStatusGoesToFailure() {
        verify(standIn.setFault("/api/common/getAdminParams", "500", {}))
        send("common/getAdminParams", {}, "")
        verify(!result.ok)
        compare(result.status, 500)
    }

    function test_redirectAnsweredNotFollowed() {
        verify(standIn.setFault("/api/common/getAdminParams", "redirect",
                                { status: 302, location: standIn.apiBase() + "common/getLayout" }))
        send("common/getAdminParams", { admin_id: 260 }, "secret-token")
        verify(!result.ok)
        compare(result.status, 302)
        compare(standIn.requestLog().length, 1)
    }

    function test_endlessReplyFails() {
        verify(standIn.setFault("/api/common/getAdminParams", "endless", {}))
        send("common/getAdminParams", {}, "")
        verify(!result.ok)
        compare(result.status, 0)
    }
}
