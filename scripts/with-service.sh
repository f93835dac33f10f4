#!/usr/bin/env bash
# Runs the program against its online service (scripts/run.sh calls it after the build):
#
#   scripts/with-service.sh STANDIN PROGRAM [--services FILE] [ARGUMENTS...]
#
# - With --services FILE the service FILE configures is used; nothing is started.
# - So is the file ZORBIX_SERVICE_CONFIG names, or a services.ini beside the
#   program that names a service (a filled "ApiBase").
# - Otherwise STANDIN, the local stand-in of the service, is started on
#   127.0.0.1 so that the program can be tried out, and beside it the local
#   image service that removes backgrounds for tracing (image-standin, found
#   beside STANDIN's folder or named by ZORBIX_IMAGE_STANDIN). The service
#   serves only the user who started it: its TLS key, the CA the program trusts
#   and the secret the user signs in with are made at the first start and kept,
#   with the designs saved to it, in ZORBIX/local-service under the user's data
#   folder, readable by that user alone; the program finds the sign-in filled
#   in. The services stop when the program ends, and a signal that ends this
#   script is passed on to the program first.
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
imagestandin=${ZORBIX_IMAGE_STANDIN:-"$(dirname "$standin")/../image-standin/image-standin"}
data="${XDG_DATA_HOME:-$HOME/.local/share}/ZORBIX/local-service"
tls="$data/tls"
# Keys, designs and the upload keys of the configuration are the user's alone;
# the program itself saves with the user's own umask.
user_umask=$(umask)
umask 077
mkdir -p "$tls"
export ZORBIX_SERVICE_CONFIG="$data/services.ini"

# One program runs at a time; a second start finds the service in use and
# lets the program say that it is already running.
exec 9>"$data/lock"
if ! flock -n 9; then
    echo "The local service is in use by a program that is already running." >&2
    exec 9>&-
    umask "$user_umask"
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
image_service=
stop_service() {
    for pid in $image_service $service; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

# The image service names itself in the configuration and checks the login
# tokens it is sent with the service; it prints its address once it listens.
if [ -x "$imagestandin" ]; then
    image_out="$data/image-service.out"
    : >"$image_out"
    "$imagestandin" --service-config "$ZORBIX_SERVICE_CONFIG" >"$image_out" \
        2>"$data/image-service.log" &
    image_service=$!
    for _ in $(seq 600); do
        [ -s "$image_out" ] && break
        kill -0 "$image_service" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$image_out" ]; then
        echo "The local image service did not start; tracing cannot remove backgrounds:" >&2
        cat "$data/image-service.log" >&2
    fi
else
    echo "No local image service ($imagestandin); tracing cannot remove backgrounds." >&2
fi

account=$(sed -n 's/.*"account": *"\([^"]*\)".*/\1/p' "$fixtures/users.json" | head -n 1)
echo "Local service on https://127.0.0.1:$(sed -n 's/^PORT //p' "$out" | head -n 1)" \
    "(saved designs are kept in $data)."
echo "Sign in with the account $account: the program fills it in with its password," \
    "which is kept in $tls/secret."

# The program runs as a child, so that the services can be stopped after it;
# a signal that would end this script ends the program first (as a background
# child it ignores SIGINT, so each is passed on as SIGTERM), and the script
# waits for it.
umask "$user_umask"
"$program" "$@" &
program_pid=$!
trap 'kill -s TERM "$program_pid" 2>/dev/null || true' TERM INT HUP
status=
while [ -z "$status" ]; do
    if wait "$program_pid"; then
        status=0
    else
        waited=$?
        # Interrupted by a signal while the program still runs: wait on.
        kill -0 "$program_pid" 2>/dev/null && continue
        # Ended: its own status, unless that wait was the interrupted one.
        if wait "$program_pid" 2>/dev/null; then status=0; else
            again=$?
            if [ "$again" -eq 127 ]; then status=$waited; else status=$again; fi
        fi
    fi
done
exit "$status"
