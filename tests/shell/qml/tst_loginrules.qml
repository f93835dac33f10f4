import QtQuick 2.15
import QtTest 1.15
import "qrc:/zxqml/login.js" as Login

TestCase {
    name: "LoginRules"

    function test_startLanguage_data() {
        return [
            { tag: "2,1 stored zh-cn", offer: "2,1", stored: "zh-cn", table: "简体中文", code: "zh-cn" },
            { tag: "2,1 stored zh_cn", offer: "2,1", stored: "zh_cn", table: "简体中文", code: "zh_cn" },
            { tag: "2,1 stored fr", offer: "2,1", stored: "fr", table: "English", code: "en" },
            { tag: "8,2 no valid code", offer: "8,2", stored: "", table: "Turkish", code: "tu" },
            { tag: "1,2 nothing valid", offer: "1,2", stored: "xx", table: "简体中文", code: "zh_cn" },
            { tag: "1 alone", offer: "1", stored: "en", table: "简体中文", code: "zh-cn" },
            // A stored code among the twelve wins even when it is not offered.
            { tag: "2,1 stored ko", offer: "2,1", stored: "ko", table: "Korean", code: "ko" }
        ]
    }
    function test_startLanguage(data) {
        var chosen = Login.startLanguage(Login.offeredInterfaceLanguages(data.offer), data.stored)
        compare(chosen.language.table, data.table)
        compare(chosen.code, data.code)
    }

    function test_defaultCode_data() {
        return [
            { tag: "zh_CN", locale: "zh_CN", code: "zh-cn" },
            { tag: "zh_TW", locale: "zh_TW", code: "zh-cn" },
            { tag: "zh", locale: "zh", code: "zh-cn" },
            { tag: "en_US", locale: "en_US", code: "en" },
            { tag: "de_DE", locale: "de_DE", code: "en" },
            { tag: "C", locale: "C", code: "en" }
        ]
    }
    function test_defaultCode(data) {
        compare(Login.defaultCode(data.locale), data.code)
    }

    function test_programCodes() {
        compare(Login.languageByNumber(8).program, "tu")
        compare(Login.languageByNumber(1).program, "zh_cn")
        compare(Login.languageByCode("zh_cn").number, 1)
        compare(Login.languageByCode("ger").table, "German")
        compare(Login.languageByCode("fr"), null)
    }

    function test_choice_data() {
        return [
            { tag: "one", offer: "1", kind: "none", spacing: 0 },
            { tag: "two", offer: "2,1", kind: "buttons", spacing: 190 },
            { tag: "three", offer: "1,2,3", kind: "buttons", spacing: 55 },
            { tag: "four", offer: "1,2,3,4", kind: "list" },
            { tag: "unknown numbers dropped", offer: "1,99,,2", kind: "buttons", spacing: 190 }
        ]
    }
    function test_choice(data) {
        var count = Login.offeredInterfaceLanguages(data.offer).length
        compare(Login.choiceKind(count), data.kind)
        if (data.spacing !== undefined)
            compare(Login.checkButtonSpacing(count), data.spacing)
    }

    function test_dataLanguage_data() {
        return [
            { tag: "2 alone stored zh", offer: "2", stored: "zh", ui: "zh-cn", result: "en" },
            { tag: "several stored ko", offer: "1,2,3", stored: "ko", ui: "en", result: "ko" },
            { tag: "nothing stored, English interface", offer: "1,2", stored: "", ui: "en", result: "en" },
            { tag: "nothing stored, Chinese interface", offer: "2,1", stored: "", ui: "zh_cn", result: "zh" },
            { tag: "nothing stored, Korean interface", offer: "1,2,3", stored: "", ui: "ko", result: "ko" },
            { tag: "nothing stored, interface not offered", offer: "2,1", stored: "", ui: "ru", result: "en" },
            { tag: "nothing stored, English not offered", offer: "3,1", stored: "", ui: "en", result: "ko" },
            { tag: "1 alone nothing stored", offer: "1", stored: "", ui: "en", result: "zh" }
        ]
    }
    function test_dataLanguage(data) {
        compare(Login.startDataLanguage(Login.offeredDataLanguages(data.offer), data.stored, data.ui),
                data.result)
    }

    function test_loginLanguage_data() {
        return [
            { tag: "zh-cn", code: "zh-cn", sent: "zh-cn" },
            { tag: "zh_cn", code: "zh_cn", sent: "zh-cn" },
            { tag: "ru", code: "ru", sent: "en" },
            { tag: "ko", code: "ko", sent: "en" },
            { tag: "en", code: "en", sent: "en" }
        ]
    }
    function test_loginLanguage(data) {
        compare(Login.loginLanguage(data.code), data.sent)
    }

    function test_webAddress() {
        verify(Login.isWebAddress("https://downloads.example/setup"))
        verify(Login.isWebAddress("HTTP://downloads.example/"))
        verify(!Login.isWebAddress("file:///etc/passwd"))
        verify(!Login.isWebAddress("javascript:alert(1)"))
    }
}
