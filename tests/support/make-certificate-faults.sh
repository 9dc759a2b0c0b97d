#!/bin/sh
# Certificates that a TLS client must refuse, each for its own reason, made by the build into the
# folder given (never kept in the sources):
#   test-ca          a certificate authority the tests trust
#   other-name       from test-ca, for a name that is not the loopback server's
#   expired          from test-ca, for the loopback names, valid until the day before it was made
#   unknown-issuer   for the loopback names, from an authority no one trusts
set -eu
openssl=${OPENSSL:-openssl}
out=$1
mkdir -p "$out"
cd "$out"

key() { "$openssl" genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1.key" 2>/dev/null; }

authority() {
    key "$1"
    "$openssl" req -x509 -new -key "$1.key" -days 36500 -subj "/CN=$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
        -out "$1.crt"
}

# leaf <name> <authority> <days> <subjectAltName>
leaf() {
    key "$1"
    "$openssl" req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
    printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\n' "$4" > "$1.ext"
    # -days -1 ends the validity a day before it starts: a certificate that has expired.
    "$openssl" x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -set_serial "0x$("$openssl" rand -hex 8)" \
        -days "$3" -extfile "$1.ext" -out "$1.crt" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

authority test-ca "Yarvo Console Test Authority"
authority stranger-ca "Unknown Test Authority"
leaf other-name test-ca 36500 DNS:other-service.invalid
leaf expired test-ca -1 IP:127.0.0.1,DNS:localhost
leaf unknown-issuer stranger-ca 36500 IP:127.0.0.1,DNS:localhost
# The authorities have signed what they had to sign; no key of theirs is kept.
rm -f test-ca.key stranger-ca.key
