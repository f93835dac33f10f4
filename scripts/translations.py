#!/usr/bin/env python3
"""Lists the user texts of the program and checks the shipped language files.

Usage: scripts/translations.py [check | list | missing | add-english]

  check        (the default) every text has an entry in every language file of
               resources/translations, and each entry keeps the placeholders
               (%1, %2, ...) of its text; prints what is wrong and exits 1.
  list         every user text with the places it comes from.
  missing      the texts without an entry, as JSON lines ready to be pasted
               into each language file (the value left for a translator).
  add-english  gives the English file an entry for each text it lacks, the
               text itself (English sources) as its value.

The texts are read from the sources as the translator sees them: tr(),
QT_TR_NOOP(), QT_TRANSLATE_NOOP() and macros defined from it,
QCoreApplication::translate(), qsTr(), qsTranslate(), trans.trans() and every
<string> of the forms (.ui) not marked notr="true". Adjacent literals are
joined and escapes decoded as the compiler does. Texts without a letter
("0", "+", "<->") are not listed. The translator ignores contexts, so a text
needs one entry however many classes use it.
"""

import json
import re
import sys
import xml.parsers.expat
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = "src"
LANGUAGE_FOLDER = "resources/translations"

# Texts that Qt itself shows in the program's message boxes and dialogs (the
# standard buttons, in the generic and the GNOME spelling); the translator
# answers Qt's lookups too.
QT_TEXTS = ["OK", "&OK", "Cancel", "&Cancel", "&Yes", "&No", "Abort", "Close", "&Close"]

CPP_SUFFIXES = {".cpp", ".h"}
QML_SUFFIXES = {".qml", ".js"}

# Calls whose arguments are (text) and (context, text).
TEXT_CALLS = {"tr", "trUtf8", "qsTr", "QT_TR_NOOP", "QT_TR_NOOP_UTF8", "QT_TRID_NOOP"}
CONTEXT_CALLS = {"translate", "qsTranslate", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_NOOP_UTF8",
                 "QT_TRANSLATE_NOOP3", "QT_TRANSLATE_NOOP3_UTF8"}

DEFINE_MARKER = re.compile(
    r"^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]*\([ \t]*(\w+)[ \t]*\)[ \t]*"
    r"(QT_TRANSLATE_NOOP\w*|QT_TR_NOOP\w*)[ \t]*\((.*)\)[ \t]*$",
    re.M)


class Text:
    """One source text and every place it is used."""

    def __init__(self, source):
        self.source = source
        self.places = []  # (path relative to the root, line, context)

    def where(self):
        path, line, context = self.places[0]
        more = len(self.places) - 1
        return "%s:%d (%s)%s" % (path, line, context or "-",
                                 " and %d more" % more if more else "")


# --- Reading string literals ---------------------------------------------------------------

CPP_ESCAPES = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "'": 39,
               '"': 34, "?": 63, "0": 0}
JS_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def decode_cpp(body):
    """Decodes the body of an ordinary C++ literal (UTF-8 source, UTF-8 result)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e == "\n":
            i += 2
        elif e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        elif e in "uU":
            size = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + size], 16)).encode("utf-8")
            i += 2 + size
        else:
            out.append(CPP_ESCAPES.get(e, ord(e) if e else 92))
            i += 2
    return out.decode("utf-8", errors="replace")


def decode_js(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e == "\n":
            i += 2
        elif e == "x":
            out.append(chr(int(body[i + 2:i + 4], 16)))
            i += 4
        elif e == "u":
            if body[i + 2:i + 3] == "{":
                end = body.index("}", i)
                out.append(chr(int(body[i + 3:end], 16)))
                i = end + 1
            else:
                out.append(chr(int(body[i + 2:i + 6], 16)))
                i += 6
        else:
            out.append(JS_ESCAPES.get(e, e))
            i += 2
    return "".join(out)


# --- Tokens ----------------------------------------------------------------------------------

class Token:
    __slots__ = ("kind", "value", "line")

    def __init__(self, kind, value, line):
        self.kind = kind  # "id", "str", "op"
        self.value = value
        self.line = line


IDENT = re.compile(r"[A-Za-z_$][A-Za-z_0-9$]*")
NUMBER = re.compile(r"[0-9][0-9A-Za-z_.']*")
RAW_OPEN = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(')
PREFIXED_STRING = re.compile(r'(?:u8|u|U|L)"')
# After these a "/" in JavaScript starts a regular expression, not a division.
REGEX_BEFORE = set("(,=:[!&|?{};+-*%<>~^") | {None}


def tokenize(text, javascript):
    tokens = []
    i = 0
    line = 1
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if not javascript and c == "#" and at_line_start:
            # A preprocessor line (with its continuations) holds no call of ours;
            # marker macros are read apart.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if not javascript:
            raw = RAW_OPEN.match(text, i)
            if raw:
                closing = ")" + raw.group(1) + '"'
                end = text.find(closing, raw.end())
                end = n if end < 0 else end
                tokens.append(Token("str", text[raw.end():end], line))
                line += text.count("\n", i, end)
                i = end + len(closing)
                continue
            prefixed = PREFIXED_STRING.match(text, i)
            if prefixed:
                i = prefixed.end() - 1
                c = '"'
        if c in "\"'" or (javascript and c == "`"):
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n" and c != "`":
                    break  # an unterminated literal ends at the line's end
                j += 1
            body = text[i + 1:j]
            if c == '"' or javascript:
                value = decode_js(body) if javascript else decode_cpp(body)
                tokens.append(Token("str", value, line))
            else:
                tokens.append(Token("op", "char", line))
            line += body.count("\n")
            i = j + 1
            continue
        if javascript and c == "/":
            previous = tokens[-1] if tokens else None
            before = None if previous is None else (
                previous.value if previous.kind == "op" else
                ("return" if previous.value in ("return", "typeof") else "value"))
            if before in REGEX_BEFORE or before == "return":
                j = i + 1
                in_class = False
                while j < n and text[j] != "\n":
                    if text[j] == "\\":
                        j += 1
                    elif text[j] == "[":
                        in_class = True
                    elif text[j] == "]":
                        in_class = False
                    elif text[j] == "/" and not in_class:
                        break
                    j += 1
                tokens.append(Token("op", "regex", line))
                i = j + 1
                continue
        word = IDENT.match(text, i)
        if word:
            tokens.append(Token("id", word.group(0), line))
            i = word.end()
            continue
        number = NUMBER.match(text, i)
        if number:
            tokens.append(Token("op", "number", line))
            i = number.end()
            continue
        if text.startswith("::", i):
            tokens.append(Token("op", "::", line))
            i += 2
            continue
        tokens.append(Token("op", c, line))
        i += 1
    return tokens


def literal_argument(tokens, k):
    """The joined literals starting at tokens[k] when they make a whole argument:
    (text, index after them), else (None, k)."""
    parts = []
    j = k
    while j < len(tokens) and tokens[j].kind == "str":
        parts.append(tokens[j].value)
        j += 1
    if parts and j < len(tokens) and tokens[j].value in (",", ")"):
        return "".join(parts), j
    return None, k


# --- Sources ---------------------------------------------------------------------------------

class Collector:
    def __init__(self):
        self.texts = {}
        self.dynamic = []  # (path, line, call): a call whose text is not a literal

    def add(self, source, path, line, context):
        if not any(ch.isalpha() for ch in source):
            return
        text = self.texts.get(source)
        if text is None:
            text = self.texts[source] = Text(source)
        text.places.append((path, line, context))


def marker_macros(text):
    """Macros defined from QT_TRANSLATE_NOOP/QT_TR_NOOP: name -> context."""
    markers = {}
    for match in DEFINE_MARKER.finditer(text):
        name, parameter, target, arguments = match.groups()
        parts = [part.strip() for part in arguments.split(",")]
        if target.startswith("QT_TRANSLATE_NOOP") and len(parts) >= 2 and parts[1] == parameter:
            markers[name] = parts[0].strip('"')
        elif target.startswith("QT_TR_NOOP") and parts and parts[0] == parameter:
            markers[name] = ""
    return markers


def scan_code(collector, root, path, text, javascript):
    relative = path.relative_to(root).as_posix()
    tokens = tokenize(text, javascript)
    markers = {} if javascript else marker_macros(text)
    file_context = path.stem
    class_context = ""
    depth = 0
    for k, token in enumerate(tokens):
        if token.kind == "op":
            depth += token.value == "{"
            depth -= token.value == "}"
            continue
        if token.kind != "id":
            continue
        following = tokens[k + 1] if k + 1 < len(tokens) else None
        if following is None or following.value != "(":
            # "X::f(" at file level: the functions that follow belong to X.
            if (not javascript and depth == 0 and following is not None
                    and following.value == "::" and k + 3 < len(tokens)
                    and tokens[k + 3].value == "("):
                class_context = token.value
            continue
        name = token.value
        previous = tokens[k - 1] if k > 0 else None
        if previous is not None and previous.value == "." and not (
                name == "trans" and k > 1 and tokens[k - 2].value == "trans"):
            continue  # a method of some object, not the translator
        context = file_context if javascript else class_context
        if name in TEXT_CALLS or name in markers or (name == "trans" and javascript):
            source, _ = literal_argument(tokens, k + 2)
            if name in markers:
                context = markers[name]
            if source is not None:
                collector.add(source, relative, tokens[k + 2].line, context)
            elif name != "trans":
                collector.dynamic.append((relative, token.line, name))
        elif name in CONTEXT_CALLS:
            context_literal, after = literal_argument(tokens, k + 2)
            if context_literal is None or tokens[after].value != ",":
                continue  # not a translation (a matrix's translate(dx, dy))
            source, _ = literal_argument(tokens, after + 1)
            if source is not None:
                collector.add(source, relative, tokens[after + 1].line, context_literal)
            else:
                collector.dynamic.append((relative, token.line, name))


def scan_form(collector, root, path):
    """Every <string> of a form, unless marked notr="true"."""
    relative = path.relative_to(root).as_posix()
    parser = xml.parsers.expat.ParserCreate()
    state = {"context": "", "in_class": False, "class_depth": 0, "depth": 0,
             "string": None, "line": 0}

    def start(name, attributes):
        state["depth"] += 1
        if name == "class" and state["depth"] == 2:
            state["in_class"] = True
        elif name == "string" and attributes.get("notr") != "true":
            state["string"] = []
            state["line"] = parser.CurrentLineNumber

    def end(name):
        state["depth"] -= 1
        if name == "class":
            state["in_class"] = False
        elif name == "string" and state["string"] is not None:
            collector.add("".join(state["string"]), relative, state["line"], state["context"])
            state["string"] = None

    def data(chunk):
        if state["in_class"]:
            state["context"] += chunk.strip()
        elif state["string"] is not None:
            state["string"].append(chunk)

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = data
    parser.Parse(path.read_bytes(), True)


def collect(root=ROOT):
    collector = Collector()
    for path in sorted((root / SOURCES).rglob("*")):
        if not path.is_file():
            continue
        if path.suffix in CPP_SUFFIXES:
            scan_code(collector, root, path, path.read_text(encoding="utf-8"), False)
        elif path.suffix in QML_SUFFIXES:
            scan_code(collector, root, path, path.read_text(encoding="utf-8"), True)
        elif path.suffix == ".ui":
            scan_form(collector, root, path)
    for source in QT_TEXTS:
        collector.add(source, "Qt", 0, "standard buttons")
    return collector


# --- Language files --------------------------------------------------------------------------

PLACEHOLDER = re.compile(r"%(?:L?[1-9][0-9]?|n)")


def ordered(collector):
    """The texts in the order of their first place."""
    return sorted(collector.texts, key=lambda s: collector.texts[s].places[0])


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


def load_language(path):
    """(display name, key -> value, keys listed twice); ValueError when it is no language file."""
    document = json.loads(path.read_text(encoding="utf-8"))
    if not isinstance(document, dict) or not isinstance(document.get("trans", []), list):
        raise ValueError("not an object with a \"trans\" array")
    entries = {}
    duplicates = []
    for entry in document.get("trans", []):
        if not isinstance(entry, dict) or not isinstance(entry.get("key"), str):
            raise ValueError("an entry without a \"key\" text: %s" % quoted(entry))
        key = entry["key"]
        if key in entries:
            duplicates.append(key)
        entries[key] = entry.get("value")
    return document.get("lang", ""), entries, duplicates


def language_files(root):
    return sorted((root / LANGUAGE_FOLDER).glob("language_*.json"))


def entry_line(key, value):
    return "    " + json.dumps({"key": key, "value": value}, ensure_ascii=False) + ","


def problems_of(collector, path):
    """What keeps one language file from covering every text, one line each."""
    try:
        lang, entries, duplicates = load_language(path)
    except ValueError as error:
        return ["not a language file: %s" % error]
    problems = [] if isinstance(lang, str) and lang else ['no "lang" name']
    problems += ["%s is listed twice" % quoted(key) for key in duplicates]
    for source in ordered(collector):
        if source not in entries:
            problems.append("missing %s  (%s)" % (quoted(source), collector.texts[source].where()))
            continue
        value = entries[source]
        if not isinstance(value, str) or not value.strip():
            # An empty value would blank the text out on the screen.
            problems.append("empty value for %s" % quoted(source))
        elif sorted(PLACEHOLDER.findall(value)) != sorted(PLACEHOLDER.findall(source)):
            problems.append("placeholders differ: %s -> %s" % (quoted(source), quoted(value)))
    return problems


def check(collector, root):
    files = language_files(root)
    if not files:
        print("no language_*.json in %s" % LANGUAGE_FOLDER)
        return 1
    faults = 0
    for path in files:
        name = path.relative_to(root).as_posix()
        problems = problems_of(collector, path)
        if problems:
            print("%s: %d to mend" % (name, len(problems)))
            for problem in problems:
                print("  " + problem)
            faults += len(problems)
        try:
            _, entries, _ = load_language(path)
        except ValueError:
            continue
        for key in entries:
            if key not in collector.texts:
                print("%s: note: %s is no longer used" % (name, quoted(key)))
    if faults:
        print("%d to mend; scripts/translations.py missing prints the lines to fill in and paste"
              % faults)
        return 1
    print("every one of %d texts has an entry in %d language files"
          % (len(collector.texts), len(files)))
    return 0


def missing(collector, root):
    for path in language_files(root):
        lang, entries, _ = load_language(path)
        lines = [entry_line(source, "") for source in ordered(collector) if source not in entries]
        if lines:
            print("%s (%s):" % (path.relative_to(root).as_posix(), lang))
            print("\n".join(lines))
    return 0


def add_english(collector, root):
    for path in language_files(root):
        document = json.loads(path.read_text(encoding="utf-8"))
        if document.get("lang") != "English":
            continue
        have = {entry.get("key") for entry in document.get("trans", [])}
        for source in ordered(collector):
            if source not in have:
                document["trans"].append({"key": source, "value": source})
                print("added %s" % quoted(source))
        write_language(path, document)
    return 0


def write_language(path, document):
    """One entry a line, so that a change shows as one line in a diff."""
    lines = ["{", '  "lang": %s,' % quoted(document["lang"]), '  "trans": [']
    entries = document.get("trans", [])
    for index, entry in enumerate(entries):
        line = entry_line(entry["key"], entry["value"])
        lines.append(line if index + 1 < len(entries) else line[:-1])
    lines += ["  ]", "}", ""]
    path.write_text("\n".join(lines), encoding="utf-8")


def list_texts(collector, root):
    for source in ordered(collector):
        print(quoted(source))
        for path, line, context in collector.texts[source].places:
            print("    %s:%d (%s)" % (path, line, context or "-"))
    if collector.dynamic:
        print("\ncalls whose text is not a literal (their texts must be marked where they are"
              " written, with QT_TRANSLATE_NOOP or a macro made from it):")
        for path, line, name in collector.dynamic:
            print("    %s:%d %s()" % (path, line, name))
    return 0


def main(arguments):
    command = arguments[0] if arguments else "check"
    commands = {"check": check, "list": list_texts, "missing": missing,
                "add-english": add_english}
    if command not in commands or len(arguments) > 1:
        print(__doc__.split("\n\n")[1])
        return 2
    return commands[command](collect(ROOT), ROOT)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
