/*
 * Condenses what the database holds for one document into ten strings, so that two documents can
 * be compared. The document id goes into nested subselects, which lets one statement per table
 * reach rows several levels below the document.
 */
#include "owner_list_rows.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

QStringList StoredOwnerListRows(const QSqlDatabase &db, int docId)
{
    const QString d = QString::number(docId);
    const QString holders =
        u"select sh.ol_shareholder_id from ol_shareholders sh inner join ol_register_list rl "
        "on sh.ol_register_id = rl.ol_register_id where rl.doc_id = %1"_s.arg(d);
    const QString balances =
        u"select ol_sec_balance_id from ol_sec_balances where ol_shareholder_id in (%1)"_s.arg(holders);
    // The position of a statement here is its position in the result, so reordering shifts every
    // entry. A null operand makes a whole || chain null, hence coalesce: code A1 in category ADD
    // without shareholder_code and index gives A1/-/ADD/-.
    const QStringList queries = {
        u"select security_code from ol_order62_rest where doc_id = %1"_s.arg(d),
        u"select register_list_category from ol_register_list where doc_id = %1"_s.arg(d),
        u"select sh_dtl_code || '/' || coalesce(shareholder_code, '-') || '/' || shareholder_category || '/' "
        "|| coalesce(\"index\", '-') from ol_shareholders where ol_shareholder_id in (%1)"_s.arg(holders),
        u"select proprietary_security_code || '/' || cast(total_quantity as integer) from "
        "ol_sec_balances where ol_shareholder_id in (%1)"_s.arg(holders),
        u"select blocked_category || '/' || cast(blocked_quantity as integer) from ol_blocked "
        "where ol_sec_balance_id in (%1)"_s.arg(balances),
        u"select doc_num from person_reg_docs where person_type = 'O2' and person_id in (%1)"_s.arg(holders),
        u"select phone_num from phones where person_type = 'O2' and person_id in (%1)"_s.arg(holders),
        u"select tax_document_type_code from ol_tax_exempts where ol_shareholder_id in (%1)"_s
            .arg(holders),
        u"select id from ol_codes where person_type = 'O2' and person_id in (%1)"_s.arg(holders),
        u"select currency_c from bank_props where person_type = 'O2' and person_id in (%1)"_s.arg(holders),
    };
    QStringList out;
    for (const QString &sql : queries) {
        QSqlQuery query(db);
        // A failed statement is reported without ending the test, and its entry is then empty, as
        // for a table with no rows.
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString();
        // The statements carry no order by, so sorting keeps the database's row order out of the
        // comparison.
        rows.sort();
        out << rows.join(u',');
    }
    return out;
}

} // namespace tarn::test
