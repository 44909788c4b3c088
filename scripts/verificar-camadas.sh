#!/usr/bin/env bash
# Fails when a library of src/ reaches up the layers: an #include of a library it may not use,
# or a link to one in its CMakeLists.txt. The layers, from the top:
#   app -> workers -> integration -> erp -> config, log -> common -> platform
#   launcher -> update -> config;  app -> update
# Each library may use only the libraries listed for it below.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A permitidas=(
  [platform]=""
  [common]="platform"
  [config]="common platform"
  [log]="common platform"
  [erp]="config log common platform"
  [integration]="erp config log common platform"
  [workers]="integration erp config log common platform"
  [update]="config common platform"
  [launcher]="update config common platform"
  [app]="workers update integration erp config log common platform"
)

falhas=0
falha() {
  echo "$1" >&2
  falhas=$((falhas + 1))
}

permitida() {  # permitida <library> <used library>
  [ "$1" = "$2" ] && return 0
  case " ${permitidas[$1]} " in *" $2 "*) return 0 ;; esac
  return 1
}

for pasta in src/*/; do
  biblioteca=$(basename "$pasta")
  if [ -z "${permitidas[$biblioteca]+x}" ]; then
    falha "$pasta: a library missing from the layers of scripts/verificar-camadas.sh"
    continue
  fi

  # #include "x/..." or <x/...> where x is a library of src/; "../" would leave the folder.
  while IFS=: read -r arquivo linha texto; do
    alvo=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"$texto")
    if [[ "$alvo" == *../* ]]; then
      falha "$arquivo:$linha: $biblioteca includes \"$alvo\": a path leaving its folder"
      continue
    fi
    usada=${alvo%%/*}
    [ "$usada" = "$alvo" ] && continue
    [ -n "${permitidas[$usada]+x}" ] || continue
    permitida "$biblioteca" "$usada" ||
      falha "$arquivo:$linha: $biblioteca includes \"$alvo\", above it in the layers"
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$pasta" || true)

  # The libraries its CMakeLists.txt links (norvik_<library>).
  while IFS=: read -r linha usada; do
    usada=${usada#norvik_}
    [ -n "${permitidas[$usada]+x}" ] || continue
    permitida "$biblioteca" "$usada" ||
      falha "${pasta}CMakeLists.txt:$linha: $biblioteca links norvik_$usada, above it in the layers"
  done < <(grep -noE '\bnorvik_[a-z]+\b' "${pasta}CMakeLists.txt" || true)
done

if [ "$falhas" -gt 0 ]; then
  echo "verificar-camadas: $falhas use(s) running up the layers" >&2
  exit 1
fi
echo "verificar-camadas: every library of src/ uses only the layers below it"
