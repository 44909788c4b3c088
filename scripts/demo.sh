#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the monitor in
# demo/ on embedded development databases (headless when there is no
# display), with the marketplace simulator on loopback standing in for the
# gateway, Mercado Livre and SkyHub. The databases are created on the first
# run; delete demo/ to start again. Ctrl+C ends both programs.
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

# The simulator with its built-in orders of the five marketplaces and the demo
# profiles' accounts, over HTTPS with a certificate authority of its own that
# the monitor is told to trust.
source scripts/simulador_demo.sh
IniciarSimuladorDemo "$DEMO"
trap 'kill $SIM_PID 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
echo "Monitor em $DEMO (Ctrl+C encerra); logs em $DEMO/MonitorLog; simulador na porta $SIM_PORT"
echo "Os pedidos dos marketplaces são gravados em E_PEDIDOS de $DEMO/erp.fdb a cada passagem."
"$DEMO/NorvikMonitor"
