// Language rules of the login page, kept apart from the page so tests can run them on tables.
.pragma library

// Interface languages by the numbers of the server's "language" text: shown
// name, page code, name of the translation table, code of the program.
var interfaceLanguages = [
    { number: 1, name: "中文", code: "zh-cn", table: "简体中文", program: "zh_cn" },
    { number: 2, name: "English", code: "en", table: "English", program: "en" },
    { number: 3, name: "Русский", code: "ru", table: "Russian", program: "ru" },
    { number: 4, name: "العربية", code: "ar", table: "Arabic", program: "ar" },
    { number: 5, name: "한국어", code: "ko", table: "Korean", program: "ko" },
    { number: 6, name: "Deutsch", code: "ger", table: "German", program: "ger" },
    { number: 7, name: "Қазақстан", code: "kaz", table: "Kazakh", program: "kaz" },
    { number: 8, name: "Türkçe", code: "tu", table: "Turkish", program: "tu" },
    { number: 9, name: "Italiano", code: "ita", table: "Italian", program: "ita" },
    { number: 10, name: "Spagnolo", code: "spa", table: "Spanish", program: "spa" },
    { number: 11, name: "Português", code: "pt", table: "Portuguese", program: "pt" },
    { number: 12, name: "Thai", code: "th", table: "Thai", program: "th" }
]

// Data languages (the language of template names) by number.
var dataLanguages = { 1: "zh", 2: "en", 3: "ko" }

// Chinese has two page codes: the buttons write "zh-cn", the fallback "zh_cn".
function isChinese(code) {
    return code === "zh-cn" || code === "zh_cn"
}

function languageByNumber(number) {
    for (var i = 0; i < interfaceLanguages.length; ++i)
        if (interfaceLanguages[i].number === Number(number))
            return interfaceLanguages[i]
    return null
}

function languageByCode(code) {
    if (isChinese(code))
        return interfaceLanguages[0]
    for (var i = 0; i < interfaceLanguages.length; ++i)
        if (interfaceLanguages[i].code === code)
            return interfaceLanguages[i]
    return null
}

// The numbers of a comma-separated offer, in the server's order; unknown entries dropped.
function offeredNumbers(text, known) {
    var numbers = []
    var parts = String(text === undefined || text === null ? "" : text).split(",")
    for (var i = 0; i < parts.length; ++i) {
        var part = parts[i].trim()
        if (part === "")
            continue
        var number = Number(part)
        if (known(number))
            numbers.push(number)
    }
    return numbers
}

function offeredInterfaceLanguages(text) {
    return offeredNumbers(text, function(n) { return languageByNumber(n) !== null })
}

function offeredDataLanguages(text) {
    return offeredNumbers(text, function(n) { return dataLanguages[n] !== undefined })
}

// "none" for one language (or none), "buttons" for two or three, "list" above three.
function choiceKind(count) {
    if (count > 3)
        return "list"
    if (count >= 2)
        return "buttons"
    return "none"
}

// Spacing of the check buttons so that two or three fill the row.
function checkButtonSpacing(count) {
    return count > 1 ? (350 - 80 * count) / (count - 1) : 0
}

// The page code when the user has never chosen a language: Chinese on a
// Chinese system, English everywhere else.
function defaultCode(localeName) {
    return /^zh([_-]|$)/i.test(String(localeName)) ? "zh-cn" : "en"
}

// The interface language to select at start: { language, code }, or null when
// nothing is offered. With several offered, a stored code among the twelve
// is kept even when the server does not offer it.
function startLanguage(offer, storedCode) {
    if (offer.length === 0)
        return null
    if (offer.length > 1) {
        var stored = languageByCode(storedCode)
        if (stored !== null)
            return { language: stored, code: stored === interfaceLanguages[0] ? (isChinese(storedCode) ? storedCode : "zh-cn") : stored.code }
        var first = languageByNumber(offer[0])
        return { language: first, code: first.number === 1 ? "zh_cn" : first.code }
    }
    var only = languageByNumber(offer[0])
    return { language: only, code: only.code }
}

// The data language of an interface language's page code; undefined for an
// interface language that has no data language of its own.
function dataLanguageOfInterface(code) {
    if (isChinese(code))
        return "zh"
    return code === "en" || code === "ko" ? code : undefined
}

// The data language at start: the stored one when it is offered among
// several, else the one of the interface language in use when offered (so
// that the data center shows names in the language the operator reads),
// else the first offered.
function startDataLanguage(offer, stored, interfaceCode) {
    if (offer.length === 0)
        return stored
    if (offer.length > 1 && stored !== undefined && stored !== null && stored !== "")
        return stored
    var own = dataLanguageOfInterface(interfaceCode)
    for (var i = 0; i < offer.length; ++i) {
        if (dataLanguages[offer[i]] === own)
            return own
    }
    return dataLanguages[offer[0]]
}

// The login sends Chinese as "zh-cn" and every other language as "en".
function loginLanguage(code) {
    return isChinese(code) ? "zh-cn" : "en"
}

// Only web addresses are opened from a server's reply.
function isWebAddress(url) {
    return /^https?:\/\//i.test(String(url))
}
