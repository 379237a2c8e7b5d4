#!/bin/sh
# Builds a throw-away GOST PKI for the crypto layer's tests:
#   root        the depository's root (trusted by the tests through the tool)
#   depo        the depository's certificate carrying its key-usage OID
#   own         our own key pair (GOST 2012, 256 bit) with the depository's key-usage OID,
#               also as own.p12
#   participant another participant (GOST 2001), also as participant.p12
#   expired     a certificate whose validity ended last year
#   revoked     a certificate listed in crl.pem / crl.der
#   stranger    signed by strangerroot, which nobody trusts
#   strangerdepo named "Depository" like the depository's, signed by strangerroot
#   peer        a participant with the key-usage OID that no local store holds (directories),
#               also as peer.p12 (the other workstation of the transit road)
#   deponoeku   named "Depository", signed by root, without the depository's key-usage OID
# Usage: make_test_pki.sh <empty folder> <pkcs12 password>
set -eu
dir=$1
pass=$2
cd "$dir"
engine=$(openssl version -e | sed -e 's/^ENGINESDIR: "//' -e 's/"$//')/gost.so
cat > gost.cnf <<CNF
openssl_conf = openssl_def
[openssl_def]
engines = engine_section
[engine_section]
gost = gost_section
[gost_section]
engine_id = gost
dynamic_path = $engine
default_algorithms = ALL
CNF
OPENSSL_CONF=$PWD/gost.cnf
export OPENSSL_CONF

cat > ext.cnf <<CNF
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment,keyAgreement
extendedKeyUsage = emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[depo]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment,keyAgreement
extendedKeyUsage = emailProtection,1.3.6.1.4.1.32473.1.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ca]
default_ca = ca_default
[ca_default]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = md_gost12_256
policy = policy_any
default_crl_days = 30
unique_subject = no
copy_extensions = none
[policy_any]
commonName = supplied
organizationName = optional
CNF
: > index.txt
echo 1000 > serial

key() { openssl genpkey -algorithm "$2" -pkeyopt paramset:A -out "$1.key" 2>/dev/null; }
root() {
    key "$1" gost2012_256
    openssl req -new -x509 -key "$1.key" -subj "/CN=$2/O=Depository" -days 3650 \
        -md_gost12_256 -config ext.cnf -extensions root -out "$1.pem"
}
# leaf name alg cn extensions issuer [startdate enddate]
leaf() {
    key "$1" "$2"
    openssl req -new -key "$1.key" -subj "/CN=$3/O=Participants" -out "$1.csr"
    if [ $# -gt 5 ]; then
        dates="-startdate $6 -enddate $7"
    else
        dates="-days 365"
    fi
    # shellcheck disable=SC2086
    openssl ca -batch -config ext.cnf -extfile ext.cnf -extensions "$4" -notext \
        -cert "$5.pem" -keyfile "$5.key" $dates -in "$1.csr" -out "$1.pem" 2>/dev/null
}

root root "Test Depository Root"
root strangerroot "Stranger Root"
leaf depo gost2012_256 "Depository" depo root
leaf own gost2012_256 "Own Participant" depo root
leaf participant gost2001 "Other Participant" leaf root
leaf expired gost2012_256 "Expired Participant" leaf root 20200101000000Z 20210101000000Z
leaf revoked gost2012_256 "Revoked Participant" leaf root
openssl ca -batch -config ext.cnf -cert root.pem -keyfile root.key -revoke revoked.pem 2>/dev/null
openssl ca -batch -config ext.cnf -cert root.pem -keyfile root.key -gencrl -out crl.pem 2>/dev/null
openssl crl -in crl.pem -outform DER -out crl.der
# The stranger's certificate: the CA database is shared, the issuer differs.
leaf stranger gost2012_256 "Stranger" leaf strangerroot
leaf strangerdepo gost2012_256 "Depository" depo strangerroot
leaf peer gost2012_256 "Peer Participant" depo root
leaf deponoeku gost2012_256 "Depository" leaf root
for n in own participant peer depo expired revoked stranger strangerdepo; do
    openssl pkcs12 -export -inkey "$n.key" -in "$n.pem" -name "$n" \
        -passout "pass:$pass" -out "$n.p12"
done
openssl x509 -in root.pem -outform DER -out root.der
