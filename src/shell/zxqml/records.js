// Rules of the saved-designs and cut-records pages, kept apart so tests can run them on tables.
.pragma library

var pageSize = 20

// The record's picture when it is a PNG; else the placeholder of the record's own host.
function thumbnail(image) {
    var text = image === undefined || image === null ? "" : String(image)
    if (/png$/.test(text))
        return text
    var host = text.indexOf(".com")
    return (host >= 0 ? text.substring(0, host) : text) + ".com/uploads/wutu.png"
}

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

// The address handed to the editor after its first 8 characters ("svgdata:") are dropped.
function designUrl(turl, nowMs) {
    return "svgdata:" + text(turl) + "?r=" + nowMs
}

// Six characters of a fresh random arrangement, the name of an unnamed cut record.
function randomName(random) {
    var pool = "abcdefghijklmnopqrstuvwxyz123456789".split("")
    for (var i = pool.length - 1; i > 0; --i) {
        var j = Math.floor(random() * (i + 1))
        var swap = pool[i]
        pool[i] = pool[j]
        pool[j] = swap
    }
    return pool.slice(0, 6).join("")
}

// The fields each table shows, one per column, in column order.
var savedFields = ["name", "image", "share_code", "password", "status", "createTime"]
var cutFields = ["name", "nowpng", "area", "machine", "createTime"]

// Fields of a saved-design row.
function savedRow(record, nowMs, localTime, yes, no) {
    return {
        id: record.id,
        content: text(record.content),
        url: designUrl(record.turl, nowMs),
        type: Number(record.type),
        createTime: localTime(record.createtime),
        status: record.status === "normal" ? yes : no,
        password: text(record.password),
        share_code: text(record.share_code),
        image: thumbnail(record.image),
        name: text(record.name)
    }
}

function cutRow(record, nowMs, localTime, random) {
    var name = text(record.name)
    return {
        id: record.id,
        url: designUrl(record.turl, nowMs),
        type: Number(record.type),
        createTime: localTime(record.createtime),
        machine: text(record.machine),
        area: text(record.area),
        nowpng: thumbnail(record.image),
        name: name === "" ? randomName(random) : name
    }
}

// The cells of a row: the named fields, as texts, in the order named. The row
// may reach the table as a map whose keys no longer keep their order, so the
// fields are named, never taken by position.
function cells(row, fields) {
    var values = []
    for (var i = 0; i < fields.length; ++i)
        values.push(text(row === undefined || row === null ? undefined : row[fields[i]]))
    return values
}

// A cell holding an address is shown as a picture.
function isPicture(value) {
    var t = text(value)
    return t.indexOf("file") === 0 || t.indexOf("http") === 0
}

// The editor call that opens a record of this type; "" opens nothing.
function openCall(type) {
    switch (Number(type)) {
    case 0: return "sendfiledata"
    case 1: return "sendnewfiledata"
    case 2: return "sendnew1filedata"
    default: return ""
    }
}

function pageCount(total) {
    var count = Number(total)
    return count > 0 ? Math.ceil(count / pageSize) : 0
}

// The numbers of the middle page buttons.
function middlePages(pages, current) {
    var count = pages < 2 ? 0 : (pages >= 5 ? 3 : pages - 2)
    var numbers = []
    for (var i = 0; i < count; ++i) {
        if (current <= 3)
            numbers.push(2 + i)
        else if (pages - current <= 2)
            numbers.push(pages - count + i)
        else
            numbers.push(current - 1 + i)
    }
    return numbers
}

// Every pager button between the total and the go-to field, as texts.
function pagerButtons(pages, current) {
    var buttons = []
    if (pages > 1)
        buttons.push("<")
    if (pages >= 1)
        buttons.push("1")
    if (pages > 5 && current > 3)
        buttons.push("...")
    var middle = middlePages(pages, current)
    for (var i = 0; i < middle.length; ++i)
        buttons.push(String(middle[i]))
    if (pages > 5 && pages - current > 2)
        buttons.push("...")
    if (pages > 1)
        buttons.push(String(pages))
    if (pages > 1)
        buttons.push(">")
    return buttons
}

// True when going to page changes the current page.
function mayGoTo(page, pages, current) {
    var number = Number(page)
    return page !== undefined && page !== null && page !== "" && !isNaN(number)
            && number >= 1 && number <= pages && number !== current
}
