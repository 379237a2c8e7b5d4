#!/usr/bin/python3
"""The depository's side of the exchange folder for the tests.

Takes every ".CRY" package from the outgoing folder, decrypts it with the depository's key,
unzips it (entry names in Windows-1251 unless flagged UTF-8), verifies each entry's attached
signature against the test root and that the participant's certificate made it, and reads the
order out of it; optionally checks the order
against an XSD. Per order it writes a registration notice (XML, "Document/reg_no" or
"Document/abort_cause"), signs it with a detached ".SGN", zips both, encrypts the zip to the
workstation's certificate and puts it into the incoming folder. A package it has answered is
moved into the folder's "done" subfolder, so that a second round answers only new ones.

With --mail-in the outgoing folder is an SMTP server's spool: the ".CRY" attachments of every
message kept there (NNN.eml) are the packages, and an answered message moves to "done". With
--mail-out each answer goes as a message from --mail-from with the package attached into the
workstation's Maildir (read by its POP3 server) instead of the incoming folder.

It never reads the workstation's database: everything it knows comes from the packages.

Faults on request (--fault): "tamper" changes the notice after it was signed, "stranger" signs
with the stranger root's "Depository", "other" encrypts for another participant, "foreign"
names another participant as the order's initiator.
Prints one line per answered order: "<doc_num> ACCEPT <reg_no>" or "<doc_num> NACCEPT <cause>".

With --report FORM every accepted order is also answered with the depository's report of that
form: a zip archive holding the header table "ReportH.dbf" (dBASE III, Windows-1251, written by
python's dbf module) that names the order by its registration number and by the depositor's
number and date, delivered as its own package (signed, zipped, encrypted like the notices) named
after the notice's with "R" for "A", so it is received after the notice. It prints
"<doc_num> REPORT <form>" after the order's line.

With --register-report every accepted owner list (an order whose root is
REGISTER_OF_SHAREHOLDERS, checked against --register-xsd when given) is also answered with the
depository's "GS062" report on it, delivered after its notice like the reports above: the
register it accepted as "shareholders.xml", "shhckres.dbf" naming the corporate action's
reference, "shhckiss.dbf" with the registered quantity of every security (texts with a decimal
comma, nothing left undisclosed) and "shhcklst.dbf" with a registered ("R") line per owner.
It prints "<doc_num> REPORT GS062 <reference>". An owner list does not name its initiator: its
notice and report name the participant by --participant-code; its notice comes from the client
depository ("QVT000CLI000"), which answers directions.

With --send-report SPEC it answers nothing and instead delivers one report archive described by
the JSON file SPEC: {"package": name, "zip": the archive's name, "header": {ReportH.dbf's
fields}, "tables": [{"name", "fields" (python dbf's field specs), "records"}], "files":
{name: text}}. Dates are "YYYY-MM-DD" texts of D fields; tables are dBASE III in Windows-1251.
A corporate-action notice is such a report with an empty "loadreg.rpt" or "loadrg_e.rpt" among
its files. It prints "report <package name>".

With --initial-update CODE it answers nothing and instead delivers, the same way as its answers
(signed, zipped, encrypted; faults included), the directory update a new installation of the
depositor CODE receives first: the depository and the participants, their depo accounts and
sections, issuers, securities and the bases of transfers, in the depository's layout (the release
date in "header", "table_name" and "field_defs" in each table's "table_header"). It prints
"update <package name>".
With --member CODE CERT INCOMING (repeated) it is the depository of the transit road too: the
participants it knows, each with the test PKI's name of its certificate and the incoming folder
its packages go to. A package whose "WINF.XML" is a COVERING_LETTER is a transit package
instead of orders. Its ORIG_TO_QVT letter (from the originator) is answered to the sender with
QVT_TO_ORIG (QVT_RECEPT_TIME, ORIG_CONF_SEND_TIME, QVT_LETTER_ID, QVT_CHECKING, QVT_STORAGE_DOC_ID
of every file kept here) and forwarded to the recipient as QVT_TO_RECIP: every file with a detached ".SGN"
holding the originator's signature and the depository's added to it ("cms -resign"), the
letter's root MAIL copied to RECIPIENT/CONTRAGENT/MAIL, the whole encrypted to the recipient.
A RECIP_TO_QVT letter (the recipient's receipt) goes on to the originator. A closed envelope (a DOC
with ENCRYPTED "YES") goes on as it came: the depository checks the sender's signature, made on
the encrypted file, but cannot read it, so nothing of its content is checked (no registrar or
RZQ schema); each one forwarded is named before the TRANSIT line, "<CONTR_LETTER_ID> SEALED
<FILE_NAME>" when it is CMS enveloped data the depository's key does not open, else
"<CONTR_LETTER_ID> UNSEALED <FILE_NAME>". The sender of a
transit package must be the participant its letter names (ORIGINATOR, or RECIPIENT for a
receipt); an unknown recipient, a refusal (--refuse) or a sender who is not the letter's party
is answered with QVT_TO_ORIG carrying the cause in QVT_CHECKING and forwarded nowhere. Lines:
"<CONTR_LETTER_ID> TRANSIT <recipient>", "<CONTR_LETTER_ID> RECEIPT <originator>",
"<CONTR_LETTER_ID> TNACCEPT <cause>".
With --withhold-signature the forwarded files keep no signature of the depository (the
originator's alone, an accepted offer the offerer's too), so an acceptance forwarded so is not
agreed. With --drop-sender-signature they keep every signature but their sender's (the
--participant's): an acceptance then carries the offerer's and the depository's alone. With
--drop-recipient-signature they keep none of their recipient's: an acceptance then carries the
acceptor's and the depository's alone. With --break-countersignature the signature the
depository adds as it forwards (the last signer) is changed after signing: its check fails, the
others' hold.
With --bank-update KIND CENTRE DC it answers nothing and instead delivers a directory update
of the RZQ bank's distribution centre CENTRE (dc DC) as the depository forwards it: the centre's
covering letter "WINF.XML" (QVT_TO_RECIP from CENTRE to --participant-code, one DOC naming
"UPDATE.XML", ENCRYPTED "YES" when KIND is "closed") and "UPDATE.XML" (root UPDATE, the release
date in "header", the centre's form codes and branches with dc among the keys), open or, when
closed, signed by the centre ("peer" of the test PKI) and encrypted to the workstation;
each file with the centre's and the depository's signatures. Line: "bank-update KIND
<package name>".
With --checks-at-root the depository's check of a letter it forwards (QVT_TO_RECIP) stands at
the root, a QVT_CHECKING holding a CHECKING block (RESULT "SUCCESS", FACILITY "SIGN") after the
DOCs, and SERVICE_MARKS holds none: the first QVT_CHECKING of the letter is then a child of the
root, and the recipient's receipt carries its RECIPIENT_CHECKING right after it.
With --undeliverable CAUSE an accepted ORIG_TO_QVT letter is forwarded nowhere: the originator
gets QVT_TO_ORIG and then QVT_TO_RECIP_ERR, whose SERVICE_MARKS/QVT_CHECKING holds an error of
the facility ROUTER with the cause as its caption; with --undeliverable-layout "marks" that
element holds the cause as its text (as refusals carry theirs), with "root" it stays empty and
the CHECKING block stands in a QVT_CHECKING of the root, after the DOCs. Line:
"<CONTR_LETTER_ID> UNDELIVERED <cause>".
With --made-up KIND it answers nothing and instead hands the recipient (the second --member) a
transit package of the first --member it never received, as the road's faults need it: "plain"
(an untyped document with one file), "conversation" and "stranger" (a typed document "TRX" of
the conversation --conversation, from the first member or from DEP000000009), "closed" and
"closed-foreign" (the parameters file a closed envelope: signed by the originator and encrypted
to the recipient, or to the originator), "escape" and "absent" (FILE_NAME "../x.txt" or a
name the package lacks), "untransit" (the letter's TRANSIT mark "NO"), "no-letter" (the
files without their letter), "tampered" (the file changed after it was signed),
"foreign-signed" (the file signed by another participant of the test PKI, "revoked") and
"sealed" (the package encrypted to the originator), "registrar-foreign" (an instruction to
deliver "4RESTR01" in format 2.0 whose account holder is another party than its sender),
"statement-own" and "statement-other" (a registrar's statement of holdings "5RESTR03" in format
2.0 about the recipient's own organisation, named by its code, "ООО «Другой депонент»" and OGRN
1027700000002, or about another organisation, "ООО «Чужой держатель»", 1111111111111).
--doc-num names the document ("CONTR_LETTER_ID", the parameters' DOC_NUM). Line: "made-up
<kind> <package name>".
With --registrar-xsd DIR a transit letter's registrar document (an INSTRUCTION_TO_DELIVER or
REQUEST_FOR_STATEMENT file) must meet DIR/<its format version>.xsd; one that does not (or of a
version without a schema) is refused in QVT_CHECKING. A receipt whose RECIPIENT_CHECKING says
ERROR is handed on with the line "<CONTR_LETTER_ID> RECEIPT <originator> ERROR <caption>".
A transit letter carrying one of the RZQ bank's depository documents ("DOC.XML" of one of its
four roots) goes on only when its final recipient (DEPOSITARY) is a participant the depository
knows and, with --rzq-xsd FILE, when the document meets that schema; otherwise it is refused in
QVT_CHECKING like any other transit letter. It goes to the letter's RECIPIENT: the participant
on the way (the depositor who accepts it) and, once accepted, the final recipient itself.
A package without a covering letter whose entries are not XML orders (a plain file document)
is kept: with --keep FOLDER each verified entry's content is written there under its name.
Line: "<entry> FILE <size>".
"""

import argparse
import base64
import datetime
import email
import email.message
import email.policy
import mailbox
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile


def pem_body(path):
    """The base64 of the first certificate of a PEM file, without line breaks."""
    with open(path) as pem:
        text = pem.read()
    begin = text.index("-----BEGIN CERTIFICATE-----")
    end = text.index("-----END CERTIFICATE-----", begin)
    return "".join(text[begin + 27:end].split())


def pem_bodies(path):
    """The base64 of every certificate of a PEM file, without line breaks."""
    with open(path) as pem:
        text = pem.read()
    return ["".join(block.split("-----END CERTIFICATE-----")[0].split())
            for block in text.split("-----BEGIN CERTIFICATE-----")[1:]]


# The depository code notices of directions (owner lists) carry.
CLIENT_DEPOSITORY_CODE = "QVT000CLI000"

# -- DER, as far as a signature's content is taken out of it ------------------------------------

def der_item(data, pos):
    """(tag, start of the content, end of the item) of the DER item at pos."""
    tag = data[pos]
    first = data[pos + 1]
    pos += 2
    if first < 0x80:
        return tag, pos, pos + first
    count = first & 0x7F
    length = int.from_bytes(data[pos:pos + count], "big")
    return tag, pos + count, pos + count + length


def der_encode(tag, content):
    length = len(content)
    if length < 0x80:
        return bytes([tag, length]) + content
    size = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + content


def der_children(data, start, end):
    """(tag, bytes, content start, end) of every item between start and end."""
    items = []
    while start < end:
        tag, content, item_end = der_item(data, start)
        items.append((tag, data[start:item_end], content, item_end))
        start = item_end
    return items


def detached_signature(signed):
    """The detached form of an attached CMS signature: the same signers without the content
    (encapContentInfo keeps its type and loses its eContent)."""
    _, start, end = der_item(signed, 0)
    content_type, wrapper = der_children(signed, start, end)
    (_, _, signed_start, signed_end), = der_children(signed, wrapper[2], wrapper[3])
    parts = [item[1] for item in der_children(signed, signed_start, signed_end)]
    encap_tag, encap_content, encap_end = der_item(parts[2], 0)
    econtent_type = der_children(parts[2], encap_content, encap_end)[0][1]
    parts[2] = der_encode(encap_tag, econtent_type)
    signed_data = der_encode(0x30, b"".join(parts))
    return der_encode(0x30, content_type[1] + der_encode(wrapper[0], signed_data))


def issuer_and_serial(cert_pem):
    """The content of the IssuerAndSerialNumber that names the PEM file's certificate."""
    cert = base64.b64decode(pem_body(cert_pem))
    _, start, end = der_item(cert, 0)
    tbs = der_children(cert, start, end)[0]
    fields = der_children(cert, tbs[2], tbs[3])
    # version [0], serialNumber, signature, issuer
    return fields[3][1] + fields[1][1]


def with_signers(signature, change):
    """The detached CMS signature with its SignerInfos replaced by change(signer infos): a list
    of (the SignerInfo's DER, its sid's content) in, the DERs to keep out."""
    _, start, end = der_item(signature, 0)
    content_type, wrapper = der_children(signature, start, end)
    (_, _, signed_start, signed_end), = der_children(signature, wrapper[2], wrapper[3])
    parts = [item[1] for item in der_children(signature, signed_start, signed_end)]
    infos = parts[-1]
    _, infos_start, infos_end = der_item(infos, 0)
    signers = []
    for _, info, info_start, info_end in der_children(infos, infos_start, infos_end):
        sid = der_children(infos, info_start, info_end)[1]
        signers.append((info, infos[sid[2]:sid[3]]))
    parts[-1] = der_encode(0x31, b"".join(change(signers)))
    signed_data = der_encode(0x30, b"".join(parts))
    return der_encode(0x30, content_type[1] + der_encode(wrapper[0], signed_data))


def without_signer(signature, signer_id):
    """The detached CMS signature without the signers whose IssuerAndSerialNumber content is
    signer_id."""
    return with_signers(signature, lambda signers: [info for info, sid in signers
                                                    if sid != signer_id])


def broken_signer_info(info):
    """The SignerInfo with its signature value changed: its check fails."""
    _, start, end = der_item(info, 0)
    fields = [item[1] for item in der_children(info, start, end)]
    # SignerInfo: version, sid, digestAlgorithm, [0] signedAttrs, signatureAlgorithm, signature
    value_tag, value_start, value_end = der_item(fields[-1], 0)
    value = bytearray(fields[-1][value_start:value_end])
    value[len(value) // 2] ^= 0xFF
    fields[-1] = der_encode(value_tag, bytes(value))
    return der_encode(0x30, b"".join(fields))


def with_last_signature_broken(signature):
    """The detached CMS signature with the signature value of its last signer changed: that
    signer's check fails, the others' hold."""
    return with_signers(signature, lambda signers: [info for info, _ in signers[:-1]] +
                        [broken_signer_info(signers[-1][0])])


def letter_stamp(parent, tag, moment):
    """A date-time element of the covering letters."""
    element = ET.SubElement(parent, tag)
    stamp = ET.SubElement(element, "DATETIME")
    ET.SubElement(stamp, "DATE").text = moment.strftime("%d.%m.%Y")
    ET.SubElement(stamp, "TIME").text = moment.strftime("%H:%M:%S")
    return element


class Peer:
    def __init__(self, args):
        self.args = args
        self.pki = args.pki
        self.env = dict(os.environ, OPENSSL_CONF=os.path.join(self.pki, "gost.cnf"))
        self.work = tempfile.mkdtemp(prefix="depo-")
        self.members = {code: (cert, folder) for code, cert, folder in args.member or []}

    def pki_file(self, name):
        return os.path.join(self.pki, name)

    def openssl(self, *arguments):
        result = subprocess.run(["openssl", *arguments], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return result.returncode == 0, result.stderr.decode("utf-8", "replace").strip()

    # -- reading the workstation's package ------------------------------------------------------

    def open_package(self, package):
        zip_path = os.path.join(self.work, "in.zip")
        ok, error = self.openssl("cms", "-decrypt", "-binary", "-inform", "DER", "-in", package,
                                 "-recip", self.pki_file("depo.pem"),
                                 "-inkey", self.pki_file("depo.key"), "-out", zip_path)
        if not ok:
            raise RuntimeError("cannot decrypt %s: %s" % (package, error))
        entries = []
        with zipfile.ZipFile(zip_path) as archive:
            for info in archive.infolist():
                name = info.filename
                if not info.flag_bits & 0x800:
                    name = name.encode("cp437").decode("cp1251")
                if "/" in name or "\\" in name or name.startswith("."):
                    raise RuntimeError("entry with a folder: %r" % name)
                entries.append((name, archive.read(info)))
        return entries

    def verify(self, name, signed):
        """The content of an attached signature verified against the root, or the reason."""
        source = os.path.join(self.work, "entry.p7")
        content = os.path.join(self.work, "entry.out")
        with open(source, "wb") as out:
            out.write(signed)
        signer = os.path.join(self.work, "signer.pem")
        ok, error = self.openssl("cms", "-verify", "-binary", "-inform", "DER", "-in", source,
                                 "-CAfile", self.pki_file("root.pem"), "-signer", signer,
                                 "-out", content)
        if not ok:
            return None, "Подпись файла %s не прошла проверку" % name
        # The depository knows the participant's certificate: a signature of anybody else
        # under the same root is no signature of the participant.
        # An accepted offer carries the offerer's (and the depository's) signatures beside the
        # sender's: the sender must be among the signers.
        if pem_body(self.pki_file(self.args.participant + ".pem")) not in pem_bodies(signer):
            return None, "Файл %s подписан не участником" % name
        with open(content, "rb") as data:
            return data.read(), None

    def check_schema(self, name, content):
        if not self.args.xsd:
            return None
        path = os.path.join(self.work, "order.xml")
        with open(path, "wb") as out:
            out.write(content)
        result = subprocess.run(["xmllint", "--noout", "--schema", self.args.xsd, path],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            return "Файл %s не соответствует схеме" % name
        return None

    @staticmethod
    def orders_of(content):
        """(number, initiator, creation date) of every order: from its ORDER_HEADER (contr_d_id,
        contrag_c, createdate) when the file has headers, else from every element carrying a
        doc_num (doc_num, contrag_c, createdate)."""
        root = ET.fromstring(content)
        found = []
        for header in root.iter("ORDER_HEADER"):
            found.append(((header.findtext("contr_d_id") or "").strip(),
                          (header.findtext("contrag_c") or "").strip(),
                          (header.findtext("createdate") or "").strip()[:10]))
        if found:
            return found
        for element in root.iter():
            number = element.find("doc_num")
            if number is None:
                continue
            found.append(((number.text or "").strip(),
                          (element.findtext("contrag_c") or "").strip(),
                          (element.findtext("createdate") or "").strip()[:10]))
        return found

    # -- the answer -----------------------------------------------------------------------------

    @staticmethod
    def reg_no(doc_num):
        return "R%s-%s" % (datetime.date.today().strftime("%y%m%d"), doc_num)

    def notice(self, order, cause, depository=None):
        doc_num, person, created = order
        now = datetime.datetime.now()
        document = ET.Element("Document")
        ET.SubElement(document, "contragent_doc_id").text = doc_num
        if self.args.fault == "foreign":
            person = "DEP999999999"
        ET.SubElement(document, "person_code").text = person
        ET.SubElement(document, "create_date").text = created
        ET.SubElement(document, "depository_code").text = depository or self.args.depository_code
        if cause:
            ET.SubElement(document, "reg_no")
            ET.SubElement(document, "abort_cause").text = cause
            ET.SubElement(document, "abort_code").text = "1"
        else:
            ET.SubElement(document, "reg_no").text = self.reg_no(doc_num)
            ET.SubElement(document, "reg_date").text = now.strftime("%Y-%m-%d %H:%M:%S")
        root = ET.Element("Notice")
        root.append(document)
        return ET.tostring(root, encoding="windows-1251", xml_declaration=True)

    def answer(self, stem, index, order, cause, depository=None):
        self.deliver_package("%s_%d" % (stem, index), "n%s_%d.xml" % (stem.lower(), index),
                             self.notice(order, cause, depository), "A%s_%d.CRY" % (stem, index))

    def report_archive(self, folder, order, form, index):
        """The report archive's bytes: ReportH.dbf naming the order, zipped."""
        import dbf
        doc_num, person, created = order
        now = datetime.datetime.now()
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "ReportH.dbf")
        table = dbf.Table(path, "OUT_FORM C(10); REPORT_ID N(10,0); REG_NO C(30); REG_DATE D; "
                                "TREG_DATE C(8); MAKER_CODE C(12); RECIV_CODE C(12); "
                                "PERSON_COD C(12); IN_REG_NO C(30); IN_REG_DAT D; "
                                "REPL_TO_NO C(25); REPL_TO_DA D; ORD_TYPE_I C(10); "
                                "ORD_TYPE_N C(100)",
                          codepage="cp1251", dbf_type="db3")
        table.open(mode=dbf.READ_WRITE)
        created_date = datetime.date.fromisoformat(created) if created else None
        table.append((form, int(now.strftime("%H%M%S")) * 100 + index, "О-" + doc_num, now.date(),
                      now.strftime("%H:%M:%S"), self.args.depository_code, person, person,
                      self.reg_no(doc_num), now.date(), doc_num, created_date, "", "Отчет"))
        table.close()
        zip_path = os.path.join(folder, "report.zip")
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(path, "ReportH.dbf")
        with open(zip_path, "rb") as data:
            return data.read()

    @staticmethod
    def write_table(folder, name, fields, records):
        """A dBASE III table in Windows-1251; D fields take "YYYY-MM-DD" texts."""
        import dbf
        path = os.path.join(folder, name)
        table = dbf.Table(path, fields, codepage="cp1251", dbf_type="db3")
        table.open(mode=dbf.READ_WRITE)
        kinds = [table.field_info(field)[0] for field in table.field_names]
        for record in records:
            values = []
            for kind, value in zip(kinds, record):
                if kind == ord("D") and isinstance(value, str):
                    value = datetime.date.fromisoformat(value) if value else None
                values.append(value)
            table.append(tuple(values))
        table.close()
        return path

    def report_header(self, folder, values):
        """ReportH.dbf from a dict of its fields (missing ones blank)."""
        spec = [("OUT_FORM", "C(10)"), ("REPORT_ID", "N(10,0)"), ("REG_NO", "C(30)"),
                ("REG_DATE", "D"), ("TREG_DATE", "C(8)"), ("MAKER_CODE", "C(12)"),
                ("RECIV_CODE", "C(12)"), ("PERSON_COD", "C(12)"), ("IN_REG_NO", "C(30)"),
                ("IN_REG_DAT", "D"), ("REPL_TO_NO", "C(25)"), ("REPL_TO_DA", "D"),
                ("ORD_TYPE_I", "C(10)"), ("ORD_TYPE_N", "C(100)"), ("INSTRUCT_T", "C(10)")]
        record = []
        for name, kind in spec:
            value = values.get(name)
            if value is None:
                value = None if kind in ("D", "N(10,0)") else ""
            record.append(value)
        return self.write_table(folder, "ReportH.dbf",
                                "; ".join("%s %s" % field for field in spec), [record])

    @staticmethod
    def zip_folder(folder, paths, zip_name):
        zip_path = os.path.join(folder, zip_name)
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
            for path in paths:
                archive.write(path, os.path.basename(path))
        with open(zip_path, "rb") as data:
            return data.read()

    def send_report(self, spec_path):
        import json
        with open(spec_path, encoding="utf-8") as source:
            spec = json.load(source)
        folder = os.path.join(self.work, "sent_report")
        os.makedirs(folder)
        paths = [self.report_header(folder, spec.get("header", {}))]
        for table in spec.get("tables", []):
            paths.append(self.write_table(folder, table["name"], table["fields"],
                                          table.get("records", [])))
        for name, text in spec.get("files", {}).items():
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(text.encode("utf-8"))
            paths.append(path)
        content = self.zip_folder(folder, paths, spec.get("zip", "report.zip"))
        stem = os.path.splitext(spec["package"])[0]
        self.deliver_package(stem, spec.get("zip", "report.zip"), content, spec["package"])
        print("report %s" % spec["package"])

    @staticmethod
    def is_register(content):
        try:
            return ET.fromstring(content).tag == "REGISTER_OF_SHAREHOLDERS"
        except ET.ParseError:
            return False

    def register_order(self, content):
        """The owner list as one order: its header's number and date (the owners' identity
        documents carry numbers too); its initiator is the participant who signed it, by the
        code the depository knows it under (the register itself does not name it)."""
        header = ET.fromstring(content).find("header")
        if header is None:
            return []
        return [((header.findtext("doc_num") or "").strip(), self.args.participant_code,
                 (header.findtext("doc_date/date") or "").strip()[:10])]

    def check_register(self, name, content):
        if not self.args.register_xsd:
            return None
        path = os.path.join(self.work, "register.xml")
        with open(path, "wb") as out:
            out.write(content)
        result = subprocess.run(["xmllint", "--noout", "--schema", self.args.register_xsd, path],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            return "Файл %s не соответствует схеме списка владельцев" % name
        return None

    def register_report(self, stem, index, order, content):
        """The GS062 report on an accepted owner list; its reference."""
        root = ET.fromstring(content)
        reference = ""
        for tag in ("corporate_action_reference_QVT", "corporate_action_reference"):
            element = root.find(".//" + tag)
            if element is not None and (element.text or "").strip():
                reference = element.text.strip()
                break
        account = (root.findtext("account_dtls/account_id/id") or "").strip()
        totals = {}
        for balance in root.iter("security_balance"):
            code = balance.find("security/proprietary_security_code/id")
            units = balance.find("total/units")
            if code is None or units is None:
                continue
            key = (code.text or "").strip()
            totals[key] = totals.get(key, 0) + float((units.text or "0").strip())
        owners = []
        for shareholder in root.iter("shareholder"):
            code = shareholder.find("shareholder_id/id")
            name = shareholder.find(".//name")
            owners.append(((code.text or "").strip() if code is not None else "",
                           (name.text or "").strip() if name is not None else ""))
        doc_num, person, created = order
        now = datetime.datetime.now()
        report_id = int(now.strftime("%H%M%S")) * 100 + 50 + index
        folder = os.path.join(self.work, "register_%s_%d" % (stem, index))
        os.makedirs(folder)
        paths = [self.report_header(folder, {
            "OUT_FORM": "GS062", "REPORT_ID": report_id, "REG_NO": "О-" + doc_num,
            "REG_DATE": now.date(), "TREG_DATE": now.strftime("%H:%M:%S"),
            "MAKER_CODE": self.args.depository_code, "RECIV_CODE": person,
            "PERSON_COD": person, "IN_REG_NO": self.reg_no(doc_num), "IN_REG_DAT": now.date(),
            "REPL_TO_NO": doc_num, "ORD_TYPE_I": "62", "ORD_TYPE_N": "Список владельцев"})]
        register = os.path.join(folder, "shareholders.xml")
        with open(register, "wb") as out:
            out.write(content)
        paths.append(register)
        paths.append(self.write_table(folder, "shhckres.dbf", "REFERENCE C(30)", [(reference,)]))
        quantity = lambda value: ("%.6f" % value).rstrip("0").rstrip(".").replace(".", ",")
        paths.append(self.write_table(
            folder, "shhckiss.dbf",
            "SECURITY_C C(12); ISS_SHORT_ C(60); DEPO_ACC_C C(12); STATE_REGI C(40); "
            "UNITS_ACC C(30); UNITS_HOLD C(30); UNITS_NOM C(30); UNITS_UN C(30)",
            [(code, "", account, "", quantity(total), quantity(total), "0", "0")
             for code, total in sorted(totals.items())]))
        paths.append(self.write_table(
            folder, "shhcklst.dbf",
            "REPORT_ID N(10,0); RESULT C(1); SHAREHOLDE C(20); NAME C(254); ACCOUNT_ID C(35); "
            "ACCOUNT_TY C(10); ERROR_CODE C(10); ERROR_TEXT C(254); FIELD_NAME C(60); "
            "FIELD_DESC C(254); PROCESSED C(1)",
            [(report_id, "R", code, name, account, "", "", "", "", "", "N")
             for code, name in owners]))
        content = self.zip_folder(folder, paths, "gs062.zip")
        self.deliver_package("R%s_%d" % (stem, index), "rep%d.zip" % index, content,
                             "R%s_%d.CRY" % (stem, index))
        return reference

    def report(self, stem, index, order):
        folder = os.path.join(self.work, "report_%s_%d" % (stem, index))
        content = self.report_archive(folder, order, self.args.report, index)
        self.deliver_package("R%s_%d" % (stem, index), "rep%d.zip" % index, content,
                             "R%s_%d.CRY" % (stem, index))

    def deliver_package(self, folder_name, document_name, content, package_name):
        """One document of the depository as it travels: signed with a detached ".SGN", zipped
        with its signature, encrypted to the workstation and put into the incoming folder."""
        self.deliver_files(folder_name, [(document_name, content, None)], package_name)

    def signer(self):
        return "strangerdepo" if self.args.fault == "stranger" else "depo"

    def deliver_files(self, folder_name, documents, package_name, recipient=None,
                      incoming=None):
        """Documents (name, content, detached signature or None) as they travel: each with its
        ".SGN" (the depository's own when none is given), zipped, encrypted to the recipient's
        certificate (the workstation's by default) and put into its incoming folder."""
        folder = os.path.join(self.work, folder_name)
        os.makedirs(folder)
        paths = []
        for document_name, content, signature in documents:
            document = os.path.join(folder, document_name)
            with open(document, "wb") as out:
                out.write(content)
            sign = os.path.splitext(document)[0] + ".SGN"
            if signature is None:
                ok, error = self.openssl("cms", "-sign", "-binary", "-in", document,
                                         "-signer", self.pki_file(self.signer() + ".pem"),
                                         "-inkey", self.pki_file(self.signer() + ".key"),
                                         "-outform", "DER", "-out", sign)
                if not ok:
                    raise RuntimeError("cannot sign: " + error)
            else:
                with open(sign, "wb") as out:
                    out.write(signature)
            if self.args.fault == "tamper":
                with open(document, "ab") as out:
                    out.write(b"<!-- changed after signing -->")
            paths += [document, sign]
        zip_path = folder + ".zip"
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
            for path in paths:
                archive.write(path, os.path.basename(path))
        if recipient is None:
            recipient = "participant" if self.args.fault == "other" else "own"
        target = os.path.join(incoming or self.args.incoming, package_name)
        partial = target + ".part"
        ok, error = self.openssl("cms", "-encrypt", "-binary", "-gost89", "-in", zip_path,
                                 "-outform", "DER", "-out", partial,
                                 self.pki_file(recipient + ".pem"))
        if not ok:
            raise RuntimeError("cannot encrypt: " + error)
        # The workstation's receiver never meets half a package.
        os.replace(partial, target)

    # -- the directory update -------------------------------------------------------------------

    def initial_directories(self, depositor):
        """(table, display name, columns with "*" marking keys, rows) of what a new installation
        of the depositor gets first. The other participant, its account and section are those a
        transfer from the depositor goes to."""
        other = "DEP000000002"
        return [
            ("persons", "Участники", ["*person_code", "short_name", "name", "is_deponent"],
             [[self.args.depository_code, "Депозитарий", "Центральный депозитарий", "N"],
              [depositor, "Депонент %s" % depositor, "Депонент %s" % depositor, "Y"],
              [other, "Другой депонент", "Другой депонент", "Y"]]),
            ("accounts", "Счета депо", ["*person_code", "*account_code", "account_type"],
             [[depositor, "MS0000000022", "S"], [other, "MS0000000044", "S"]]),
            ("sections", "Разделы счетов депо",
             ["*person_code", "*account_code", "*section_code", "section_type"],
             [[depositor, "MS0000000022", "10000000000000001", "00"],
              [other, "MS0000000044", "20000000000000002", "00"]]),
            ("issuers", "Эмитенты", ["*person_code", "short_name"],
             [["EMI000000001", "ПАО «Эмитент»"]]),
            ("securities", "Ценные бумаги",
             ["*security_c", "short_name", "issuer_code", "isin_code"],
             [["RU0001", "Акции А", "EMI000000001", "RU0000000001"]]),
            ("bases", "Основания операций", ["*base"],
             [["Договор купли-продажи № 5"], ["Договор дарения"]]),
        ]

    @staticmethod
    def update_document(root_tag, release_date, description, tables):
        """A directory update in the depository's layout, Windows-1251: tables are (name,
        comments, columns, rows), a key column's name starting with "*"."""
        root = ET.Element(root_tag)
        header = ET.SubElement(root, "header")
        ET.SubElement(header, "release_date").text = release_date
        ET.SubElement(header, "description").text = description
        data = ET.SubElement(root, "data_update")
        for table, comments, columns, rows in tables:
            update = ET.SubElement(data, "table_update")
            table_header = ET.SubElement(update, "table_header")
            ET.SubElement(table_header, "table_name", comments=comments).text = table
            defs = ET.SubElement(table_header, "field_defs")
            for column in columns:
                field = ET.SubElement(defs, "field")
                field.text = column.lstrip("*")
                if column.startswith("*"):
                    field.set("iskey", "Y")
            for row in rows:
                record = ET.SubElement(update, "table_record")
                for value in row:
                    ET.SubElement(record, "field_value").text = value
        return ET.tostring(root, encoding="windows-1251", xml_declaration=True)

    def initial_update(self, depositor):
        """The directory update in the depository's layout, Windows-1251."""
        return self.update_document(
            "update", datetime.datetime.now().strftime("%d.%m.%Y %H:%M:%S"),
            "Первоначальное заполнение справочников", self.initial_directories(depositor))

    def send_initial_update(self, depositor):
        stem = "UPD" + datetime.datetime.now().strftime("%y%m%d%H%M%S")
        package = stem + ".CRY"
        self.deliver_package(stem, "update.xml", self.initial_update(depositor), package)
        print("update %s" % package)

    # -- the bank's directory update ------------------------------------------------------------

    @staticmethod
    def bank_update(centre_dc):
        """A directory update of the bank's distribution centre as the centre writes it: root
        UPDATE, the release date (two-digit year, with its time) in "header", the centre's form
        codes and branches in the depository's layout, the owner column dc named among the keys
        of each, Windows-1251."""
        tables = [
            ("dl_form_code", "Формы документов РЗК", ["*dc", "*code", "description"],
             [[centre_dc, "F03", "Поручение депо на списание"],
              [centre_dc, "F04", "Поручение депо на зачисление"]]),
            ("dl_branches", "Филиалы РЗК", ["*dc", "*branch_code", "name", "town"],
             [[centre_dc, "B0001", "Головной офис", "Москва"]]),
        ]
        return Peer.update_document(
            "UPDATE", datetime.datetime.now().strftime("%d.%m.%y %H:%M:%S"),
            "Справочники центра %s" % centre_dc, tables)

    def bank_update_letter(self, centre, file_name, encrypted):
        """The distribution centre's covering letter about its update as the depository forwards
        it to the workstation: QVT_TO_RECIP from the centre, one DOC naming "UPDATE.XML"."""
        now = datetime.datetime.now()
        root = ET.Element("COVERING_LETTER", PROCESSING_MODE="LIVE", STATE="QVT_TO_RECIP",
                          TRANSIT="YES")
        for role, code in (("ORIGINATOR", centre), ("RECIPIENT", self.args.participant_code),
                           ("DEPOSITARY", self.args.depository_code)):
            contragent = ET.SubElement(ET.SubElement(root, role), "CONTRAGENT")
            ET.SubElement(contragent, "CONTRAGENT_CODE").text = code
        marks = ET.SubElement(root, "SERVICE_MARKS")
        stamp = now.strftime("%H%M%S%f")
        ET.SubElement(marks, "LETTER_ID").text = "{UPDATE-%s}" % stamp
        ET.SubElement(marks, "SUBJECT").text = "Обновление справочников"
        ET.SubElement(marks, "CONTR_LETTER_ID").text = "UPD-" + stamp
        ET.SubElement(marks, "LETTER_TYPE").text = "UPDATE"
        letter_stamp(marks, "CREATE_TIME", now)
        letter_stamp(marks, "QVT_RECEPT_TIME", now)
        ET.SubElement(marks, "QVT_LETTER_ID").text = "Q" + stamp
        ET.SubElement(marks, "QVT_CHECKING")
        doc = ET.SubElement(root, "DOC", CONTR_DOC_ID="1",
                            ENCRYPTED="YES" if encrypted else "NO", STORE_IN_QVT="NO")
        ET.SubElement(doc, "FILE_NAME").text = file_name
        ET.SubElement(doc, "DOC_TYPE").text = "TRZT_ATT"
        ET.SubElement(doc, "ORIGINAL_FILE_NAME").text = "UPDATE.XML"
        return root

    def send_bank_update(self, kind, centre, centre_dc):
        """The centre's update forwarded to the workstation: "UPDATE.XML" open, or signed by
        the centre and encrypted to the workstation ("closed"), and the letter, each file with
        the centre's and the depository's signatures."""
        if kind not in ("open", "closed"):
            raise RuntimeError("no such kind of update: " + kind)
        closed = kind == "closed"
        update = self.bank_update(centre_dc)
        if closed:
            update = self.encrypted_to(self.args.participant,
                                       self.signed_by(self.bank_centre_cert, update))
        letter = self.letter_bytes(self.bank_update_letter(centre, "UPDATE.XML", closed))
        documents = []
        for name, content in (("UPDATE.XML", update), ("WINF.XML", letter)):
            signature = self.both_signatures(self.signed_by(self.bank_centre_cert, content))
            documents.append((name, content, signature))
        stem = "B" + datetime.datetime.now().strftime("%H%M%S%f")
        self.deliver_files(stem, documents, "T%s.CRY" % stem)
        print("bank-update %s T%s.CRY" % (kind, stem))

    # The test PKI's certificate the distribution centre signs with.
    bank_centre_cert = "peer"

    # -- mail ---------------------------------------------------------------------------------

    def packages_of_message(self, path):
        """The ".CRY" attachments of a kept message, saved into the work folder."""
        with open(path, "rb") as source:
            message = email.message_from_binary_file(source, policy=email.policy.default)
        found = []
        for part in message.iter_attachments():
            name = os.path.basename(part.get_filename() or "")
            if not name.upper().endswith(".CRY"):
                continue
            target = os.path.join(self.work, "mail", name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(part.get_payload(decode=True))
            found.append((name, target))
        return found

    def deliver(self, package):
        """The answer package as a message from the depository into the workstation's Maildir."""
        message = email.message.EmailMessage()
        message["From"] = self.args.mail_from
        message["To"] = self.args.mail_to
        message["Subject"] = "Registration notice"
        message.set_content("")
        with open(package, "rb") as data:
            message.add_attachment(data.read(), maintype="application",
                                   subtype="octet-stream",
                                   filename=os.path.basename(package))
        mailbox.Maildir(self.args.mail_out, create=False).add(message)

    # -- the round ------------------------------------------------------------------------------

    def sources(self):
        """(source file, [(package name, package path)]) of everything waiting to be answered."""
        for name in sorted(os.listdir(self.args.outgoing)):
            path = os.path.join(self.args.outgoing, name)
            if not os.path.isfile(path):
                continue
            if self.args.mail_in:
                if name.endswith(".eml"):
                    yield path, self.packages_of_message(path)
            elif name.upper().endswith(".CRY"):
                yield path, [(name, path)]

    def run(self):
        if self.args.mail_out:
            self.args.incoming = os.path.join(self.work, "answers")
        os.makedirs(self.args.incoming, exist_ok=True)
        if self.args.initial_update:
            self.send_initial_update(self.args.initial_update)
        elif self.args.made_up:
            self.send_made_up(self.args.made_up)
        elif self.args.bank_update:
            self.send_bank_update(*self.args.bank_update)
        elif self.args.send_report:
            self.send_report(self.args.send_report)
        else:
            self.answer_orders()
        if self.args.mail_out:
            for name in sorted(os.listdir(self.args.incoming)):
                self.deliver(os.path.join(self.args.incoming, name))
        shutil.rmtree(self.work, ignore_errors=True)

    def answer_orders(self):
        done = os.path.join(self.args.outgoing, "done")
        os.makedirs(done, exist_ok=True)
        for source, packages in list(self.sources()):
            for name, package in packages:
                self.answer_package(name, package)
            shutil.move(source, os.path.join(done, os.path.basename(source)))

    def answer_package(self, name, package):
        """Answers every order of one package, or the transit package it is."""
        stem = os.path.splitext(name)[0]
        verified = []
        unread = None
        for entry, signed in self.open_package(package):
            content, cause = self.verify(entry, signed)
            if content is None:
                # Without a valid signature the order cannot be read, so nobody is answered.
                print("%s UNREAD %s" % (entry, cause))
                unread = unread or cause
                continue
            verified.append((entry, signed, content))
        letter = self.covering_letter(verified)
        if letter is not None:
            self.answer_transit(stem, letter, verified, unread)
            return
        index = 0
        for entry, signed, content in verified:
            if not self.is_xml(content):
                self.keep(entry, content)
                continue
            register = self.args.register_report and self.is_register(content)
            cause = self.args.refuse or (self.check_register(entry, content) if register
                                         else self.check_schema(entry, content))
            for order in (self.register_order(content) if register
                          else self.orders_of(content)):
                index += 1
                # A direction (the owner list) is answered by the client depository.
                self.answer(stem, index, order, cause,
                            CLIENT_DEPOSITORY_CODE if register else None)
                print("%s %s %s" % (order[0], "NACCEPT" if cause else "ACCEPT",
                                    cause or self.reg_no(order[0])))
                if register and not cause:
                    reference = self.register_report(stem, index, order, content)
                    print("%s REPORT GS062 %s" % (order[0], reference))
                elif self.args.report and not cause:
                    self.report(stem, index, order)
                    print("%s REPORT %s" % (order[0], self.args.report))

    @staticmethod
    def is_xml(content):
        try:
            ET.fromstring(content)
        except ET.ParseError:
            return False
        return True

    def keep(self, entry, content):
        """A plain file the depository takes in as it came."""
        if self.args.keep:
            os.makedirs(self.args.keep, exist_ok=True)
            with open(os.path.join(self.args.keep, entry), "wb") as out:
                out.write(content)
        print("%s FILE %d" % (entry, len(content)))

    # -- the transit road -----------------------------------------------------------------------

    @staticmethod
    def covering_letter(verified):
        """The root of the package's "WINF.XML" when it is a covering letter, else None."""
        for entry, _, content in verified:
            if entry.upper() != "WINF.XML":
                continue
            try:
                root = ET.fromstring(content)
            except ET.ParseError:
                return None
            return root if root.tag == "COVERING_LETTER" else None
        return None

    def party_cause(self, code):
        """Why the package's sender cannot speak for the participant code; None when it can."""
        member = self.members.get(code)
        if member is None:
            return "Участник транзита %s не зарегистрирован в ЖВТ" % code
        if member[0] != self.args.participant:
            return "Пакет подписан не участником %s" % code
        return None

    @staticmethod
    def letter_bytes(root):
        """A covering letter as the depository writes every one: the declaration, the document
        type line, the root."""
        return (b'<?xml version="1.0" encoding="windows-1251"?>\n<!DOCTYPE COVERING_LETTER>\n' +
                ET.tostring(root, encoding="windows-1251", xml_declaration=False))

    def answer_transit(self, stem, root, verified, unread):
        state = root.get("STATE")
        marks = root.find("SERVICE_MARKS")
        if marks is None:
            marks = ET.SubElement(root, "SERVICE_MARKS")
        number = (marks.findtext("CONTR_LETTER_ID") or "").strip()
        originator = (root.findtext("ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE") or "").strip()
        recipient = (root.findtext("RECIPIENT/CONTRAGENT/CONTRAGENT_CODE") or "").strip()
        if state == "RECIP_TO_QVT":
            cause = unread or self.party_cause(recipient) or \
                (originator not in self.members and
                 "Участник транзита %s не зарегистрирован в ЖВТ" % originator)
            if cause:
                print("%s TNACCEPT %s" % (number, cause))
                return
            cert, folder = self.members[originator]
            self.deliver_files(stem + "_R", [("WINF.XML", self.letter_bytes(root), None)],
                               "T%s_R.CRY" % stem, cert, folder)
            checking = root.find(".//RECIPIENT_CHECKING/CHECKING")
            if checking is not None and checking.get("RESULT") == "ERROR":
                print("%s RECEIPT %s ERROR %s" % (number, originator,
                                                  checking.findtext("CAPTION") or ""))
            else:
                print("%s RECEIPT %s" % (number, originator))
            return
        if state != "ORIG_TO_QVT":
            print("%s TNACCEPT Неверное состояние пакета %s" % (number, state))
            return
        closed = self.closed_files(root)
        # What the depository can read: a closed envelope is for the recipient's eyes only.
        readable = [item for item in verified if item[0].upper() not in closed]
        cause = self.args.refuse or unread or self.party_cause(originator) or \
            self.registrar_cause(readable) or self.rzq_cause(root, readable)
        if not cause and recipient not in self.members:
            cause = "Получатель %s не является участником транзита" % recipient
        now = datetime.datetime.now()
        letter_stamp(marks, "QVT_RECEPT_TIME", now)
        letter_stamp(marks, "ORIG_CONF_SEND_TIME", now)
        ET.SubElement(marks, "QVT_LETTER_ID").text = "Q" + stem
        ET.SubElement(marks, "QVT_CHECKING").text = cause or None
        for index, doc in enumerate(root.findall("DOC"), 1):
            if doc.get("STORE_IN_QVT") == "YES" and not cause:
                ET.SubElement(doc, "QVT_STORAGE_DOC_ID").text = "S%s_%d" % (stem, index)
        root.set("STATE", "QVT_TO_ORIG")
        self.deliver_files(stem + "_O", [("WINF.XML", self.letter_bytes(root), None)],
                           "T%s_O.CRY" % stem, self.args.participant)
        if cause:
            print("%s TNACCEPT %s" % (number, cause))
            return
        if self.args.undeliverable:
            self.report_undelivered(stem, root)
            print("%s UNDELIVERED %s" % (number, self.args.undeliverable))
            return
        self.forward(stem, root, verified, recipient)
        for entry, _, content in verified:
            if entry.upper() in closed:
                print("%s %s %s" % (number, "SEALED" if self.sealed(content) else "UNSEALED",
                                    entry))
        print("%s TRANSIT %s" % (number, recipient))

    @staticmethod
    def closed_files(root):
        """The FILE_NAMEs (upper case) of the letter's closed envelopes: its DOCs with
        ENCRYPTED "YES"."""
        return [(doc.findtext("FILE_NAME") or "").strip().upper()
                for doc in root.findall("DOC") if doc.get("ENCRYPTED") == "YES"]

    # The DER of the content type of CMS enveloped data (1.2.840.113549.1.7.3).
    ENVELOPED_DATA = bytes.fromhex("06092a864886f70d010703")

    def sealed(self, content):
        """Whether content is an envelope the depository cannot open: CMS enveloped data its
        own key does not decrypt."""
        try:
            _, start, end = der_item(content, 0)
            content_type = der_children(content, start, min(end, len(content)))[0][1]
        except IndexError:
            return False
        if content_type != self.ENVELOPED_DATA:
            return False
        path = os.path.join(self.work, "closed.p7")
        with open(path, "wb") as out:
            out.write(content)
        opened, _ = self.openssl("cms", "-decrypt", "-binary", "-inform", "DER", "-in", path,
                                 "-recip", self.pki_file("depo.pem"),
                                 "-inkey", self.pki_file("depo.key"),
                                 "-out", os.path.join(self.work, "closed.out"))
        return not opened

    REGISTRAR_ROOTS = ("INSTRUCTION_TO_DELIVER", "REQUEST_FOR_STATEMENT")

    def registrar_cause(self, verified):
        """Why a registrar document of the letter fails its version's schema; None when none
        does (or no schemas are given)."""
        if not self.args.registrar_xsd:
            return None
        for entry, _, content in verified:
            try:
                root = ET.fromstring(content)
            except ET.ParseError:
                continue
            if root.tag not in self.REGISTRAR_ROOTS:
                continue
            version = root.get("version") or (root.findtext("version") or "").strip()
            schema = os.path.join(self.args.registrar_xsd, os.path.basename(version) + ".xsd")
            path = os.path.join(self.work, "registrar.xml")
            with open(path, "wb") as out:
                out.write(content)
            result = subprocess.run(["xmllint", "--noout", "--schema", schema, path],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if not os.path.isfile(schema) or result.returncode != 0:
                return "Файл %s не соответствует схеме версии %s" % (entry, version)
        return None

    RZQ_ROOTS = ("MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO", "REQUEST_FOR_STATEMENT_DEPO",
                 "INSTRUCTION_TO_DELIVER_DEPO", "INSTRUCTION_TO_RECEIVE_DEPO")

    def rzq_cause(self, root, verified):
        """Why a letter carrying one of the RZQ bank's documents cannot go on; None when it can
        (or carries none). Its final recipient (DEPOSITARY) must be a participant the
        depository knows, and with --rzq-xsd the document (its "DOC.XML", which
        travels under a send name) must meet the bank's schema."""
        document = None
        for entry, _, content in verified:
            try:
                if ET.fromstring(content).tag in self.RZQ_ROOTS:
                    document = (entry, content)
            except ET.ParseError:
                pass
        if document is None:
            return None
        final = (root.findtext("DEPOSITARY/CONTRAGENT/CONTRAGENT_CODE") or "").strip()
        if final not in self.members:
            return "Конечный получатель %s не является участником транзита" % final
        if not self.args.rzq_xsd:
            return None
        path = os.path.join(self.work, "rzq.xml")
        with open(path, "wb") as out:
            out.write(document[1])
        result = subprocess.run(["xmllint", "--noout", "--schema", self.args.rzq_xsd, path],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            return "Файл %s не соответствует схеме поручения депо" % document[0]
        return None

    def report_undelivered(self, stem, root):
        """QVT_TO_RECIP_ERR to the originator: the router's error in QVT_CHECKING, laid out as
        --undeliverable-layout says."""
        root.set("STATE", "QVT_TO_RECIP_ERR")
        checking = root.find("SERVICE_MARKS/QVT_CHECKING")
        layout = self.args.undeliverable_layout
        if layout == "marks":
            checking.text = self.args.undeliverable
        else:
            checking.text = None
            parent = checking if layout == "block" else ET.SubElement(root, "QVT_CHECKING")
            error = ET.SubElement(parent, "CHECKING", RESULT="ERROR", FACILITY="ROUTER")
            ET.SubElement(error, "CAPTION").text = self.args.undeliverable
        self.deliver_files(stem + "_E", [("WINF.XML", self.letter_bytes(root), None)],
                           "T%s_U.CRY" % stem, self.args.participant)

    def both_signatures(self, signed):
        """The detached signature of an attached one with the depository's signature added."""
        source = os.path.join(self.work, "forward.p7")
        both = os.path.join(self.work, "forward2.p7")
        with open(source, "wb") as out:
            out.write(signed)
        # An accepted offer already holds the depository's certificate (it signed the offer
        # on its way): the co-signature adds its signer alone.
        cert = base64.b64decode(pem_body(self.pki_file(self.signer() + ".pem")))
        present = ("-nocerts",) if cert in signed else ()
        ok, error = self.openssl("cms", "-resign", "-binary", "-inform", "DER",
                                 "-in", source, "-signer",
                                 self.pki_file(self.signer() + ".pem"),
                                 "-inkey", self.pki_file(self.signer() + ".key"), *present,
                                 "-outform", "DER", "-nodetach", "-out", both)
        if not ok:
            raise RuntimeError("cannot sign again: " + error)
        with open(both, "rb") as data:
            return detached_signature(data.read())

    def forwarded_signature(self, signed, recipient_cert):
        """The detached signature a forwarded file travels with: the sender's and the
        depository's, or with --withhold-signature the sender's alone (an accepted offer keeps
        the offerer's too, but no signature of the depository); with --drop-recipient-signature
        without any signature of its recipient (recipient_cert)."""
        if self.args.withhold_signature:
            signature = without_signer(detached_signature(signed),
                                       issuer_and_serial(self.pki_file(self.signer() + ".pem")))
        else:
            signature = self.both_signatures(signed)
            if self.args.break_countersignature:
                signature = with_last_signature_broken(signature)
        if self.args.drop_sender_signature:
            signature = without_signer(
                signature, issuer_and_serial(self.pki_file(self.args.participant + ".pem")))
        if self.args.drop_recipient_signature:
            signature = without_signer(
                signature, issuer_and_serial(self.pki_file(recipient_cert + ".pem")))
        return signature

    # -- made-up packages ------------------------------------------------------------------------

    def openssl_over(self, content, what, options, operands=()):
        """content run through openssl with the options, -in and -out, then the operands: the
        output's bytes; what names the step in the error."""
        source = os.path.join(self.work, "made.in")
        target = os.path.join(self.work, "made.out")
        with open(source, "wb") as out:
            out.write(content)
        ok, error = self.openssl(*options, "-in", source, "-out", target, *operands)
        if not ok:
            raise RuntimeError("cannot " + what + ": " + error)
        with open(target, "rb") as data:
            return data.read()

    def signed_by(self, cert, content):
        """The content with an attached signature of the test PKI's cert."""
        return self.openssl_over(content, "sign",
                                 ("cms", "-sign", "-binary", "-nodetach",
                                  "-signer", self.pki_file(cert + ".pem"),
                                  "-inkey", self.pki_file(cert + ".key"), "-outform", "DER"))

    def encrypted_to(self, cert, content):
        return self.openssl_over(content, "encrypt",
                                 ("cms", "-encrypt", "-binary", "-gost89", "-outform", "DER"),
                                 (self.pki_file(cert + ".pem"),))

    def made_up_letter(self, originator, recipient, letter_type, docs):
        """A QVT_TO_RECIP letter as the depository forwards it; docs: (file name, type,
        encrypted)."""
        now = datetime.datetime.now()
        root = ET.Element("COVERING_LETTER", PROCESSING_MODE="LIVE", STATE="QVT_TO_RECIP",
                          TRANSIT="YES")
        for role, code in (("ORIGINATOR", originator), ("RECIPIENT", recipient),
                           ("DEPOSITARY", self.args.depository_code)):
            contragent = ET.SubElement(ET.SubElement(root, role), "CONTRAGENT")
            ET.SubElement(contragent, "CONTRAGENT_CODE").text = code
        marks = ET.SubElement(root, "SERVICE_MARKS")
        stamp = now.strftime("%H%M%S%f")
        ET.SubElement(marks, "LETTER_ID").text = "{MADE-UP-%s}" % stamp
        ET.SubElement(marks, "SUBJECT").text = "Пакет депозитария"
        ET.SubElement(marks, "CONTR_LETTER_ID").text = self.args.doc_num
        ET.SubElement(marks, "LETTER_TYPE").text = letter_type
        if self.args.conversation:
            ET.SubElement(marks, "CONVERSATION_ID").text = self.args.conversation
        letter_stamp(marks, "CREATE_TIME", now)
        letter_stamp(marks, "QVT_RECEPT_TIME", now)
        ET.SubElement(marks, "QVT_LETTER_ID").text = "Q" + stamp
        ET.SubElement(marks, "QVT_CHECKING")
        for index, (name, doc_type, encrypted) in enumerate(docs, 1):
            doc = ET.SubElement(root, "DOC", CONTR_DOC_ID=str(index),
                                ENCRYPTED="YES" if encrypted else "NO", STORE_IN_QVT="NO")
            ET.SubElement(doc, "FILE_NAME").text = name
            ET.SubElement(doc, "DOC_TYPE").text = doc_type
            ET.SubElement(doc, "ORIGINAL_FILE_NAME").text = "C:\\docs\\" + name
        return root

    def send_made_up(self, kind):
        """One made-up package of the first member to the second (see the module's text)."""
        (originator, (sender, _)), (recipient, (recipient_cert, folder)) = \
            list(self.members.items())[:2]
        if kind == "stranger":
            originator = "DEP000000009"
        parameters = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><TRX_DOC version=\"3\">"
                      "<DOC_NUM>%s</DOC_NUM><DOC_DATE>%s</DOC_DATE></TRX_DOC>"
                      % (self.args.doc_num, datetime.date.today().isoformat())).encode()
        body = b"made-up body of the document\n"
        if kind == "registrar-foreign":
            letter = self.made_up_letter(originator, recipient, "4RESTR01",
                                         [("DOC.XML", "TRZT_PRM", False)])
            files = [("DOC.XML", self.foreign_instruction())]
        elif kind in ("statement-own", "statement-other"):
            letter = self.made_up_letter(originator, recipient, "5RESTR03",
                                         [("DOC.XML", "TRZT_PRM", False)])
            files = [("DOC.XML", self.statement_of_holdings(kind == "statement-own", recipient))]
        elif kind in ("conversation", "stranger", "closed", "closed-foreign"):
            closed = kind.startswith("closed")
            letter = self.made_up_letter(originator, recipient, "TRX",
                                         [("P.XML", "TRZT_PRM", closed)])
            content = parameters
            if closed:
                envelope = sender if kind == "closed-foreign" else recipient_cert
                content = self.encrypted_to(envelope, self.signed_by(sender, parameters))
            files = [("P.XML", content)]
        else:
            named = {"escape": "../x.txt", "absent": "NOTHERE.TXT"}.get(kind, "A.TXT")
            letter = self.made_up_letter(originator, recipient, "QVT0STND",
                                         [(named, "TRZT_ATT", False)])
            if kind == "untransit":
                letter.set("TRANSIT", "NO")
            files = [("A.TXT", body)]
        signer = "revoked" if kind == "foreign-signed" else sender
        documents = []
        for name, content in files:
            signature = self.both_signatures(self.signed_by(signer, content))
            if kind == "tampered":
                content += b"changed after signing"
            documents.append((name, content, signature))
        if kind != "no-letter":
            documents.append(("WINF.XML", self.letter_bytes(letter), None))
        stem = "M" + datetime.datetime.now().strftime("%H%M%S%f")
        target = sender if kind == "sealed" else recipient_cert
        self.deliver_files(stem, documents, "T%s.CRY" % stem, target, folder)
        print("made-up %s T%s.CRY" % (kind, stem))

    def foreign_instruction(self):
        """An instruction to deliver of format 2.0 whose account holder (its name, OGRN and
        personal account) is a party other than the participant sending it."""
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><INSTRUCTION_TO_DELIVER>"
                "<version>2.0</version><header><doc_num>%s</doc_num><doc_date><date>%s</date>"
                "</doc_date></header><issuer><id><id>ISS-1</id><issuer>FCSM</issuer></id>"
                "<name>ОАО «Эмитент»</name></issuer><account_dtls><account_id><id>40799</id>"
                "<issuer>UKWN</issuer></account_id><account_type>OW</account_type>"
                "</account_dtls><account_holder><id><id>UKWN</id><issuer>UKWN</issuer></id>"
                "<name>ООО «Чужой держатель»</name><ogrn>1111111111111</ogrn>"
                "<individual_or_entity>LEGL</individual_or_entity></account_holder>"
                "<transaction><transaction_type>DELI</transaction_type><security>"
                "<security_classification>SHAR</security_classification></security>"
                "<contragent><account_holder><id><id>UKWN</id><issuer>UKWN</issuer></id>"
                "<name>ООО «Получатель»</name><individual_or_entity>LEGL"
                "</individual_or_entity></account_holder></contragent></transaction>"
                "</INSTRUCTION_TO_DELIVER>"
                % (self.args.doc_num, datetime.date.today().isoformat())).encode()

    def statement_of_holdings(self, own, recipient):
        """A registrar's statement of holdings of format 2.0 on one personal account: its
        holder is the recipient's organisation (its code, name and OGRN) when own, else
        another organisation."""
        holder = (recipient, "ООО «Другой депонент»", "1027700000002") if own else \
            ("DEP000000009", "ООО «Чужой держатель»", "1111111111111")
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><STATEMENT_OF_HOLDINGS>"
                "<version>2.0</version><header><doc_num>%s</doc_num><doc_date><date>%s</date>"
                "</doc_date></header><issuer><id><id>ISS-1</id><issuer>FCSM</issuer></id>"
                "<name>ОАО «Эмитент»</name></issuer><account_dtls><account_id><id>40701</id>"
                "<issuer>UKWN</issuer></account_id><account_type>OWNE</account_type>"
                "</account_dtls><account_holder><id><id>%s</id><issuer>NDC</issuer></id>"
                "<name>%s</name><ogrn>%s</ogrn><individual_or_entity>LEGL"
                "</individual_or_entity></account_holder><security_balance><security>"
                "<security_classification>SHAR</security_classification></security><total>"
                "<units>1500</units></total></security_balance></STATEMENT_OF_HOLDINGS>"
                % ((self.args.doc_num, datetime.date.today().isoformat()) + holder)).encode()

    def forward(self, stem, root, verified, recipient):
        """The originator's files on to the recipient, each signed by the originator and by the
        depository, with the letter as QVT_TO_RECIP."""
        root.set("STATE", "QVT_TO_RECIP")
        if self.args.checks_at_root:
            marks = root.find("SERVICE_MARKS")
            for checking in marks.findall("QVT_CHECKING"):
                marks.remove(checking)
            ET.SubElement(ET.SubElement(root, "QVT_CHECKING"), "CHECKING", RESULT="SUCCESS",
                          FACILITY="SIGN")
        mail = root.find("MAIL")
        contragent = root.find("RECIPIENT/CONTRAGENT")
        if mail is not None and contragent is not None and contragent.find("MAIL") is None:
            copied = ET.SubElement(contragent, "MAIL", dict(mail.attrib))
            copied.text = mail.text
        cert, folder = self.members[recipient]
        documents = []
        for entry, signed, content in verified:
            if entry.upper() == "WINF.XML":
                continue
            documents.append((entry, content, self.forwarded_signature(signed, cert)))
        documents.append(("WINF.XML", self.letter_bytes(root), None))
        self.deliver_files(stem + "_F", documents, "T%s_F.CRY" % stem, cert, folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pki", required=True, help="the test PKI's folder")
    parser.add_argument("--outgoing", required=True, help="where the workstation sends")
    parser.add_argument("--incoming", help="where the workstation receives")
    parser.add_argument("--mail-in", action="store_true",
                        help="the outgoing folder is an SMTP spool of NNN.eml messages")
    parser.add_argument("--mail-out", help="the workstation's Maildir the answers go into")
    parser.add_argument("--mail-from", default="depo@example.org")
    parser.add_argument("--mail-to", default="depositor@example.org")
    parser.add_argument("--participant", default="own",
                        help="the test PKI's name of the certificate the orders are signed with")
    parser.add_argument("--participant-code", default="",
                        help="the depositor code of that participant: the initiator of owner lists")
    parser.add_argument("--xsd", help="the schema every order must meet")
    parser.add_argument("--refuse", help="refuse every order with this cause")
    parser.add_argument("--registrar-xsd", metavar="DIR",
                        help="the schemas of the registrar documents, one <version>.xsd each")
    parser.add_argument("--fault", choices=["tamper", "stranger", "other", "foreign"])
    parser.add_argument("--rzq-xsd", metavar="FILE",
                        help="the schema the RZQ bank's documents (DOC.XML) must meet")
    parser.add_argument("--depository-code", default="QVT000000000")
    parser.add_argument("--member", nargs=3, action="append",
                        metavar=("CODE", "CERT", "INCOMING"),
                        help="a transit participant: its code, the test PKI's name of its "
                             "certificate and the incoming folder its packages go to")
    parser.add_argument("--report", metavar="FORM",
                        help="also answer every accepted order with a report of this form")
    parser.add_argument("--register-report", action="store_true",
                        help="also answer every accepted owner list with a GS062 report")
    parser.add_argument("--register-xsd", help="the schema every owner list must meet")
    parser.add_argument("--send-report", metavar="SPEC",
                        help="deliver the report archive described by the JSON file SPEC "
                             "instead of answering orders")
    parser.add_argument("--initial-update", metavar="CODE",
                        help="deliver the first directory update of the depositor CODE instead "
                             "of answering orders")
    parser.add_argument("--bank-update", nargs=3, metavar=("KIND", "CENTRE", "DC"),
                        help="deliver the directory update of the bank's distribution centre "
                             "CENTRE (its dc DC), KIND open or closed, instead of answering")
    parser.add_argument("--undeliverable", metavar="CAUSE",
                        help="answer every accepted transit letter with QVT_TO_RECIP_ERR")
    parser.add_argument("--undeliverable-layout", choices=["block", "marks", "root"],
                        default="block",
                        help="where the delivery error's cause stands: a CHECKING block in "
                             "SERVICE_MARKS/QVT_CHECKING, that element's text, or a CHECKING "
                             "block in a QVT_CHECKING of the root")
    parser.add_argument("--made-up", choices=["plain", "conversation", "stranger", "closed",
                                              "closed-foreign", "escape", "absent", "untransit",
                                              "no-letter", "tampered", "foreign-signed", "sealed",
                                              "registrar-foreign", "statement-own",
                                              "statement-other"],
                        help="hand the recipient a made-up transit package instead of answering")
    parser.add_argument("--conversation", help="the made-up package's CONVERSATION_ID")
    parser.add_argument("--doc-num", default="MADE-1",
                        help="the made-up package's CONTR_LETTER_ID and DOC_NUM")
    parser.add_argument("--withhold-signature", action="store_true",
                        help="forward transit files without the depository's signature")
    parser.add_argument("--drop-sender-signature", action="store_true",
                        help="forward transit files without their sender's own signature")
    parser.add_argument("--drop-recipient-signature", action="store_true",
                        help="forward transit files without any signature of their recipient")
    parser.add_argument("--break-countersignature", action="store_true",
                        help="forward transit files with the depository's co-signature broken")
    parser.add_argument("--checks-at-root", action="store_true",
                        help="the check of a forwarded transit letter at its root, not in "
                             "SERVICE_MARKS")
    parser.add_argument("--keep", metavar="FOLDER",
                        help="where plain files sent to the depository are kept")
    args = parser.parse_args()
    if not args.incoming and not args.mail_out:
        parser.error("--incoming or --mail-out is needed")
    try:
        Peer(args).run()
    except (RuntimeError, zipfile.BadZipFile, ET.ParseError) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
