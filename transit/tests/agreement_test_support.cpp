/*
 * Seeds the test database for the agreement page tests: a buyer's agent and a security, agreements
 * that have a body row, and newer versions of them. A version is a tranzit_docs row plus a row in
 * the table of its kind, joined by tranzit_doc_id. The helpers get that number from
 * CurrentVersion, so its answer changes as soon as a newer version is inserted.
 */
#include "agreement_test_support.h"

#include <orders/order_body_table.h>

#include <documents/store/doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>

#include <QRegularExpression>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void AgreementVersionsTest::SetUp()
{
    AgreementPageTest::SetUp();
    if (!m_ready)
        return;
    Exec(u"insert into persons (person_code, short_name, name, is_deponent) values "
         "('DEP000000004', 'Поручитель покупателя', 'Поручитель покупателя', 'Y')"_s);
    Exec(u"insert into securities (security_c, short_name, isactive, dc) values "
         "('RU0001', 'Акция первая', 'Y', 'QVT')"_s);
}

int AgreementVersionsTest::AddAgreementWithRow(int descriptor, TDocStatus status)
{
    const int docId = AddAgreement(descriptor, status);
    // The table is a code constant of the kind.
    Exec(u"insert into "_s + GetAgreementTableOfDoc(docId) + u" (tranzit_doc_id) values (:t)"_s,
         {{u"t"_s, CurrentVersion(docId)}});
    return docId;
}

int AgreementVersionsTest::AddVersion(int docId, const QString &set)
{
    // Read before the flag is cleared below, while this version is still the current one; both
    // copies take their source row by this number.
    const int previous = CurrentVersion(docId);
    const QString table = GetAgreementTableOfDoc(docId);
    Exec(u"update tranzit_docs set is_current = 'N' where doc_id = :d"_s, {{u"d"_s, docId}});
    // tranzit_doc_id is left out of the column list, so the database assigns it and CurrentVersion
    // reads it back afterwards.
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
         "recipient_code, contragent_code) select doc_id, order_desc_id, 'Y', originator_code, "
         "recipient_code, contragent_code from tranzit_docs where tranzit_doc_id = :t"_s,
         {{u"t"_s, previous}});
    const int current = CurrentVersion(docId);
    // The columns as the database names them, the key replaced by the new version's.
    TOrderBodyTable row;
    row.SetTableName(table.toLower());
    row.SetKeyCondition(u"tranzit_doc_id"_s, previous);
    row.SetConnectionName(DU()->Connection());
    row.Open();
    QStringList columns;
    for (int i = 0; i < row.FieldCount(); ++i)
        columns << row.Field(i)->FieldName();
    row.Close();
    QStringList values = columns;
    // Anchored so that only the whole name matches, in either case. Columns "tranzit_doc_id,
    // reference" give the select list ":n, reference", in the same order as the insert's columns.
    values.replaceInStrings(
        QRegularExpression(u"^tranzit_doc_id$"_s, QRegularExpression::CaseInsensitiveOption),
        u":n"_s);
    Exec(u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") select "_s +
             values.join(u", "_s) + u" from "_s + table + u" where tranzit_doc_id = :t"_s,
         {{u"n"_s, current}, {u"t"_s, previous}});
    // An empty set would leave an update without assignments, which is not valid SQL.
    if (!set.isEmpty())
        Exec(u"update "_s + table + u" set "_s + set + u" where tranzit_doc_id = :n"_s,
             {{u"n"_s, current}});
    return current;
}

} // namespace tarn::test
