#!/usr/bin/env bash
# Starts a Firebird server on 127.0.0.1:3050 for the tests of the remote path
# when none is listening. Prints the variables the tests read; the caller
# stops the server with the printed PID (empty when it was already running).
set -euo pipefail
PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
password=""
if [ -r "$PASSWORD_FILE" ]; then
  password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$PASSWORD_FILE")
fi
listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
pid=""
if ! listening; then
  if [ ! -x /usr/sbin/firebird ]; then
    echo "# no Firebird server program: remote tests are skipped" >&2
    exit 0
  fi
  /usr/sbin/firebird >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do listening && break; sleep 0.2; done
fi
echo "NORVIK_TEST_FB_HOST=127.0.0.1/3050"
echo "NORVIK_TEST_FB_PASSWORD=$password"
echo "NORVIK_TEST_FB_PID=$pid"
