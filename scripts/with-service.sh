#!/usr/bin/env bash
# Runs the program against its online service (scripts/run.sh calls it after the build):
#
#   scripts/with-service.sh STANDIN PROGRAM [--services FILE] [ARGUMENTS...]
#
# - With --services FILE the service FILE configures is used; nothing is started.
# - So is the file ZORBIX_SERVICE_CONFIG names, or a services.ini beside the
#   program that names a service (a filled "ApiBase").
# - Otherwise STANDIN, the local stand-in of the service, is started on
#   127.0.0.1 so that the program can be tried out. It serves only the user who
#   started it: its TLS key, the CA the program trusts and the secret the user
#   signs in with are made at the first start and kept, with the designs saved
#   to it, in ZORBIX/local-service under the user's data folder, readable by
#   that user alone; the program finds the sign-in filled in. The service stops
#   when the program ends.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 STANDIN PROGRAM [--services FILE] [ARGUMENTS...]" >&2
    exit 2
fi
standin=$1
program=$2
shift 2

if [ "${1:-}" = --services ]; then
    if [ $# -lt 2 ] || [ ! -f "$2" ]; then
        echo "--services needs the service configuration file: ${2:-(none)}" >&2
        exit 2
    fi
    ZORBIX_SERVICE_CONFIG=$(realpath "$2")
    export ZORBIX_SERVICE_CONFIG
    shift 2
    exec "$program" "$@"
fi
if [ -n "${ZORBIX_SERVICE_CONFIG:-}" ]; then
    exec "$program" "$@"
fi
beside="$(dirname "$program")/services.ini"
if [ -f "$beside" ] && grep -qE '^[[:space:]]*ApiBase[[:space:]]*=[[:space:]]*[^[:space:];]' "$beside"; then
    exec "$program" "$@"
fi

# --- The local stand-in -------------------------------------------------------------------
fixtures="$(cd "$(dirname "$0")/.." && pwd)/tools/standin/fixtures"
data="${XDG_DATA_HOME:-$HOME/.local/share}/ZORBIX/local-service"
tls="$data/tls"
# Keys, designs and the upload keys of the configuration: the user's alone.
umask 077
mkdir -p "$tls"
export ZORBIX_SERVICE_CONFIG="$data/services.ini"

# One program runs at a time; a second start finds the service in use and
# lets the program say that it is already running.
exec 9>"$data/lock"
if ! flock -n 9; then
    echo "The local service is in use by a program that is already running." >&2
    exec 9>&-
    exec "$program" "$@"
fi

# A CA that signs one key for 127.0.0.1 and is then thrown away, so that the
# trust the program gives it covers nothing else.
make_tls() {
    local work
    work=$(mktemp -d "$tls/new.XXXXXX")
    printf '%s\n' "subjectAltName=IP:127.0.0.1" "basicConstraints=CA:FALSE" \
        "keyUsage=digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" >"$work/leaf.ext"
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -keyout "$work/ca.key" -out "$work/ca.pem" -days 3650 \
        -subj "/CN=ZORBIX local service CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req "${ec[@]}" -keyout "$work/leaf.key" -out "$work/leaf.csr" -subj "/CN=127.0.0.1" \
        2>/dev/null
    openssl x509 -req -in "$work/leaf.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial 1 \
        -days 3650 -extfile "$work/leaf.ext" -out "$work/leaf.pem" 2>/dev/null
    mv "$work/ca.pem" "$work/leaf.key" "$work/leaf.pem" "$tls/"
    rm -rf "$work"
}
if [ ! -s "$tls/leaf.pem" ] || [ ! -s "$tls/leaf.key" ] || [ ! -s "$tls/ca.pem" ] ||
    ! openssl x509 -checkend 86400 -noout -in "$tls/leaf.pem" >/dev/null 2>&1; then
    make_tls
fi

out="$data/service.out"
: >"$out"
# The secret is made by the service at its first start and handed to the
# program through the configuration it writes.
"$standin" --cert "$tls/leaf.pem" --key "$tls/leaf.key" --keep "$data/designs" \
    --secret "$tls/secret" --write-config "$ZORBIX_SERVICE_CONFIG" --ca "$tls/ca.pem" \
    >"$out" 2>"$data/service.log" &
service=$!
stop_service() {
    kill "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
}
trap stop_service EXIT

# "PORT <n>" once it listens and the configuration is written.
for _ in $(seq 600); do
    grep -q '^PORT ' "$out" && break
    if ! kill -0 "$service" 2>/dev/null; then
        echo "The local service did not start:" >&2
        cat "$data/service.log" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^PORT ' "$out"; then
    echo "The local service did not answer within a minute." >&2
    exit 1
fi

account=$(sed -n 's/.*"account": *"\([^"]*\)".*/\1/p' "$fixtures/users.json" | head -n 1)
echo "Local service on https://127.0.0.1:$(sed -n 's/^PORT //p' "$out" | head -n 1)" \
    "(saved designs are kept in $data)."
echo "Sign in with the account $account: the program fills it in with its password," \
    "which is kept in $tls/secret."

status=0
"$program" "$@" || status=$?
exit "$status"
