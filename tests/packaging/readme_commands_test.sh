#!/usr/bin/env bash
# Runs every ```sh block of the README against qmlite, each in a fresh home, from a
# folder where build/ is the build under test, so the README cannot drift from what the
# programs do. A block preceded by a "<!-- README test: skip, WHY -->" line is not run
# (IBM MQ commands, and the commands CI runs itself). The examples post to
# http://127.0.0.1:9200/, where an Elasticsearch would listen: a small recording listener
# takes a free port of its own instead, and the blocks run with their URLs rewritten to it,
# so that nothing else on the machine that holds 9200 can change the result.
#   readme_commands_test.sh README.md SOURCE_DIR BUILD_DIR
set -euo pipefail
readme=$1 source_dir=$2 build_dir=$3

command -v python3 >/dev/null || { echo "python3 not found: scripts/install-deps installs it"; exit 1; }
work=$(mktemp -d /tmp/vantrel-readme.XXXXXX)
listener_pid=
finish() {
  status=$?
  if [ -n "$listener_pid" ]; then kill "$listener_pid" 2>/dev/null || true; fi
  if [ $status -eq 0 ] || [ $status -eq 77 ]; then rm -rf "$work"; else echo "kept $work"; fi
  exit $status
}
trap finish EXIT

cat > "$work/listener.py" <<'PY'
import http.server, os, sys
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open(sys.argv[1], "ab") as f:
            f.write(self.path.encode() + b" " + body + b"\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
try:
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
except OSError as e:
    # Only a machine that forbids listening on the loopback gets here.
    print("cannot listen on 127.0.0.1, so the README's examples cannot run: skipped:", e)
    sys.exit(77)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
PY
python3 "$work/listener.py" "$work/received" "$work/ready" &
listener_pid=$!
for _ in $(seq 100); do
  [ -s "$work/ready" ] && break
  kill -0 "$listener_pid" 2>/dev/null || { wait "$listener_pid" || exit $?; }
  sleep 0.05
done
[ -s "$work/ready" ] || { echo "the listener did not start"; exit 1; }
port=$(cat "$work/ready")

# The blocks to run, one file each.
awk -v dir="$work" -v port="$port" '
  /^<!-- README test: skip/ { skip = 1; next }
  /^```sh$/ { inblock = 1; n++; file = sprintf("%s/block%02d.sh", dir, n); if (skip) file = ""; skip = 0; next }
  /^```/ && inblock { inblock = 0; next }
  inblock && file != "" { gsub(/(127\.0\.0\.1|localhost):9200/, "127.0.0.1:" port); print > file; next }
  { if ($0 !~ /^[[:space:]]*$/) skip = 0 }
' "$readme"

mkdir -p "$work/tree"
ln -s "$build_dir" "$work/tree/build"
# In a sanitizer build qmlite's libmqm_r.so needs the sanitizers' runtimes loaded before
# it, so the programs a block builds against it (the IBM MQ samples, by their Makefile,
# which takes LDFLAGS from the environment) link them.
if readelf -d "$build_dir/mqm/lib64/libmqm_r.so" 2>/dev/null | grep -q 'libasan'; then
  export LDFLAGS="-fsanitize=address,undefined"
fi
for f in man qmlite scripts; do ln -s "$source_dir/$f" "$work/tree/$f"; done

ran=0
for block in "$work"/block*.sh; do
  [ -e "$block" ] || continue
  ran=$((ran + 1))
  echo "--- $(basename "$block")"
  cat "$block"
  home="$work/home-$(basename "$block" .sh)"
  mkdir -p "$home"
  if ! (cd "$work/tree" && HOME="$home" QMLITE_HOME="$home/qmlite" bash -euo pipefail "$block"); then
    echo "FAILED: $(basename "$block")"
    exit 1
  fi
done
[ "$ran" -gt 0 ] || { echo "no runnable block found in $readme"; exit 1; }
[ -s "$work/received" ] || { echo "the README's examples delivered nothing to the listener"; exit 1; }
echo "$ran README blocks ran; the listener received:"
cat "$work/received"
