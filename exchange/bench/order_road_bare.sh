#!/bin/sh
# The bare way of both ends of the road, by the outside tools alone. Sending: each order's XML
# file signed with the signature attached, all of them zipped into one archive, the archive
# encrypted for the depository. Receiving: each of the depository's answer packages decrypted
# with the own key, unzipped, and its notice's detached signature verified against the root.
# Usage: order_road_bare.sh <test PKI folder> <folder of the XML files>
#                           <folder of the answer packages> <work folder>
set -eu
pki=$1 source=$2 answers=$3 work=$4
export OPENSSL_CONF="$pki/gost.cnf"
rm -rf "$work"
mkdir -p "$work/signed" "$work/answers"
for file in "$source"/*.xml; do
    openssl cms -sign -binary -nodetach -in "$file" -signer "$pki/own.pem" \
        -inkey "$pki/own.key" -outform DER -out "$work/signed/${file##*/}"
done
(cd "$work/signed" && zip -q -X ../package.zip ./*.xml)
openssl cms -encrypt -binary -gost89 -in "$work/package.zip" -outform DER \
    -out "$work/package.CRY" "$pki/depo.pem"
for package in "$answers"/*.CRY; do
    name=${package##*/}
    folder="$work/answers/${name%.*}"
    mkdir "$folder"
    openssl cms -decrypt -binary -inform DER -in "$package" -recip "$pki/own.pem" \
        -inkey "$pki/own.key" -out "$folder.zip"
    unzip -q "$folder.zip" -d "$folder"
    for signature in "$folder"/*.SGN; do
        openssl cms -verify -binary -inform DER -in "$signature" -content "${signature%.*}.xml" \
            -CAfile "$pki/root.pem" -out /dev/null 2>/dev/null
    done
done
