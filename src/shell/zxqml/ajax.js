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

// A login token may only travel over https.
function mayCarryToken(url, token) {
    return !token || String(url).toLowerCase().indexOf("https://") === 0
}

// POSTs a form to $api + path with the header "token". On HTTP 200 success gets
// the reply text and its JSON object ({} when the text is not a JSON object);
// on any other status failure, when given, gets the text and the status.
// Returns false when nothing was sent (a token over a non-https address).
function post(path, data, token, success, failure) {
    var url = $api + path
    if (!mayCarryToken(url, token))
        return false
    var body = formBody(data)
    var xhr = new XMLHttpRequest()
    xhr.onreadystatechange = function() {
        if (xhr.readyState !== XMLHttpRequest.DONE)
            return
        if (xhr.status === 200) {
            var reply = {}
            try {
                reply = JSON.parse(xhr.responseText)
            } catch (e) {
                reply = {}
            }
            if (reply === null || typeof reply !== "object" || Array.isArray(reply))
                reply = {}
            if (success)
                success(xhr.responseText, reply)
        } else if (failure) {
            failure(xhr.responseText, xhr.status)
        }
    }
    xhr.open("POST", url)
    xhr.setRequestHeader("token", token === undefined || token === null ? "" : String(token))
    xhr.setRequestHeader("Content-Length", String(body.length))
    xhr.setRequestHeader("Content-Type", "application/x-www-form-urlencoded;")
    xhr.send(body)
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
