#!/usr/bin/env bash
# Signs a release for the self-update. The release's files lie in one folder under the names the
# download host serves them by (NorvikMonitor.exe, NorvikLauncher.exe); `manifesto` writes
# manifesto.json beside them (each file's name, platform, version, size and SHA-256) and
# manifesto.json.sig, the Ed25519 signature of that manifest by the release private key. The
# download host serves the folder as /atualizacoes/; the monitor and the launcher accept a file
# only as a manifest signed with the release key describes it.
#
#   bash scripts/assinar-release.sh nova-chave CHAVE.pem     # a new release key (keep it private)
#   bash scripts/assinar-release.sh chave-publica CHAVE.pem  # the Base64 public half, for
#                                                            # [ATUALIZACAO] CHAVE_PUBLICA
#   bash scripts/assinar-release.sh impressao CHAVE.pem      # its fingerprint, as the programs log it
#   bash scripts/assinar-release.sh manifesto CHAVE.pem VERSAO PLATAFORMA ARQUIVO...
#                         # PLATAFORMA: linux-x86_64, windows-x86_64 (what the programs are built for)
set -euo pipefail

uso() {
  sed -n '9,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

publica() {
  # The DER public key ends with the 32 bytes of the key itself.
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32
}

[ $# -ge 2 ] || uso
acao=$1
chave=$2
shift 2

case "$acao" in
  nova-chave)
    [ ! -e "$chave" ] || { echo "$chave já existe" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$chave")
    ;;
  chave-publica)
    publica "$chave" | base64
    ;;
  impressao)
    echo "SHA256:$(publica "$chave" | openssl dgst -sha256 -binary | base64 | tr -d '=')"
    ;;
  manifesto)
    [ $# -ge 3 ] || uso
    versao=$1
    plataforma=$2
    shift 2
    [[ $versao =~ ^[0-9]{1,9}(\.[0-9]{1,9})*$ ]] || { echo "versão inválida: $versao" >&2; exit 1; }
    [[ $plataforma =~ ^[a-z0-9_]+-[a-z0-9_]+$ ]] || { echo "plataforma inválida: $plataforma" >&2; exit 1; }
    pasta=$(dirname "$1")
    entradas=()
    for arquivo in "$@"; do
      [ -f "$arquivo" ] || { echo "$arquivo não é um arquivo" >&2; exit 1; }
      [ "$(dirname "$arquivo")" = "$pasta" ] || { echo "os arquivos ficam numa só pasta" >&2; exit 1; }
      nome=$(basename "$arquivo")
      [[ $nome =~ ^[A-Za-z0-9._-]+$ ]] || { echo "nome inválido: $nome" >&2; exit 1; }
      tamanho=$(wc -c <"$arquivo" | tr -d ' ')
      sha=$(sha256sum "$arquivo" | cut -d' ' -f1)
      entradas+=("{\"nome\":\"$nome\",\"plataforma\":\"$plataforma\",\"versao\":\"$versao\",\"tamanho\":$tamanho,\"sha256\":\"$sha\"}")
    done
    (IFS=, && printf '{"arquivos":[%s]}\n' "${entradas[*]}") >"$pasta/manifesto.json"
    openssl pkeyutl -sign -inkey "$chave" -rawin -in "$pasta/manifesto.json" \
      -out "$pasta/manifesto.json.sig"
    echo "$pasta/manifesto.json"
    ;;
  *)
    uso
    ;;
esac
