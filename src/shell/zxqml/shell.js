// Navigation rules of the shell, kept apart from the pages so tests can run them on tables.
.pragma library

// The layout request goes to the scheme and host of the API base (port kept):
// everything from "?" dropped, the address split at "/", parts 0 and 2 joined.
function layoutAddress(api) {
    var text = String(api === undefined || api === null ? "" : api)
    var query = text.indexOf("?")
    if (query >= 0)
        text = text.substring(0, query)
    var parts = text.split("/")
    if (parts.length < 3 || parts[2] === "")
        return ""
    return parts[0] + "//" + parts[2] + "/api/common/getLayout"
}

// A page acts on a reply only when its code is 1; a failed request has no code.
function succeeded(reply) {
    return reply !== null && typeof reply === "object" && Number(reply.code) === 1
}

// No answer came: the request failed on its way or ran out of time (a failed
// request has "error", a timed-out one is empty).
function unanswered(reply) {
    return reply === null || typeof reply !== "object" || reply.error !== undefined
            || Object.keys(reply).length === 0
}

// Sends a start-up request until the service answers or the operator gives up
// (then the program closes). Returns the answer, or null after giving up.
function untilAnswered(send, shell) {
    for (;;) {
        var reply = send()
        if (!unanswered(reply))
            return reply
        if (!shell.retryUnreachableService()) {
            Qt.quit()
            return null
        }
    }
}

// Only layout 1 has a login page; any other reply leaves the root empty.
function showsLoginPage(reply) {
    return succeeded(reply) && reply.data !== null && typeof reply.data === "object"
            && Number(reply.data.layout_id) === 1
}

// The left pane's entries, in order, with the page each loads.
var leftPaneEntries = [
    { page: "/zxqml/Page/Home.qml" }, // Data Center
    { page: "/zxqml/Page/Save.qml" }, // Saved Versions
    { page: "/zxqml/Page/Cut.qml" }, // Crop Records
    { page: "/zxqml/Page/Per.qml" } // Personal Information
]

var homePage = "/zxqml/Page/Home.qml"
