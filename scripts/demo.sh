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
SIM_OUT="$DEMO/simulador.out"
build/norvik-sim --tls-dir "$DEMO/certs" --demo >"$SIM_OUT" 2>&1 &
SIM_PID=$!
trap 'kill $SIM_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do grep -q '^PORT=' "$SIM_OUT" && break; sleep 0.1; done
PORT=$(sed -n 's/^PORT=//p' "$SIM_OUT")
CA=$(sed -n 's/^CA=//p' "$SIM_OUT")
[ -n "$PORT" ] || { cat "$SIM_OUT"; echo "o simulador não iniciou" >&2; exit 1; }
cat > "$DEMO/NorvikMonitor.ini" <<INI
[GATEWAY]
HOST=127.0.0.1:$PORT
[MERCADOLIVRE]
URL_API=https://127.0.0.1:$PORT/ml
[SKYHUB]
URL_API=https://127.0.0.1:$PORT/skyhub
EMAIL=demo@exemplo.com.br
[TLS]
CA_BUNDLE=$CA
INI

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
echo "Monitor em $DEMO (Ctrl+C encerra); logs em $DEMO/MonitorLog; simulador na porta $PORT"
echo "Os pedidos dos marketplaces são gravados em E_PEDIDOS de $DEMO/erp.fdb a cada passagem."
"$DEMO/NorvikMonitor"
