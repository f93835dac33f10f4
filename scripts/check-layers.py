#!/usr/bin/env python3
"""Checks that the libraries under src/ depend one way.

Usage: scripts/check-layers.py [--build BUILD] [ROOT]

The layers are the table under "## Layers" in ROOT/CONTRIBUTING.md (ROOT: this
source tree by default): a folder may use its own folder and the folders of
lower layers; folders of one layer are siblings and never use each other. The
folders of core make one library and may use each other, except that model
and document never use editing. A common/<x> library uses only platform;
geometry uses nothing of ours. Every folder of src/ must have its row.

Without --build, the include lines of src/ as they are written (a fast check
before a build): comments and continued lines are read as the compiler reads
them, each include is resolved as the compiler resolves it (a quoted one from
the including file's folder first, then from src/), and an include that names
no file (a macro) is refused, since only the build could tell what it reads.

With --build, what the build in BUILD really does, whatever the text of the
files says: the libraries CMake links each library of src/ with (its link
graph, --graphviz), the sources each compiles (its file API, with the CMake
line that named them) and every file of src/ the compiler read for each
object (Ninja's record of the compiler's dependency files). CMake runs once
more on BUILD to report. The build must be complete and current: an object
that is missing or older than a file it read is reported.

Prints each fault with its place and exits 1 when there is one.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp", ".tpp"}
QUERY_CLIENT = "client-zorbix"
CORE_LIBRARY = "zorbix_core"
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY",
                 "INTERFACE_LIBRARY", "EXECUTABLE"}


class Layers:
    """The layer table of CONTRIBUTING.md and the rules between folders."""

    def __init__(self, root):
        self.level = {}  # folder ("common" for every common/<x>) -> layer number
        self.core = []  # the folders of core, in the table's order
        self.faults = []
        contributing = root / "CONTRIBUTING.md"
        try:
            text = contributing.read_text(encoding="utf-8")
        except OSError as error:
            self.faults.append(f"{contributing}: {error.strerror}")
            return
        section = re.search(r"^## Layers\n(.*?)(?=^## )", text + "\n## ", re.S | re.M)
        rows = [line for line in (section.group(1) if section else "").splitlines()
                if line.startswith("|")]
        for number, row in enumerate(rows[2:]):  # past the header and its rule
            cells = [cell.strip() for cell in row.strip("|").split("|")]
            if len(cells) < 2:
                continue
            folders = [name.split("/")[0] for name in re.findall(r"`([^`]+)`", cells[1])]
            for folder in folders:
                self.level[folder] = number
            if cells[0] == "core":
                self.core = folders
        if not self.level:
            self.faults.append(f"{contributing.name}: no layer table under \"## Layers\"")
        elif not self.core:
            self.faults.append(f"{contributing.name}: the layer table has no core row")
        for folder in sorted(p.name for p in (root / "src").iterdir() if p.is_dir()):
            if folder not in self.level:
                self.faults.append(f"src/{folder}: folder not in the layer table of "
                                   f"{contributing.name}")

    @staticmethod
    def folder_of(path):
        """The library folder of a path relative to the root ("common/<x>" for
        the common libraries); None for anything outside them."""
        parts = Path(path).parts
        if len(parts) < 3 or parts[0] != "src":
            return None
        if parts[1] == "common":
            return "common/" + parts[2] if len(parts) > 3 else None
        return parts[1]

    def refusal(self, user, used):
        """Why folder user may not use folder used; None when it may. "core"
        stands for core as a whole, the library of its folders."""
        if user == used:
            return None
        top_user, top_used = (self.core[0] if folder == "core" else folder.split("/")[0]
                              for folder in (user, used))
        if top_user not in self.level or top_used not in self.level:
            return None
        if top_user == "common":
            return None if used == "platform" else "common libraries use only platform"
        if user == "geometry":
            return "geometry uses nothing of ours"
        if used == "editing" and user in ("model", "document"):
            return f"{user} must not use editing"
        if top_user in self.core and top_used in self.core:
            return None
        if self.level[top_used] == self.level[top_user]:
            return "sibling of the same layer"
        if self.level[top_used] > self.level[top_user]:
            return "higher layer"
        return None


# --- The include lines as written -----------------------------------------------------

# A comment, a raw string, a string or a character literal, in the order the
# compiler would find them.
TOKENS = re.compile(
    r"//[^\n]*"  # a line comment
    r"|/\*.*?(?:\*/|\Z)"  # a block comment
    r'|(?<!\w)R"(?P<d>[^()\\ ]{0,16})\(.*?\)(?P=d)"'  # a raw string
    r'|"(?:\\.|[^"\\\n])*"'  # a string
    r"|'(?:\\.|[^'\\\n])*'",  # a character
    re.S)


def logical_lines(text):
    """The lines of a C++ file as the preprocessor sees them: continued lines
    joined and each comment a blank (literals kept), each with the number of
    the line it starts on."""
    # "\x00" stands for a line end that does not end the logical line.
    text = re.sub(r"\\\r?\n", "\x00", text)

    def blank(match):
        # A comment is a blank and a raw string an empty one; the lines they
        # span still count.
        token = match.group(0)
        ends = "\x00" * (token.count("\n") + token.count("\x00"))
        if token.startswith("/"):
            return " " + ends
        return '""' + ends if token.startswith("R") else token

    lines = []
    number = 1
    for line in TOKENS.sub(blank, text).split("\n"):
        lines.append((number, line.replace("\x00", "")))
        number += 1 + line.count("\x00")
    return lines


INCLUDE = re.compile(r"^\s*#\s*include\b\s*(.*)$")

# An include folder CMake is told of: include_directories(...) or
# target_include_directories(<target> ...), up to its closing parenthesis.
INCLUDE_FOLDERS = re.compile(r"\b(target_include_directories|include_directories)\s*\(([^)]*)\)",
                             re.I)
CMAKE_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "BEFORE", "AFTER", "SYSTEM"}


def include_folders(root, folder):
    """The include folders the CMake files of a folder of src/ and of the
    folders above it (up to src/) add, as written: literal paths, relative to
    their CMake file's folder or through the source-folder variables. A path
    made of other variables is left to the build check."""
    src = root / "src"
    found = []
    here = folder
    chain = []
    while True:
        chain.append(here)
        if here == src or src not in here.parents:
            break
        here = here.parent
    for directory in reversed(chain):
        for cmake in sorted(directory.glob("*.cmake")) + [directory / "CMakeLists.txt"]:
            try:
                text = cmake.read_text(encoding="utf-8", errors="replace")
            except OSError:
                continue
            text = re.sub(r"#[^\n]*", "", text)
            for match in INCLUDE_FOLDERS.finditer(text):
                arguments = re.findall(r'"[^"]*"|[^\s"]+', match.group(2))
                if match.group(1).lower() == "target_include_directories":
                    arguments = arguments[1:]
                for argument in arguments:
                    argument = argument.strip('"')
                    if argument.upper() in CMAKE_KEYWORDS:
                        continue
                    argument = re.sub(r"^\$<BUILD_INTERFACE:(.*)>$", r"\1", argument)
                    for name in ("PROJECT_SOURCE_DIR", "CMAKE_SOURCE_DIR"):
                        argument = argument.replace("${" + name + "}", str(root))
                    for name in ("CMAKE_CURRENT_SOURCE_DIR", "CMAKE_CURRENT_LIST_DIR"):
                        argument = argument.replace("${" + name + "}", str(directory))
                    if not argument or "$" in argument:
                        continue
                    path = Path(argument)
                    found.append(Path(os.path.normpath(path if path.is_absolute()
                                                       else directory / path)))
    return found


def check_sources(root, layers):
    faults = []
    src = root / "src"
    folders = {}  # a folder of src/ -> the include folders its files compile with
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        file = path.relative_to(root).as_posix()
        user = layers.folder_of(file)
        if user is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in logical_lines(text):
            match = INCLUDE.match(line)
            if not match:
                continue
            argument = match.group(1).strip()
            named = re.match(r'"([^"]+)"|<([^>]+)>', argument)
            if not named:
                faults.append(f"{file}:{number}: includes {argument or 'nothing'}, which names no "
                              "file (an include through a macro: write the file's name)")
                continue
            quoted = named.group(1) is not None
            name = named.group(1) or named.group(2)
            shown = f'"{name}"' if quoted else f"<{name}>"
            # The compiler tries the including file's folder first for a quoted
            # include, then src/, then the include folders CMake adds. The first
            # that exists is the one compiled; when none exists, each of the
            # first two is held to the rules (a file still to be written).
            if path.parent not in folders:
                folders[path.parent] = [d for d in include_folders(root, path.parent)
                                        if d != src]
            candidates = ([path.parent / name] if quoted else []) + [src / name]
            existing = [c for c in candidates + [d / name for d in folders[path.parent]]
                        if c.exists()]
            for candidate in existing[:1] or candidates:
                relative = os.path.relpath(os.path.normpath(candidate), root)
                used = layers.folder_of(Path(relative).as_posix())
                why = used and layers.refusal(user, used)
                if why:
                    faults.append(f"{file}:{number}: includes {shown}, which is {used} ({why})")
                    break
    return faults


# --- What the build does ----------------------------------------------------------------

def run_cmake(build, graph):
    """Runs CMake again on the build folder, asking for its code model (the
    file API) and for its link graph in graph."""
    query = build / ".cmake" / "api" / "v1" / "query" / QUERY_CLIENT / "codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    run = subprocess.run(["cmake", f"--graphviz={graph}", str(build)], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        raise LookupError(f"{build}: CMake failed:\n{run.stdout}")


class Codemodel:
    """The targets of CMake's file API reply for one build folder."""

    def __init__(self, build):
        replies = build / ".cmake" / "api" / "v1" / "reply"
        indexes = sorted(replies.glob("index-*.json"))
        if not indexes:
            raise LookupError(f"{build}: CMake wrote no file API reply")
        index = json.loads(indexes[-1].read_text(encoding="utf-8"))
        reply = index.get("reply", {}).get(QUERY_CLIENT, {}).get("codemodel-v2", {})
        if "jsonFile" not in reply:
            raise LookupError(f"{build}: CMake's reply holds no code model")
        model = json.loads((replies / reply["jsonFile"]).read_text(encoding="utf-8"))
        self.source_root = Path(model["paths"]["source"])
        self.targets = {}  # name -> target object
        for entry in model["configurations"][0]["targets"]:
            target = json.loads((replies / entry["jsonFile"]).read_text(encoding="utf-8"))
            self.targets[target["name"]] = target
        self.names = {target["id"]: name for name, target in self.targets.items()}

    def relative(self, path):
        """A path of the reply relative to the source root, "/"-separated."""
        absolute = Path(path) if Path(path).is_absolute() else self.source_root / path
        return os.path.relpath(os.path.normpath(absolute), self.source_root).replace(os.sep, "/")

    @staticmethod
    def where(target, backtrace):
        """The outermost CMake line under src/ of a backtrace: the call in a
        folder's CMakeLists.txt rather than the helper function it reached."""
        graph = target["backtraceGraph"]
        found = None
        node = graph["nodes"][backtrace] if backtrace is not None else None
        while node is not None:
            file = graph["files"][node["file"]].replace("\\", "/")
            if "line" in node and file.startswith("src/"):
                found = f"{file}:{node['line']}"
            node = graph["nodes"][node["parent"]] if "parent" in node else None
        return found


def link_graph(path):
    """[(user, used)] for each link CMake's graph holds, by target name."""
    text = path.read_text(encoding="utf-8")
    labels = dict(re.findall(r'^\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]*)"', text, re.M))
    return [(labels.get(a), labels.get(b))
            for a, b in re.findall(r'^\s*"(\w+)"\s*->\s*"(\w+)"', text, re.M)]


def ninja_deps(build):
    """{object: (valid, [files read, the source first])} as Ninja recorded
    them, the paths as the compiler wrote them (relative to the build folder
    or absolute)."""
    run = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise LookupError(f"{build}: ninja -t deps failed: {run.stderr.strip()}")
    deps = {}
    files = None
    for line in run.stdout.splitlines():
        if not line.strip():
            files = None
        elif not line[0].isspace():
            name, _, status = line.partition(": #deps")
            files = []
            deps[name] = (status.rstrip().endswith("(VALID)"), files)
        elif files is not None:
            files.append(line.strip())
    return deps


def check_build(root, build, layers):
    try:
        with tempfile.TemporaryDirectory() as folder:
            graph = Path(folder) / "links.dot"
            run_cmake(build, graph)
            links = link_graph(graph)
        model = Codemodel(build)
        deps = ninja_deps(build)
    except (LookupError, OSError, ValueError, KeyError) as error:
        return [str(error)]
    if model.source_root.resolve() != root:
        return [f"{build}: a build of {model.source_root}, not of {root}"]

    # The libraries and programs of src/: name -> (their folders, the folder
    # that stands for them as a whole: "core" for core).
    libraries = {}
    for name, target in model.targets.items():
        if target["type"] not in LIBRARY_TYPES:
            continue
        if name == CORE_LIBRARY:
            libraries[name] = (set(layers.core), "core")
            continue
        folder = layers.folder_of(target["paths"]["source"].replace("\\", "/") + "/CMakeLists.txt")
        if folder:
            libraries[name] = ({folder}, folder)
    faults = []

    # Links, as CMake resolved them (variables, generator expressions and
    # folder-wide links included), at the CMake line that asked for them when
    # CMake recorded it.
    for user, used in links:
        if user not in libraries or used not in libraries or user == used:
            continue
        why = layers.refusal(libraries[user][1], libraries[used][1])
        if not why:
            continue
        target = model.targets[user]
        place = next((Codemodel.where(target, d.get("backtrace"))
                      for d in target.get("dependencies", [])
                      if model.names.get(d["id"]) == used), None)
        place = place or target["paths"]["source"].replace("\\", "/") + "/CMakeLists.txt"
        faults.append(f"{place}: {user} links {used}, which is {libraries[used][1]} ({why})")

    # Sources: a library compiles and lists only files of its own folders.
    compiled = {}
    for name, (folders, _) in libraries.items():
        target = model.targets[name]
        compiled[name] = set()
        for source in target.get("sources", []):
            path = model.relative(source["path"])
            if "compileGroupIndex" in source:
                compiled[name].add(os.path.normpath(root / path))
            folder = layers.folder_of(path)
            if not source.get("isGenerated") and folder not in folders:
                place = Codemodel.where(target, source.get("backtrace")) or name
                faults.append(f"{place}: {name} compiles {path}, which is "
                              f"{folder or 'no library'} (a source of another folder)")

    # Reads: every file of src/ the compiler read for an object of a library.
    # The object of a source of another folder is held to its library's rules.
    built = {name: set() for name in libraries}
    unbuilt = []
    mtimes = {}

    def mtime(path):
        if path not in mtimes:
            try:
                mtimes[path] = os.stat(path).st_mtime_ns
            except OSError:
                mtimes[path] = None
        return mtimes[path]

    for obj, (valid, files) in sorted(deps.items()):
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
        if not match or match.group(1) not in libraries or not files:
            continue
        name = match.group(1)
        folders, whole = libraries[name]
        paths = [os.path.normpath(build / file) for file in files]
        built[name].add(paths[0])
        made = mtime(os.path.normpath(build / obj))
        newer = [path for path in paths if made is None or (mtime(path) or 0) > made]
        if not valid or newer:
            unbuilt.append(obj + (f" (older than {newer[0]})" if newer else ""))
            continue
        source = os.path.relpath(paths[0], root).replace(os.sep, "/")
        home = layers.folder_of(source)
        user = home if home in folders else whole
        shown = source if home else os.path.relpath(paths[0], build).replace(os.sep, "/")
        for path in paths[1:]:
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            used = layers.folder_of(relative)
            why = used and layers.refusal(user, used)
            if why:
                faults.append(f"{shown}: {name} reads {relative}, which is {used} ({why})")
    for name in sorted(libraries):
        for source in sorted(compiled[name] - built[name]):
            unbuilt.append(f"{name}: {os.path.relpath(source, root)}")
    if unbuilt:
        faults.append(f"{build}: not built, or changed since (build first): "
                      + ", ".join(unbuilt[:5]) + (" ..." if len(unbuilt) > 5 else ""))
    return faults


def main(argv):
    args = list(argv)
    build = None
    if args[:1] == ["--build"] and len(args) >= 2:
        build = Path(args[1]).resolve()
        args = args[2:]
    if len(args) > 1 or (args and args[0].startswith("-")):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = Path(args[0] if args else Path(__file__).resolve().parent.parent).resolve()
    layers = Layers(root)
    faults = list(layers.faults)
    if not faults:
        faults += check_build(root, build, layers) if build else check_sources(root, layers)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("check-layers: ok" + (f" (the build in {build})" if build else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
