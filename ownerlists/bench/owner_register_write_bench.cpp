// Writing an owner list of 5,000 added owners (two balances, an identity document and a phone
// each) as the owner register: the order-62 kind (the body row, the owner-list model with its
// twelve linked datasets, every block's text escaped, Windows-1251 straight into the file, the
// elements without data removed, the file put in place) against libxml2's xmlTextWriter writing
// the same elements from the same rows read by bare QSqlQuery statements. Both run on one thread
// and wait on nothing but the processor: the two sides take turns, sixty runs each, and each
// side's figure is the processor time of its fastest run (RunInterleavedRatio), which the load
// of a shared machine moves little. Fails when the kind takes more than 2.5 times as long (how
// that limit was set: docs/measurements.md).

#include "owner_register_bench_world.h"

#include <ownerlists/register/order62_unloader.h>

#include <tests/bench/interleaved_ratio.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>

#include <libxml/xmlwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Created on the first call and never destroyed by itself. main calls it before measuring, so
// neither side pays for filling the database, and deletes it at the end.
tarn::bench::TOwnerBenchState &benchState()
{
    static auto *state = new tarn::bench::TOwnerBenchState;
    return *state;
}

// Guards against a side looking fast because it wrote little or nothing. The limit is 5000 * 400,
// or 2,000,000 bytes, and a missing file has size 0, so it fails too.
void checkWritten(const QString &file)
{
    if (QFileInfo(file).size() < tarn::bench::kOwners * 400)
        qFatal("%s is too small", qPrintable(file));
}

// libxml2 takes its text as UTF-8 and escapes it while writing. Empty text writes no element at
// all, which matches the elements without data being left out on the other side.
void element(xmlTextWriterPtr writer, const char *name, const QString &text)
{
    if (!text.isEmpty())
        xmlTextWriterWriteElement(writer, BAD_CAST name, BAD_CAST text.toUtf8().constData());
}

// The rows of a statement by the owner they belong to (first column), each row's values.
QHash<int, QList<QStringList>> rowsByOwner(const QSqlDatabase &db, const QString &sql)
{
    QHash<int, QList<QStringList>> rows;
    QSqlQuery query(db);
    // Forward-only reading spares Qt from caching rows that are visited once.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
    const int columns = query.record().count();
    while (query.next()) {
        QStringList values;
        // Starts at 1 because column 0 is the owner's id and becomes the key. Positions therefore
        // shift by one: the second selected column is item 0 of the stored list.
        for (int i = 1; i < columns; ++i)
            values << query.value(i).toString();
        // The first row of an owner creates its entry, and later rows are appended, so the order
        // by of the statement is kept within each owner.
        rows[query.value(0).toInt()].append(values);
    }
    return rows;
}

// The baseline. It loads balances, documents and phones whole into hashes by owner, then walks the
// owners once and writes each with its rows looked up, so no statement is run per owner.
void TextWriter()
{
    const QSqlDatabase db = benchState().database.db();
    const QString file = benchState().home.filePath(u"bare.xml"_s);
    const QByteArray fileName = file.toLocal8Bit();
    {
        const auto balances = rowsByOwner(
            db, u"select ol_shareholder_id, proprietary_security_code, state_reg_num, "
                "total_quantity from ol_sec_balances order by ol_sec_balance_id"_s);
        // Documents and phones are tied to a person by id and type together. Only type O2 carries
        // the owner ids used here.
        const auto documents = rowsByOwner(
            db, u"select person_id, doc_type, doc_ser, doc_num, doc_date, org from "
                "person_reg_docs where person_type = 'O2' order by person_reg_doc_id"_s);
        const auto phones = rowsByOwner(db, u"select person_id, phone_num, phone_type from phones "
                                            "where person_type = 'O2' order by phone_id"_s);
        QSqlQuery owners(db);
        owners.setForwardOnly(true);
        if (!owners.exec(u"select ol_shareholder_id, shareholder_code, sh_dtl_code, name, "
                         "individual_or_entity, account_code, account_type, inn, address, country "
                         "from ol_shareholders order by ol_shareholder_id"_s))
            qFatal("owners not read");
        // The zero turns compression off, so the size checked at the end is that of plain XML.
        xmlTextWriterPtr writer = xmlNewTextWriterFilename(fileName.constData(), 0);
        // The encoding named here goes into the declaration and is also what the writer converts
        // the UTF-8 text to on output.
        xmlTextWriterStartDocument(writer, nullptr, "Windows-1251", nullptr);
        xmlTextWriterStartElement(writer, BAD_CAST "REGISTER_OF_SHAREHOLDERS");
        element(writer, "version", u"1.0"_s);
        xmlTextWriterStartElement(writer, BAD_CAST "register_list");
        element(writer, "register_list_category", u"ADD"_s);
        while (owners.next()) {
            const int id = owners.value(0).toInt();
            xmlTextWriterStartElement(writer, BAD_CAST "shareholder");
            // Each start call needs its own end call at the right place, because the end call
            // takes no name and closes whichever element is innermost.
            xmlTextWriterStartElement(writer, BAD_CAST "shareholder_id");
            element(writer, "id", owners.value(1).toString());
            xmlTextWriterEndElement(writer);
            xmlTextWriterStartElement(writer, BAD_CAST "account_dtls");
            xmlTextWriterStartElement(writer, BAD_CAST "account_id");
            element(writer, "id", owners.value(5).toString());
            xmlTextWriterEndElement(writer);
            element(writer, "account_type", owners.value(6).toString());
            xmlTextWriterEndElement(writer);
            xmlTextWriterStartElement(writer, BAD_CAST "shareholder_info");
            xmlTextWriterStartElement(writer, BAD_CAST "shareholder_dtls");
            xmlTextWriterStartElement(writer, BAD_CAST "id");
            element(writer, "id", owners.value(2).toString());
            xmlTextWriterEndElement(writer);
            element(writer, "name", owners.value(3).toString());
            xmlTextWriterStartElement(writer, BAD_CAST "address");
            xmlTextWriterStartElement(writer, BAD_CAST "partad");
            element(writer, "country", owners.value(9).toString());
            element(writer, "address", owners.value(8).toString());
            xmlTextWriterEndElement(writer);
            xmlTextWriterEndElement(writer);
            element(writer, "individual_or_entity", owners.value(4).toString());
            // An owner without documents gives an empty list here, so nothing is written for it.
            for (const QStringList &doc : documents.value(id)) {
                xmlTextWriterStartElement(writer, BAD_CAST "individual_document");
                xmlTextWriterStartElement(writer, BAD_CAST "doc_type");
                element(writer, "individual_document_type_code", doc[0]);
                xmlTextWriterEndElement(writer);
                element(writer, "doc_ser", doc[1]);
                element(writer, "doc_num", doc[2]);
                // Keeps the date and drops the time: 2015-06-01 00:00:00 is written as 2015-06-01.
                element(writer, "doc_date", doc[3].left(10));
                element(writer, "org", doc[4]);
                xmlTextWriterEndElement(writer);
            }
            xmlTextWriterEndElement(writer);
            // The end call just above closed shareholder_dtls, so inn becomes a direct child of
            // shareholder_info.
            element(writer, "inn", owners.value(7).toString());
            xmlTextWriterEndElement(writer);
            xmlTextWriterStartElement(writer, BAD_CAST "shareholder_contacts");
            for (const QStringList &phone : phones.value(id)) {
                xmlTextWriterStartElement(writer, BAD_CAST "phone_or_fax");
                element(writer, "phone_num", phone[0]);
                element(writer, "phone_type", phone[1]);
                xmlTextWriterEndElement(writer);
            }
            xmlTextWriterEndElement(writer);
            // Each balance gets a security_balances element of its own, so an owner with two
            // balances has two of them.
            for (const QStringList &balance : balances.value(id)) {
                xmlTextWriterStartElement(writer, BAD_CAST "security_balances");
                xmlTextWriterStartElement(writer, BAD_CAST "security_balance");
                xmlTextWriterStartElement(writer, BAD_CAST "security");
                // Item 1 is the registration number and item 0 the security code, following the
                // select. The first balance of owner 7 is written as 1-01-00000-A, SEC1 and 7.5.
                element(writer, "state_reg_num", balance[1]);
                xmlTextWriterStartElement(writer, BAD_CAST "proprietary_security_code");
                element(writer, "id", balance[0]);
                xmlTextWriterEndElement(writer);
                xmlTextWriterEndElement(writer);
                xmlTextWriterStartElement(writer, BAD_CAST "total");
                element(writer, "units", balance[2]);
                xmlTextWriterEndElement(writer);
                xmlTextWriterEndElement(writer);
                xmlTextWriterEndElement(writer);
            }
            xmlTextWriterEndElement(writer);
        }
        // Closes the elements still open, here register_list and the root, which have no end calls
        // of their own.
        xmlTextWriterEndDocument(writer);
        // Freeing the writer flushes its buffer and closes the file, so the size can be checked
        // only afterwards.
        xmlFreeTextWriter(writer);
        checkWritten(file);
    }
}

// Writes the same list through the unloader, to another file name than the baseline, so neither
// check can pass on the other side's output.
void RegisterWriter()
{
    const QString file = benchState().home.filePath(u"register.xml"_s);
    tarn::TORDER62v1Unloader().UnloadDoc(tarn::bench::kListDocId, file);
    checkWritten(file);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchState();
    // The xmlTextWriter side comes first as the base of the ratio. Both functions take nothing and
    // return nothing, and reach the shared state through benchState.
    const int code = tarn::bench::RunInterleavedRatio(
        {"xmlTextWriter over rows of bare statements", TextWriter,
         "the order-62 kind writing the owner register", RegisterWriter, 60, 2.5});
    // Releases the database and the temporary folder while the application object is still alive.
    delete &benchState();
    return code;
}
