# Sourced: IniciarSimuladorDemo PASTA starts build/norvik-sim (or $SIM_PROGRAMA) with its
# built-in orders of the five marketplaces and the demo profiles' accounts, over HTTPS with a
# certificate authority of its own, and writes PASTA/NorvikMonitor.ini pointing the monitor at
# it and trusting that authority. Sets SIM_PID and SIM_PORT; the caller stops the simulator.
IniciarSimuladorDemo() {
  local pasta=$1 saida=$1/simulador.out ca
  "${SIM_PROGRAMA:-build/norvik-sim}" --tls-dir "$pasta/certs" --demo >"$saida" 2>&1 &
  SIM_PID=$!
  for _ in $(seq 1 50); do grep -q '^PORT=' "$saida" && break; sleep 0.1; done
  SIM_PORT=$(sed -n 's/^PORT=//p' "$saida")
  ca=$(sed -n 's/^CA=//p' "$saida")
  if [ -z "$SIM_PORT" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    cat "$saida"
    echo "o simulador não iniciou" >&2
    return 1
  fi
  cat >"$pasta/NorvikMonitor.ini" <<INI
[GATEWAY]
HOST=127.0.0.1:$SIM_PORT
[MERCADOLIVRE]
URL_API=https://127.0.0.1:$SIM_PORT/ml
[SKYHUB]
URL_API=https://127.0.0.1:$SIM_PORT/skyhub
EMAIL=demo@exemplo.com.br
[TLS]
CA_BUNDLE=$ca
INI
}
