// Reading an owner register of 5,000 added owners (two balances, an identity document and a
// phone each) as a corporate action's registered list: LoadShareholdersRegister (the previous
// list deleted, the file read by SAX record by record, every record loaded as a small document
// and stored through the blocks with bound statements prepared once, the amounts summed and
// compared, one transaction) against a bare xmlTextReader loop that takes the same values and
// stores them with prepared inserts in one transaction. Runs both side by side, prints both
// figures, and fails when the reader takes more than three times as long.

#include "owner_register_bench_world.h"

#include <ownerlists/register/order62_unloader.h>
#include <ownerlists/register/register_reader.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>
#include <QDir>

#include <libxml/xmlreader.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds the input file to the shared database. The base constructor has filled the tables and
// attached the data module before this constructor's body runs, which the unloading below depends
// on.
struct TReadBenchState : tarn::bench::TOwnerBenchState
{
    QString folder;

    TReadBenchState()
    {
        folder = home.filePath(u"report"_s);
        QDir().mkpath(folder);
        // The file both sides read is produced from the stored list itself, once and outside the
        // measured loops.
        tarn::TORDER62v1Unloader().UnloadDoc(tarn::bench::kListDocId,
                                             folder + u"/shareholders.xml"_s);
    }
};

// Created on the first call and kept behind a plain pointer, so nothing destroys it by itself.
// main deletes it through this reference, and after that the function must not be called again,
// since it would return the dead object.
TReadBenchState &benchState()
{
    static auto *state = new TReadBenchState;
    return *state;
}

// A document id different from the two in the filled database, so the rows stored by the bare loop
// are not counted when RegisterReader checks its own list.
constexpr int kBareDoc = 3;
// Ids from here upwards belong to the bare loop. Each run deletes by this bound, which leaves the
// original owners, with ids up to 5000, untouched.
constexpr int kBareBase = 10000000;

void exec(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("statement failed");
}

// The baseline. Path, values and balances gather the text of one shareholder while the file
// streams past, and the closing tag of that shareholder turns them into five rows.
void BareReader(benchmark::State &state)
{
    QSqlDatabase db = benchState().database.db();
    const QByteArray fileName = (benchState().folder + u"/shareholders.xml"_s).toLocal8Bit();
    for (auto _ : state) {
        // The removal of the previous run's rows and the new inserts share this transaction, and
        // both count towards the measured time.
        db.transaction();
        QSqlQuery clean(db);
        // Rows that point to an owner go first, then the owners, then the list they belong to, so
        // no delete leaves a row pointing at a missing parent.
        for (const char *table : {"ol_sec_balances", "phones", "person_reg_docs",
                                  "ol_shareholders", "ol_register_list"}) {
            const char *key = QByteArrayView(table) == "ol_register_list" ? "ol_register_id"
                              : QByteArrayView(table) == "ol_sec_balances"   ? "ol_sec_balance_id"
                              : QByteArrayView(table) == "ol_shareholders"   ? "ol_shareholder_id"
                              : QByteArrayView(table) == "phones"            ? "phone_id"
                                                                             : "person_reg_doc_id";
            // The first arg call fills %1 and %2 together and the second fills the remaining %3,
            // giving for example: delete from phones where phone_id >= 10000000.
            clean.prepare(u"delete from %1 where %2 >= %3"_s.arg(QString::fromLatin1(table),
                                                                QString::fromLatin1(key))
                              .arg(kBareBase));
            exec(clean);
        }
        QSqlQuery list(db), owner(db), balance(db), document(db), phone(db);
        list.prepare(u"insert into ol_register_list (ol_register_id, doc_id, "
                     "register_list_category) values (?, ?, ?)"_s);
        owner.prepare(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, "
                      "shareholder_category, shareholder_code, account_code, account_type, "
                      "sh_dtl_code, name, address, individual_or_entity, inn) values "
                      "(?, ?, 'ADD', ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        balance.prepare(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
                        "proprietary_security_code, state_reg_num, total_quantity) "
                        "values (?, ?, ?, ?, ?)"_s);
        document.prepare(u"insert into person_reg_docs (person_reg_doc_id, person_id, "
                         "person_type, doc_type, doc_ser, doc_num, doc_date, org) values "
                         "(?, ?, 'O2', ?, ?, ?, ?, ?)"_s);
        phone.prepare(u"insert into phones (phone_id, person_id, person_type, phone_num, "
                      "phone_type) values (?, ?, 'O2', ?, ?)"_s);
        // One sequence serves all five tables. The list takes 10000001, the first owner 10000002,
        // its balances the next two, its document 10000005 and its phone 10000006, so the second
        // owner starts at 10000007.
        int nextId = kBareBase;
        const int listId = ++nextId;
        list.addBindValue(listId);
        list.addBindValue(kBareDoc);
        list.addBindValue(u"ADD"_s);
        exec(list);
        // With no encoding passed, libxml2 takes it from the file, and XML_PARSE_NONET forbids
        // network access. If the file can't be opened the reader is null, the first read returns
        // an error, and the owner count after the loop stops the process.
        xmlTextReaderPtr reader = xmlReaderForFile(fileName.constData(), nullptr, XML_PARSE_NONET);
        QStringList path;
        QHash<QString, QString> values;
        QList<QStringList> balances;
        QStringList balanceValues;
        int owners = 0;
        while (xmlTextReaderRead(reader) == 1) {
            const int type = xmlTextReaderNodeType(reader);
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader)));
            // An empty element such as <a/> produces no end event, so pushing it would leave a
            // name on the path that is never removed and would spoil every later key.
            if (type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader)) {
                path << name;
            } else if (type == XML_READER_TYPE_TEXT) {
                const QString text = QString::fromUtf8(
                    reinterpret_cast<const char *>(xmlTextReaderConstValue(reader)));
                // The last two names are enough to tell apart the many elements called id: text
                // under account_dtls/account_id/id is kept as account_id/id. The max covers a path
                // with a single name.
                const QString key = path.mid(std::max<qsizetype>(0, path.size() - 2)).join(u'/');
                // Inside a balance the texts are kept by position, because an owner has several
                // balances and a shared key would let the later one overwrite the earlier. The
                // comparison is with whole names, so the enclosing security_balances does not
                // match.
                if (path.contains(u"security_balance"_s))
                    balanceValues << text;
                else
                    values.insert(key, text.trimmed());
            } else if (type == XML_READER_TYPE_END_ELEMENT) {
                path.removeLast();
                if (name == u"security_balance") {
                    balances << balanceValues;
                    balanceValues.clear();
                } else if (name == u"shareholder") {
                    // The owner can be stored only at its closing tag, when all its nested
                    // elements have been read. A key that never appeared gives a null string and
                    // does not stop the run.
                    const int id = ++nextId;
                    for (const QVariant &value :
                         QVariantList{QVariant(id), QVariant(listId), values.value(u"shareholder_id/id"_s),
                                      values.value(u"account_id/id"_s),
                                      values.value(u"account_dtls/account_type"_s),
                                      values.value(u"id/id"_s),
                                      values.value(u"shareholder_dtls/name"_s),
                                      values.value(u"partad/address"_s),
                                      values.value(u"shareholder_dtls/individual_or_entity"_s),
                                      values.value(u"shareholder_info/inn"_s)})
                        owner.addBindValue(value);
                    exec(owner);
                    for (const QStringList &b : balances) {
                        balance.addBindValue(++nextId);
                        balance.addBindValue(id);
                        // The file order is registration number, security code, quantity, while
                        // the insert wants the code first, hence positions 1, 0, 2.
                        balance.addBindValue(b.value(1));
                        balance.addBindValue(b.value(0));
                        balance.addBindValue(b.value(2));
                        exec(balance);
                    }
                    for (const QVariant &value :
                         QVariantList{QVariant(++nextId), QVariant(id),
                                      values.value(u"doc_type/individual_document_type_code"_s),
                                      values.value(u"individual_document/doc_ser"_s),
                                      values.value(u"individual_document/doc_num"_s),
                                      values.value(u"individual_document/doc_date"_s),
                                      values.value(u"individual_document/org"_s)})
                        document.addBindValue(value);
                    exec(document);
                    for (const QVariant &value :
                         QVariantList{QVariant(++nextId), QVariant(id), values.value(u"phone_or_fax/phone_num"_s),
                                      values.value(u"phone_or_fax/phone_type"_s)})
                        phone.addBindValue(value);
                    exec(phone);
                    // Without clearing, an owner lacking some element would inherit the value of
                    // the owner before it, and its balances would be stored again.
                    values.clear();
                    balances.clear();
                    ++owners;
                }
            }
        }
        xmlFreeTextReader(reader);
        db.commit();
        // Catches a file that is missing, cut short or malformed, which would otherwise show up as
        // a very fast baseline.
        if (owners != tarn::bench::kOwners)
            qFatal("%d owners read", owners);
    }
}

// The measured side. Its check query also runs inside the timed loop, adding one count per run to
// its figure.
void RegisterReader(benchmark::State &state)
{
    benchState();
    for (auto _ : state) {
        // CA-REF is the reference of the corporate action row written by fillOwnerList, and the
        // count below looks under that action's document.
        tarn::TReestrOfShareholderReader::LoadShareholdersRegister(benchState().folder,
                                                                   u"CA-REF"_s);
        QSqlQuery count(benchState().database.db());
        count.exec(u"select count(*) from ol_shareholders sh inner join ol_register_list rl on "
                   "rl.ol_register_id = sh.ol_register_id where rl.doc_id = %1"_s.arg(
                       tarn::bench::kCorpActionDocId));
        // The equality works in both directions: owners not loaded make the count too low, and a
        // list left over from an earlier run would make it too high.
        if (!count.next() || count.value(0).toInt() != tarn::bench::kOwners)
            qFatal("the registered list was not read");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the database and the input file before anything is timed.
    benchState();
    tarn::bench::RegisterFastestOf("BareReader", BareReader, 3, 0, 1);
    tarn::bench::RegisterFastestOf("RegisterReader", RegisterReader, 3, 0, 1);
    // The first two names must equal the ones registered above, since they are how the two results
    // are picked out for the ratio.
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareReader", "RegisterReader", "xmlTextReader with prepared inserts",
         "LoadShareholdersRegister", 3.0});
    // Done before return, so the database connection is closed while the application object still
    // exists.
    delete &benchState();
    return code;
}
