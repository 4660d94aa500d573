#!/usr/bin/env bash
# Builds qmlite/samples, C programs written for IBM MQ, with their own Makefile against
# qmlite's IBM MQ tree (MQINC, MQLIB, -lmqm_r and no other library) and runs them against a
# queue manager in a temporary home: a put and a get, requests answered through a temporary
# dynamic reply queue that is gone once the requester ends, a client connection refused
# with IBM's reason; and the library by its other name, loaded at run time, exporting the
# MQI only.
#   ibm_samples_test.sh SAMPLES_DIR MQM_DIR QMLITE_TOOL CC
set -uo pipefail
samples=$1 mqm=$2 qmlite=$3 cc=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/qmlite-samples.XXXXXX")
responder=
fail() {
  echo "FAIL: $*"
  echo "kept $work"
  [ -n "$responder" ] && kill "$responder" 2>/dev/null
  exit 1
}
expect() { # expect FILE TEXT: the output FILE holds the line TEXT
  grep -qxF -- "$2" "$1" || { cat "$1"; fail "$(basename "$1") has no line '$2'"; }
}

cp "$samples"/Makefile "$samples"/*.c "$samples"/*.h "$work/" || fail "cannot copy $samples"
make -C "$work" CC="$cc" CFLAGS="-O2 -Wall -Wextra -Werror" MQINC="$mqm/inc" \
  MQLIB="$mqm/lib64" >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "make failed"; }
needed=$(readelf -d "$work/putmsgs" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
[ "$needed" = "libc.so.6 libmqm_r.so " ] || fail "putmsgs needs '$needed'"

export QMLITE_HOME="$work/home" LD_LIBRARY_PATH="$mqm/lib64"
unset MQSERVER MQCCDTURL MQ_CONNECT_TYPE
"$qmlite" create QM1 --default >/dev/null || fail "qmlite create failed"
for command in "DEFINE QLOCAL(SAMPLE.Q)" "DEFINE QLOCAL(SAMPLE.REQUESTS)" \
               "DEFINE QMODEL(SAMPLE.REPLY.MODEL) DEFTYPE(TEMPDYN)"; do
  "$qmlite" mqsc QM1 "$command" >/dev/null || fail "qmlite mqsc $command failed"
done

# A put and a get.
printf 'first\nsecond\n' | "$work/putmsgs" SAMPLE.Q >"$work/put.out" || fail "putmsgs failed"
"$work/getmsgs" SAMPLE.Q QM1 1 >"$work/get.out" || { cat "$work/get.out"; fail "getmsgs failed"; }
expect "$work/get.out" "message <first>"
expect "$work/get.out" "message <second>"
expect "$work/get.out" "no more messages"

# Requests and their replies through a temporary dynamic queue.
"$work/respond" SAMPLE.REQUESTS QM1 2 >"$work/respond.out" &
responder=$!
printf 'one\ntwo\nthree\n' | "$work/request" SAMPLE.REQUESTS QM1 SAMPLE.REPLY.MODEL 10 \
  >"$work/request.out" || { cat "$work/request.out"; fail "request failed"; }
wait "$responder" || { cat "$work/respond.out"; fail "respond failed"; }
responder=
for word in ONE TWO THREE; do expect "$work/request.out" "response <$word>"; done
expect "$work/respond.out" "3 requests answered"
reply_queue=$(sed -n 's/^reply queue \(AMQ\.[0-9A-F]\{16\}\) *$/\1/p' "$work/request.out")
[ -n "$reply_queue" ] || { cat "$work/request.out"; fail "no reply queue named AMQ. and 16 digits"; }
"$work/getmsgs" "$reply_queue" QM1 0 >"$work/gone.out" &&
  fail "the temporary reply queue $reply_queue outlived its requester"
expect "$work/gone.out" "MQOPEN of $reply_queue ended with reason code 2085"

# A client connection is refused as where IBM MQ's client is missing.
MQSERVER='SYSTEM.DEF.SVRCONN/TCP/127.0.0.1(1414)' "$work/putmsgs" SAMPLE.Q </dev/null \
  >"$work/client.out" && fail "putmsgs connected as a client"
expect "$work/client.out" "MQCONN ended with reason code 2568"

# libmqm.so is the same library.
"$cc" -I"$mqm/inc" -o "$work/putmsgs_mqm" "$work/putmsgs.c" -L"$mqm/lib64" -lmqm ||
  fail "cannot link with -lmqm"
echo third | "$work/putmsgs_mqm" SAMPLE.Q QM1 >/dev/null || fail "putmsgs linked with -lmqm failed"
"$work/getmsgs" SAMPLE.Q QM1 0 >"$work/get2.out" || fail "getmsgs failed"
expect "$work/get2.out" "message <third>"

# Loaded at run time, as a program that chooses its MQ library does.
cat >"$work/load.c" <<'C'
#include <dlfcn.h>
#include <stdio.h>
#include <cmqc.h>
int main(void) {
  typedef void (*Conn)(PMQCHAR, PMQHCONN, PMQLONG, PMQLONG);
  typedef void (*Disc)(PMQHCONN, PMQLONG, PMQLONG);
  void *library = dlopen("libmqm_r.so", RTLD_NOW);
  if (!library) { printf("%s\n", dlerror()); return 1; }
  Conn conn = (Conn)dlsym(library, "MQCONN");
  Disc disc = (Disc)dlsym(library, "MQDISC");
  MQCHAR48 name = "QM1";
  MQHCONN hcon;
  MQLONG cc, rc;
  conn(name, &hcon, &cc, &rc);
  printf("MQCONN %d %d\n", (int)cc, (int)rc);
  disc(&hcon, &cc, &rc);
  printf("MQDISC %d %d\n", (int)cc, (int)rc);
  return dlclose(library);
}
C
"$cc" -I"$mqm/inc" -o "$work/load" "$work/load.c" -ldl || fail "cannot build load.c"
"$work/load" >"$work/load.out" || { cat "$work/load.out"; fail "load failed"; }
expect "$work/load.out" "MQCONN 0 0"
expect "$work/load.out" "MQDISC 0 0"

# The MQI and nothing else.
others=$(nm -D --defined-only "$mqm/lib64/libmqm_r.so" | awk '$3 !~ /^MQ/ { print $3 }')
[ -z "$others" ] || fail "libmqm_r.so exports more than the MQI: $others"

rm -rf "$work"
echo "the IBM MQ samples built against qmlite's libmqm_r.so and ran"
