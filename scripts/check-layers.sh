#!/usr/bin/env bash
# Checks that the libraries under src/ depend one way.
#
# - Every #include "<folder>/..." in src/ must point to the file's own folder or
#   to a lower layer of the list in src/CMakeLists.txt (ZORBIX_LAYERS); folders
#   of one layer are siblings and never include each other.
# - Inside core the folders keep a direction: model and document never include
#   editing.
# - common/<x> libraries use only platform; geometry uses nothing of ours.
# - The zorbix_* libraries named in DEPS follow the same rules, and the DEPS
#   lists hold no cycle.
#
# Prints file:line of each fault and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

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

# The shared rule, for includes and for DEPS: prints a reason when `from` may
# not use `to`, nothing when it may.
RULES='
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
BEGIN {
    n = split(TABLE, pairs, " ")
    for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); layer[kv[1]] = kv[2] + 0 }
    m = split(CORE, cs, " ")
    for (i = 1; i <= m; i++) core[cs[i]] = 1
}
'

# Includes.
if ! grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' src |
    awk -v TABLE="$table" -v CORE="$core_dirs" "$RULES"'
    {
        # src/<folder>/...:<line>:#include "<target>"
        split($0, parts, ":")
        file = parts[1]; line = parts[2]
        np = split(file, p, "/")
        from = p[2]
        if (from == "common" && np > 3) from = "common/" p[3]
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
        nt = split(inc, t, "/")
        to = t[1]
        if (to == "common" && nt > 2) to = "common/" t[2]
        why = refusal(from, to)
        if (why != "") {
            printf "%s:%s: includes \"%s\" (%s)\n", file, line, inc, why
            bad = 1
        }
    }
    END { exit bad }'; then
    status=1
fi

# DEPS lists: "<file>:<line> <library> <folder> <dep>..." per zorbix_add_library call.
deps=$(find src -name CMakeLists.txt | sort | while read -r f; do
    awk -v FILE="$f" '
    function flush() {
        if (text == "") return
        gsub(/[()]/, " ", text)
        n = split(text, w, /[[:space:]]+/)
        name = ""; out = ""; indeps = 0
        for (i = 1; i <= n; i++) {
            if (w[i] == "zorbix_add_library") { name = w[i + 1]; continue }
            if (w[i] == "DEPS") { indeps = 1; continue }
            if (w[i] == "DIRS") { indeps = 0; continue }
            if (indeps && w[i] ~ /^zorbix_/) out = out " " substr(w[i], 8)
        }
        print FILE ":" start " " name out
        text = ""
    }
    /zorbix_add_library\(/ && !/^[[:space:]]*#/ { text = $0; start = NR; if ($0 ~ /\)/) flush(); next }
    text != "" { text = text " " $0; if ($0 ~ /\)/) flush() }
    ' "$f"
done)

# The folder each library is built from (core: its own name).
if ! awk -v TABLE="$table" -v CORE="$core_dirs" "$RULES"'
    {
        where = $1; name = $2
        dir = where; sub(/^src\//, "", dir); sub(/\/?CMakeLists\.txt:.*$/, "", dir)
        folder[name] = (name == "core" || dir == "") ? name : dir
        line[name] = where
        list[name] = ""
        for (i = 3; i <= NF; i++) list[name] = list[name] " " $i
    }
    END {
        layer["core"] = layer[CORE_FIRST()]
        for (name in list) {
            n = split(list[name], d, " ")
            for (i = 1; i <= n; i++) {
                if (!(d[i] in folder)) continue
                from = folder[name]; to = folder[d[i]]
                if (from == "core" && (to in core)) continue
                why = refusal(from == "core" ? "model" : from, to == "core" ? "model" : to)
                if (why != "") {
                    printf "%s: zorbix_%s links zorbix_%s (%s)\n", line[name], name, d[i], why
                    bad = 1
                }
            }
        }
        exit bad
    }
    function CORE_FIRST(   c) { split(CORE, c, " "); return c[1] }' <<<"$deps"; then
    status=1
fi

# Cycles: tsort names the libraries of a loop on stderr.
cycle=$(awk '{ for (i = 3; i <= NF; i++) print $2, $i; print $2, $2 }' <<<"$deps" |
    tsort 2>&1 >/dev/null || true)
if [ -n "$cycle" ]; then
    echo "src/*/CMakeLists.txt: the DEPS lists hold a cycle:"
    grep -v 'input contains a loop' <<<"$cycle" | sed 's/^tsort: /  zorbix_/'
    status=1
fi

if [ "$status" -eq 0 ]; then
    echo "check-layers: ok"
fi
exit "$status"
