#!/usr/bin/env bash
# Checks that the libraries under src/ depend one way:
#
#   scripts/check-layers.sh [ROOT]     (ROOT: the source tree, this one by default)
#
# - Every include in src/, "quoted" or <angled>, is resolved as the compiler
#   resolves it (a quoted one from the including file's folder first, then
#   from src/), and the path is normalised ("model/../mainwindow/x.h" is
#   mainwindow). The folder it lands in must be the file's own folder or a
#   lower layer of the list in src/CMakeLists.txt (ZORBIX_LAYERS); folders of
#   one layer are siblings and never include each other.
# - Inside core the folders keep a direction: model and document never
#   include editing.
# - common/<x> libraries use only platform; geometry uses nothing of ours.
# - The zorbix_* libraries a CMake file links (the DEPS of zorbix_add_library,
#   target_link_libraries, link_libraries) follow the same rules, and the
#   links hold no cycle.
#
# Prints file:line of each fault and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

LIST=src/CMakeLists.txt

# The layer list: the text of set(ZORBIX_LAYERS ...), one layer per quoted group
# or bare word.
layers_text=$(awk '/^set\(ZORBIX_LAYERS/ { on = 1 } on { print } on && /\)/ { exit }' "$LIST" |
    sed -e 's/^set(ZORBIX_LAYERS//' -e 's/).*$//' -e 's/#.*$//')
if [ -z "$layers_text" ]; then
    echo "$LIST: no ZORBIX_LAYERS list" >&2
    exit 1
fi
core_dirs=$(sed -n 's/.*zorbix_add_library(core DIRS \([a-z ]*\) DEPS.*/\1/p;
                    s/.*zorbix_add_library(core DIRS \([a-z ]*\)$/\1/p' "$LIST" | head -n 1)

# "folder=layer" pairs; core stands for its folders.
table=""
level=0
while IFS= read -r group; do
    [ -n "$group" ] || continue
    for dir in $group; do
        if [ "$dir" = core ]; then
            for c in $core_dirs; do table+="$c=$level "; done
        else
            table+="$dir=$level "
        fi
    done
    level=$((level + 1))
done < <(grep -oE '"[^"]*"|[A-Za-z0-9_]+' <<<"$layers_text" | tr -d '"')

status=0

# A folder of src/ that the list does not place has no layer to check against.
for d in src/*/; do
    d=${d#src/}
    d=${d%/}
    case " $table" in
    *" $d="*) ;;
    *)
        echo "src/$d: folder not in the layer list of $LIST"
        status=1
        ;;
    esac
done

# The shared rules, for includes and for links. folder_of gives the library
# folder of a path below src/ ("common/<x>" for the common libraries), empty
# for anything else; refusal prints why `from` may not use `to`, nothing
# when it may.
RULES='
function normalised(path,    n, parts, out, i, k, kept) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0 && kept[k] != "..") k--; else kept[++k] = ".."; continue }
        kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
}
function folder_of(path,    p, n) {
    if (substr(path, 1, 4) != "src/") return ""
    n = split(substr(path, 5), p, "/")
    if (n < 2) return ""
    if (p[1] == "common") return (n > 2) ? "common/" p[2] : ""
    return (p[1] in layer) ? p[1] : ""
}
function layer_of(f) { sub(/\/.*/, "", f); return (f in layer) ? layer[f] : -1 }
function top(f) { sub(/\/.*/, "", f); return f }
function refusal(from, to,    lf, lt) {
    if (from == to) return ""
    lf = layer_of(from); lt = layer_of(to)
    if (lf < 0 || lt < 0) return ""
    if (top(from) == "common")
        return (to == "platform") ? "" : "common libraries use only platform"
    if (from == "geometry") return "geometry uses nothing of ours"
    if (to == "editing" && (from == "model" || from == "document"))
        return from " must not use editing"
    if (lt == lf && (from in core) && (to in core)) return ""
    if (lt == lf) return "sibling of the same layer"
    if (lt > lf) return "higher layer"
    return ""
}
function exists(path,    line, r) {
    r = (getline line < path)
    close(path)
    return r >= 0
}
BEGIN {
    n = split(TABLE, pairs, " ")
    for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); layer[kv[1]] = kv[2] + 0 }
    m = split(CORE, cs, " ")
    for (i = 1; i <= m; i++) core[cs[i]] = 1
}
'

# Includes: "<file>:<line>:<text>" for every include line of src/.
includes=$(grep -rnE --include='*.h' --include='*.hh' --include='*.hpp' --include='*.hxx' \
    --include='*.c' --include='*.cc' --include='*.cpp' --include='*.cxx' --include='*.inl' \
    --include='*.ipp' --include='*.tpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' src || true)
if ! awk -v TABLE="$table" -v CORE="$core_dirs" "$RULES"'
    {
        first = index($0, ":"); rest = substr($0, first + 1)
        file = substr($0, 1, first - 1); line = substr(rest, 1, index(rest, ":") - 1)
        text = substr(rest, index(rest, ":") + 1)
        quoted = (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/)
        inc = text; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
        from = folder_of(file)
        if (from == "") next
        # The compiler tries the including file'"'"'s folder first for a quoted
        # include, then src/. The first candidate that exists is the one
        # compiled; when none exists, each is held to the rules.
        dir = file; sub(/\/[^\/]*$/, "", dir)
        nc = 0
        if (quoted) cand[++nc] = dir "/" inc
        cand[++nc] = "src/" inc
        chosen = 0
        for (i = 1; i <= nc && !chosen; i++) if (exists(cand[i])) chosen = i
        for (i = 1; i <= nc; i++) {
            if (chosen && i != chosen) continue
            to = folder_of(normalised(cand[i]))
            if (to == "") continue
            why = refusal(from, to)
            if (why != "") {
                printf "%s:%s: includes %s%s%s, which is %s (%s)\n", file, line,
                       quoted ? "\"" : "<", inc, quoted ? "\"" : ">", to, why
                bad = 1
                break
            }
        }
    }
    END { exit bad }' <<<"$includes"; then
    status=1
fi

# Links: "<file>:<line> <kind> <library> <dep>..." per linking command of a
# CMake file under src/; kind is "defines" for zorbix_add_library (its DEPS)
# and "links" for target_link_libraries and link_libraries. A command that
# names no library of ours (the program, a variable) has "-": it is checked
# as the folder of its CMake file.
mapfile -t cmake_files < <(find src \( -name CMakeLists.txt -o -name '*.cmake' \) | sort)
links=$(awk '
    # Every zorbix_<name> an argument holds, generator expressions included.
    function deps_in(word,    found) {
        found = ""
        while (match(word, /zorbix_[A-Za-z0-9_]+/)) {
            found = found " " substr(word, RSTART + 7, RLENGTH - 7)
            word = substr(word, RSTART + RLENGTH)
        }
        return found
    }
    function flush(    n, w, i, command, kind, name, out, indeps) {
        gsub(/[()]/, " ", text)
        n = split(text, w, /[[:space:]]+/)
        i = 1
        while (i <= n && w[i] == "") i++
        command = tolower(w[i]); name = "-"; out = ""
        if (command == "zorbix_add_library") {
            kind = "defines"; name = w[i + 1]; indeps = 0
            for (i += 2; i <= n; i++) {
                if (w[i] == "DEPS") { indeps = 1; continue }
                if (w[i] ~ /^[A-Z_]+$/) { indeps = 0; continue }
                if (indeps) out = out deps_in(w[i])
            }
        } else {
            kind = "links"
            if (command == "target_link_libraries") {
                if (w[i + 1] ~ /^zorbix_[A-Za-z0-9_]+$/) name = substr(w[i + 1], 8)
                i++
            }
            for (i++; i <= n; i++) out = out deps_in(w[i])
        }
        print FILENAME ":" start " " kind " " name out
        text = ""
    }
    FNR == 1 { text = "" }
    { sub(/#.*$/, "") }
    text == "" && tolower($0) ~ /^[[:space:]]*(zorbix_add_library|target_link_libraries|link_libraries)[[:space:]]*\(/ {
        text = $0; start = FNR; depth = gsub(/\(/, "(") - gsub(/\)/, ")")
        if (depth <= 0) flush()
        next
    }
    text != "" {
        text = text " " $0; depth += gsub(/\(/, "(") - gsub(/\)/, ")")
        if (depth <= 0) flush()
    }
    ' "${cmake_files[@]}")

# Each library is the folder that defines it (core: its folders).
if ! awk -v TABLE="$table" -v CORE="$core_dirs" "$RULES"'
    function folder_of_file(where,    path) {
        path = where; sub(/:[0-9]+$/, "", path); sub(/\/[^\/]*$/, "", path)
        return folder_of(path "/x")
    }
    {
        where[NR] = $1; name[NR] = $3; deps[NR] = ""
        for (i = 4; i <= NF; i++) deps[NR] = deps[NR] " " $i
        if ($2 == "defines")
            folder[$3] = ($3 == "core") ? "core" : folder_of_file($1)
    }
    END {
        for (r = 1; r <= NR; r++) {
            from = (name[r] in folder) ? folder[name[r]] : folder_of_file(where[r])
            if (from == "") continue
            n = split(deps[r], d, " ")
            for (i = 1; i <= n; i++) {
                if (!(d[i] in folder) || folder[d[i]] == "") continue
                to = folder[d[i]]
                if (from == "core" && (to in core)) continue
                why = refusal(from == "core" ? "model" : from, to == "core" ? "model" : to)
                if (why != "") {
                    printf "%s: %s links zorbix_%s (%s)\n", where[r],
                           name[r] != "-" ? "zorbix_" name[r] : from, d[i], why
                    bad = 1
                }
            }
        }
        exit bad
    }' <<<"$links"; then
    status=1
fi

# Cycles: tsort names the libraries of a loop on stderr.
cycle=$(awk '$3 != "-" { for (i = 4; i <= NF; i++) print $3, $i; print $3, $3 }' <<<"$links" |
    tsort 2>&1 >/dev/null || true)
if [ -n "$cycle" ]; then
    echo "src/*/CMakeLists.txt: the links hold a cycle:"
    grep -v 'input contains a loop' <<<"$cycle" | sed 's/^tsort: /  zorbix_/'
    status=1
fi

if [ "$status" -eq 0 ]; then
    echo "check-layers: ok"
fi
exit "$status"
