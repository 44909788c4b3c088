#!/usr/bin/env bash
# Signs release builds for the self-update: each FILE gets FILE.sig beside it, the Ed25519
# signature of the whole file made with the release private key. The download host serves
# both; the monitor and the launcher install nothing whose signature does not verify.
#
#   bash scripts/assinar-release.sh nova-chave CHAVE.pem     # a new release key (keep it private)
#   bash scripts/assinar-release.sh chave-publica CHAVE.pem  # the Base64 public half, for
#                                                            # [ATUALIZACAO] CHAVE_PUBLICA
#   bash scripts/assinar-release.sh assinar CHAVE.pem FILE...
set -euo pipefail

uso() {
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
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
    # The DER public key ends with the 32 bytes of the key itself.
    openssl pkey -in "$chave" -pubout -outform DER | tail -c 32 | base64
    ;;
  assinar)
    [ $# -ge 1 ] || uso
    for arquivo in "$@"; do
      openssl pkeyutl -sign -inkey "$chave" -rawin -in "$arquivo" -out "$arquivo.sig"
      echo "$arquivo.sig"
    done
    ;;
  *)
    uso
    ;;
esac
