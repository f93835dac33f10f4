#!/usr/bin/env python3
"""The reader of scripts/translations.py on small sources, and its check of language files."""

import contextlib
import io
import json
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import translations  # noqa: E402

CPP = r'''
#define TR(text) QT_TRANSLATE_NOOP("Table", text)
const char *kRows[] = { TR("From a macro"), QT_TR_NOOP("Marked only") };
// tr("In a comment")
/* tr("In a block
   comment") */
void Dialog::build()
{
    const char quote = '"';
    label->setText(tr("Joined over "
                      "two lines"));
    label->setText(tr("Escapes: \"quoted\"\tand\nnew line \x41\101 \u00e9"));
    label->setText(tr(R"(Raw "text")"));
    label->setText(QCoreApplication::translate("Other", "With context"));
    matrix.translate(1.0, 2.0);
    label->setText(tr(kRows[0]));
    label->setText(tr("%1 of %2"));
    label->setText(tr("词语"));
}
'''

QML = r'''
import QtQuick 2.15
// qsTr("In a comment")
Item {
    property var pattern: /"/g
    property string a: qsTr("After a regular expression") + trans.transString
    property string b: qsTr('Single \'quoted\'')
    property string c: trans.trans("Through the translator")
    property string d: other.trans("Some other object")
    function f(x) { return x.replace(/^\//, "") + qsTr("Last") }
}
'''

FORM = '''<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>FormClass</class>
 <widget class="QDialog" name="FormClass">
  <property name="windowTitle"><string>Form &quot;title&quot;</string></property>
  <property name="styleSheet"><string notr="true">color: red;</string></property>
  <widget class="QLabel"><property name="text"><string>180</string></property></widget>
  <widget class="QLabel"><property name="text"><string/></property></widget>
 </widget>
</ui>
'''

EXPECTED = {
    "From a macro": "Table",
    "Marked only": "",
    "Joined over two lines": "Dialog",
    "Escapes: \"quoted\"\tand\nnew line AA \u00e9": "Dialog",
    "Raw \"text\"": "Dialog",
    "With context": "Other",
    "%1 of %2": "Dialog",
    "词语": "Dialog",
    "After a regular expression": "Page",
    "Single 'quoted'": "Page",
    "Through the translator": "Page",
    "Last": "Page",
    "Form \"title\"": "FormClass",
}


class Fixture:
    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        sources = self.root / "src"
        sources.mkdir()
        (sources / "dialog.cpp").write_text(CPP, encoding="utf-8")
        (sources / "Page.qml").write_text(QML, encoding="utf-8")
        (sources / "form.ui").write_text(FORM, encoding="utf-8")
        (self.root / translations.LANGUAGE_FOLDER).mkdir(parents=True)

    def write_language(self, name, lang, entries):
        document = {"lang": lang, "trans": [{"key": k, "value": v} for k, v in entries]}
        path = self.root / translations.LANGUAGE_FOLDER / name
        path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        return path


class ReaderTest(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture()
        self.collector = translations.collect(self.fixture.root)

    def tearDown(self):
        self.fixture.folder.cleanup()

    def test_texts_of_the_sources(self):
        found = {source: text.places[0][2] for source, text in self.collector.texts.items()
                 if text.places[0][0] != "Qt"}
        self.assertEqual(found, EXPECTED)

    def test_places(self):
        places = self.collector.texts["Joined over two lines"].places
        self.assertEqual(places, [("src/dialog.cpp", 10, "Dialog")])
        self.assertEqual(self.collector.texts["Form \"title\""].places[0][:2], ("src/form.ui", 5))

    def test_calls_without_a_literal_are_named(self):
        self.assertIn(("src/dialog.cpp", 16, "tr"), self.collector.dynamic)

    def test_qt_standard_buttons_are_listed(self):
        for source in ("OK", "Cancel", "&Yes", "&No"):
            self.assertIn(source, self.collector.texts)


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture()
        self.collector = translations.collect(self.fixture.root)
        self.complete = [(source, source) for source in self.collector.texts]

    def tearDown(self):
        self.fixture.folder.cleanup()

    def run_check(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            result = translations.check(self.collector, self.fixture.root)
        return result, out.getvalue()

    def test_complete_file_passes(self):
        self.fixture.write_language("language_en.json", "English",
                                    self.complete + [("Retired text", "Retired text")])
        result, out = self.run_check()
        self.assertEqual(result, 0, out)
        self.assertIn('"Retired text" is no longer used', out)

    def test_faults_are_named(self):
        cases = [
            ("missing text", [e for e in self.complete if e[0] != "Last"],
             'missing "Last"  (src/Page.qml:10 (Page))'),
            ("empty value", [(k, "" if k == "Last" else v) for k, v in self.complete],
             'empty value for "Last"'),
            ("lost placeholder", [(k, "%1 of" if k == "%1 of %2" else v) for k, v in self.complete],
             'placeholders differ: "%1 of %2" -> "%1 of"'),
            ("listed twice", self.complete + [("Last", "Again")], '"Last" is listed twice'),
        ]
        for name, entries, expected in cases:
            with self.subTest(name):
                self.fixture.write_language("language_zh_cn.json", "简体中文", entries)
                result, out = self.run_check()
                self.assertEqual(result, 1, out)
                self.assertIn(expected, out)

    def test_unreadable_file_fails(self):
        path = self.fixture.root / translations.LANGUAGE_FOLDER / "language_bad.json"
        path.write_text('{"lang": "Bad", "trans": [', encoding="utf-8")
        result, out = self.run_check()
        self.assertEqual(result, 1)
        self.assertIn("language_bad.json: 1 to mend", out)

    def test_no_language_file_fails(self):
        self.assertEqual(self.run_check()[0], 1)


if __name__ == "__main__":
    unittest.main()
