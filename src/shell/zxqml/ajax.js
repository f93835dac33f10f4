// Form requests of the pages. Needs the context property "$api" (the API base).

// Percent-encodes an object's members as a form body; a text is sent as it is.
function formBody(data) {
    if (data === undefined || data === null)
        return ""
    if (typeof data !== "object")
        return String(data)
    var fields = []
    for (var key in data)
        fields.push(encodeURIComponent(key) + "=" + encodeURIComponent(String(data[key])))
    return fields.join("&")
}

// POSTs a form to $api + path with the header "token" through client (the
// pages' NetworkManager): https only, to a server whose key is pinned, no
// redirect followed, the reply limited in size. On HTTP 200 success gets the
// reply text and its JSON object ({} when the text is not a JSON object); on
// any other status failure, when given, gets the text and the status, or the
// reason and status 0 when no answer came (within the time limits of a JSON
// request). Returns false when nothing was sent (an address that is not https).
function post(client, path, data, token, success, failure) {
    var headers = { "token": token === undefined || token === null ? "" : String(token) }
    var id = client.postForm($api + path, formBody(data), headers)
    if (id === 0)
        return false
    var finished = function(doneId, status, text) {
        if (doneId !== id)
            return
        client.formFinished.disconnect(finished)
        if (status === 200) {
            var reply = {}
            try {
                reply = JSON.parse(text)
            } catch (e) {
                reply = {}
            }
            if (reply === null || typeof reply !== "object" || Array.isArray(reply))
                reply = {}
            if (success)
                success(text, reply)
        } else if (failure) {
            failure(text, status)
        }
    }
    client.formFinished.connect(finished)
    return true
}

function pad(number) {
    return number < 10 ? "0" + number : String(number)
}

// Seconds since 1970 as the local "yyyy-MM-dd HH:mm:ss".
function getLocalTime(seconds) {
    var date = new Date(Number(seconds) * 1000)
    return date.getFullYear() + "-" + pad(date.getMonth() + 1) + "-" + pad(date.getDate())
            + " " + pad(date.getHours()) + ":" + pad(date.getMinutes()) + ":"
            + pad(date.getSeconds())
}
