#!/bin/sh
# The bare way of making one package of orders: each XML file signed with the signature
# attached, all of them zipped into one archive, the archive encrypted for the depository.
# Usage: order_road_bare.sh <test PKI folder> <folder of the XML files> <work folder>
set -eu
pki=$1 source=$2 work=$3
export OPENSSL_CONF="$pki/gost.cnf"
rm -rf "$work"
mkdir -p "$work/signed"
for file in "$source"/*.xml; do
    openssl cms -sign -binary -nodetach -in "$file" -signer "$pki/own.pem" \
        -inkey "$pki/own.key" -outform DER -out "$work/signed/${file##*/}"
done
(cd "$work/signed" && zip -q -X ../package.zip ./*.xml)
openssl cms -encrypt -binary -gost89 -in "$work/package.zip" -outform DER \
    -out "$work/package.CRY" "$pki/depo.pem"
