#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the monitor in
# demo/ on embedded development databases (headless when there is no
# display). The databases are created on the first run; delete demo/ to
# start again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
DEMO=$PWD/demo
mkdir -p "$DEMO"
cp build/NorvikMonitor "$DEMO/NorvikMonitor"
if [ ! -f "$DEMO/erp.fdb" ]; then
  rm -f "$DEMO/acesso.fdb"
  "$DEMO/NorvikMonitor" --criar-banco-dev "$DEMO/erp.fdb" "$DEMO/acesso.fdb" --demo
fi
# SERVER present but empty: the databases are opened embedded.
cat > "$DEMO/ZivaziVU.ini" <<INI
[BD-ACESSO]
SERVER=
DATABASE=$DEMO/acesso.fdb
[BD-ZPX]
SERVER=
INI
[ -f "$DEMO/NorvikMonitor.ini" ] || cp config/NorvikMonitor.ini.example "$DEMO/NorvikMonitor.ini"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
echo "Monitor em $DEMO (Ctrl+C encerra); logs em $DEMO/MonitorLog"
exec "$DEMO/NorvikMonitor"
