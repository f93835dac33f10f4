// Picking rules of the template library, kept apart from the page so tests can run them on tables.
.pragma library

// The category asked for at each level (1 to 6).
var levelCategories = ["type", "brand", "series", "model", "year", "submodel"]

// Keywords of a request for the level after the picked values: each value followed by "-".
function keywords(picked) {
    var text = ""
    for (var i = 0; i < picked.length; ++i)
        text += picked[i] + "-"
    return text
}

// The lookup key of a path that ends after the picked values: joined by "-",
// with a final "-" when the path ends at level 4 or 5.
function lookupKey(picked) {
    var key = picked.join("-")
    if (picked.length === 4 || picked.length === 5)
        key += "-"
    return key
}

// The brand as shown: its value without the first two characters ("A-Audi" → "Audi").
function brandShown(value) {
    return String(value).substring(2)
}

// The distinct first characters of the brand values, in order of first appearance.
function brandLetters(items) {
    var letters = []
    for (var i = 0; i < items.length; ++i) {
        var letter = String(items[i].val).charAt(0)
        if (letter !== "" && letters.indexOf(letter) < 0)
            letters.push(letter)
    }
    return letters
}

function brandsWithLetter(items, letter) {
    return items.filter(function(item) { return String(item.val).charAt(0) === letter })
}

// A level's reply opens the next list only when it holds items whose first has a value.
function opensNextLevel(reply) {
    if (reply === null || typeof reply !== "object" || Number(reply.code) !== 1)
        return false
    var data = reply.data
    if (!Array.isArray(data) || data.length === 0)
        return false
    var first = data[0]
    return first !== null && typeof first === "object" && first.val !== undefined
            && first.val !== null && String(first.val) !== ""
}

// The lists a click on the picker of level (1 to 6) closes, besides opening its own.
function listsClosedBy(level) {
    switch (level) {
    case 1: return [2, 3, 4, 5, 6]
    case 2: return [3, 4, 5, 6]
    case 3: return [4, 5, 6]
    case 4: return [1, 2, 3]
    case 5: return [1, 2, 3, 4]
    default: return [1, 2, 3, 4, 5]
    }
}

// The template's name in the data language.
function templateName(template, dataLanguage) {
    var field = dataLanguage === "en" ? "name2" : (dataLanguage === "ko" ? "name3" : "name1")
    var name = template[field]
    return name === undefined || name === null ? "" : String(name)
}

// The result row of a lookup reply's first template; null when there is none.
function resultRow(template, routing, dataLanguage, nowMs) {
    if (template === null || typeof template !== "object")
        return null
    var code = template.code === undefined || template.code === null ? "" : String(template.code)
    return {
        id: template.id,
        name: templateName(template, dataLanguage),
        thumbnail: routing + code + ".png?timestamp=" + nowMs,
        design: routing + code + ".pdb?timestamp=" + nowMs,
        area: template.area === undefined || template.area === null ? "" : String(template.area),
        remark: ""
    }
}

// The route line to use at start: the stored index unless it is 0 (nothing
// stored), else the server's default. -1 when that names no line.
function startLineIndex(storedIndex, routing, lineCount) {
    var stored = Number(storedIndex)
    var index = (storedIndex !== "" && storedIndex !== undefined && storedIndex !== null
                 && !isNaN(stored) && stored !== 0) ? stored : Number(routing)
    if (isNaN(index) || index < 0 || index >= lineCount || Math.floor(index) !== index)
        return -1
    return index
}

// Data languages by number, with the radio buttons' captions.
var dataLanguageButtons = { 1: { code: "zh", caption: "中文" }, 2: { code: "en", caption: "English" },
                            3: { code: "ko", caption: "한국어" } }
