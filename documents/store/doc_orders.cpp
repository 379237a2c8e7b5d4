/*
 * Answers questions about order types, their descriptors and transit versions, mostly with one
 * short query per call that is closed before the function returns. The functions build on each
 * other: the category tests all end in IsOrderTypeInCategories, both period readers share
 * docOrdersPeriodOf, and GetDocDescriptorRef chooses between a transit version and an order
 * descriptor. Values are bound; the table name, placeholders and direction list joined into the
 * SQL come from code.
 */
#include "doc_orders.h"

#include "doc_query.h"
#include "doc_rows.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOLProvision GetOLAdviceProvision(int docId)
{
    TQVTQuery &query = OpenDocQuery(u"select provision from ol_advice where doc_id = :doc_id"_s,
                                    {{u"doc_id"_s, docId}});
    // The value is taken out before Close, while the query still stands on its row.
    const TOLProvision provision =
        query.IsEmpty() ? TOLProvision::olpN : StrToOLProvision(query.GetStr(u"provision"_s));
    query.Close();
    return provision;
}

int GetActiveOrderDescId(const QString &orderTypeId)
{
    TQVTQuery &query = OpenDocQuery(u"select order_desc_id from order_descriptors where "
                                    "order_type_id = :order_type_id and (isactive = 'Y')"_s,
                                    {{u"order_type_id"_s, orderTypeId}});
    // Closed before the throw as well, so the error path leaves no open query behind.
    if (query.IsEmpty()) {
        query.Close();
        throw Exception(
            u"Тип поручения \"%1\" в базе данных не зарегистрирован либо не активен."_s.arg(
                orderTypeId));
    }
    const int id = query.GetInt(u"order_desc_id"_s);
    query.Close();
    return id;
}

bool GetTranzitDocVersionId(int docId, int &versionId)
{
    // The table name comes from the code table of document types, never from input.
    const QString table = GetDocDataTable(docId);
    TQVTQuery &query =
        OpenDocQuery(u"select doc_version_id from "_s + table + u" where doc_id = :doc_id"_s,
                     {{u"doc_id"_s, docId}});
    // Without a row versionId keeps the caller's value. With a row holding 0 it is set to 0 and
    // the answer is still false.
    if (query.IsEmpty()) {
        query.Close();
        return false;
    }
    versionId = query.GetInt(u"doc_version_id"_s);
    query.Close();
    return versionId > 0;
}

TDocDescriptorRef GetDocDescriptorRef(int docId)
{
    int versionId = 0;
    // The type is tested first, so the version query runs only for transit documents. A transit
    // document whose version is missing or 0 falls through to its order descriptor.
    if (GetDocType(docId) == TDocType::dtTranzit && GetTranzitDocVersionId(docId, versionId))
        return {true, versionId};
    return {false, GetOrderDescId(docId)};
}

// The period of the first row: hde_def_period stands in for a null period, 3 for no row.
static int docOrdersPeriodOf(TQVTQuery &query)
{
    int period = 3;
    if (!query.IsEmpty()) {
        const TField &own = query.FieldByName(u"period"_s);
        // Only null is replaced: a null period with hde_def_period 5 gives 5, while a stored
        // period of 0 stays 0.
        period = own.IsNull() ? query.GetInt(u"hde_def_period"_s) : own.AsInteger();
    }
    // Closes the query its callers opened, which is why they can pass the result of OpenDocQuery
    // straight in.
    query.Close();
    return period;
}

int GetDocOrderPeriod(int docId)
{
    // Joins from the order through its descriptor to the order type, since the period is kept per
    // type and not per document.
    return docOrdersPeriodOf(OpenDocQuery(
        u"select oc.period, oc.hde_def_period from order_codes oc, orders o, order_descriptors od "
        "where od.order_desc_id = o.order_desc_id and od.order_type_id = oc.order_type_id "
        "and o.doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}}));
}

int GetOrderTypePeriods(const QString &orderTypeId)
{
    return docOrdersPeriodOf(OpenDocQuery(u"select period, hde_def_period from order_codes "
                                          "where order_type_id = :order_type_id"_s,
                                          {{u"order_type_id"_s, orderTypeId}}));
}

int GetHdeMaxPeriod(const QString &orderTypeId)
{
    return GetSQLValueFmt(u"select hde_max_period from order_codes "
                          "where order_type_id = :order_type_id"_s,
                          {{u"order_type_id"_s, orderTypeId}})
        .toInt();
}

bool IsOrderTypeInCategory(const QString &category, const QString &orderTypeId)
{
    return IsOrderTypeInCategories({category}, orderTypeId);
}

bool IsOrderTypeInCategories(const QStringList &categories, const QString &orderTypeId)
{
    // An empty list would produce "in ()", which is not valid SQL.
    if (categories.isEmpty())
        return false;
    QStringList placeholders;
    QVariantMap args{{u"order_type_id"_s, orderTypeId}};
    // Each category gets its own bound name: DRV, RPO and RDC give "in (:category0, :category1,
    // :category2)". The names made here and the keys in args must stay the same.
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const QString name = u"category"_s + QString::number(i);
        placeholders.append(u':' + name);
        args.insert(name, categories.at(i).trimmed());
    }
    TQVTQuery &query =
        OpenDocQuery(u"select order_type_id from doc_type_categories where "
                     "doc_tc_id in ("_s +
                         placeholders.join(u", "_s) + u") and order_type_id = :order_type_id"_s,
                     args);
    const bool found = !query.IsEmpty();
    query.Close();
    return found;
}

bool IsRegistrarDocType(const QString &orderTypeId)
{
    return IsOrderTypeInCategories({u"DRV"_s, u"RPO"_s, u"RDC"_s}, orderTypeId);
}

bool IsRZQDocType(const QString &orderTypeId)
{
    return IsOrderTypeInCategory(u"RZQ"_s, orderTypeId);
}

bool IsRDCDocType(const QString &orderTypeId)
{
    return IsOrderTypeInCategory(u"RDC"_s, orderTypeId);
}

// The registrar instructions moved to the XML view with the second version of their template.
static bool docOrdersHasNewXmlTemplate(int docId)
{
    TQVTQuery &query =
        OpenDocQuery(u"select xt.xml_template_version from tranzit_docs td "
                     "inner join order_descriptors od on td.order_desc_id = od.order_desc_id "
                     "inner join xml_templates xt on od.xml_template_id = xt.xml_template_id "
                     "where td.doc_id = :doc_id"_s,
                     {{u"doc_id"_s, docId}});
    // Version 2 or higher answers true; version 1, or no row from the joins, answers false. The
    // emptiness test comes first so that no field is read without a row.
    const bool newer = !query.IsEmpty() && query.GetInt(u"xml_template_version"_s) > 1;
    query.Close();
    return newer;
}

// Decides in three steps: the fixed list of codes, then the RZQ category, then the template
// version. The last step matters only for 4RESTR01 and 4RESTR02, whose answer depends on the
// template joined to the document's descriptor; other codes end as false.
bool IsPrintedAsXML(int docId)
{
    static constexpr const char16_t *xmlViewCodes[] = {
        u"5RESTR03", u"5RESTR04", u"5RESTR05", u"5RESTR06", u"5RESTR07", u"4RESTR08",
        u"5CBROTCH", u"5RESTR09", u"2200",     u"2201",     u"2202",     u"2203",
        u"5CUST03",  u"5CUST04",  u"4CUST01",  u"4CUST10",  u"5CUST06",
    };
    // The code is compared exactly, case included.
    const QString code = GetOrderTypeId(docId);
    for (const char16_t *candidate : xmlViewCodes) {
        if (code == QStringView(candidate))
            return true;
    }
    if (IsRZQDocType(code))
        return true;
    if (code == u"4RESTR01"_s || code == u"4RESTR02"_s)
        return docOrdersHasNewXmlTemplate(docId);
    return false;
}

// Looks for one clashing order and answers true when the query finds none. For a direction type
// the condition reads "(od.order_type_id in (...))"; for other types "not" is put before it, so
// the two groups never clash with each other.
bool IsOrderNumberUnique(const QString &number, const QString &orderTypeId, int excludedDocId,
                         const QDate &createDate)
{
    QString stored = number;
    // Each character is replaced by itself, so "A\r\nB" is searched as "A  B" with two blanks.
    stored.replace(u'\n', u' ').replace(u'\r', u' ');
    QVariantMap args{{u"number"_s, stored},
                     {u"createdate"_s, createDate.isValid() ? QVariant(createDate) : QVariant()}};
    // The direction list is a code constant; only the values are bound.
    QString sql = u"select o.doc_id from orders o, order_descriptors od "
                  "where o.order_desc_id = od.order_desc_id and (o.contr_d_id = :number) "
                  "and (o.createdate = :createdate) and "_s +
                  (IsDirectionOrderType(orderTypeId) ? QString() : u"not "_s) +
                  u"(od.order_type_id in ("_s + GetDirectionOrderTypesSQL() + u"))"_s;
    // The condition and its bound value are added together, so args never holds a name the
    // statement lacks.
    if (excludedDocId > 0) {
        sql += u" and (o.doc_id <> :excluded)"_s;
        args.insert(u"excluded"_s, excludedDocId);
    }
    TQVTQuery &query = OpenDocQuery(sql, args);
    const bool unique = query.IsEmpty();
    query.Close();
    return unique;
}

TDocStatus GetImportDocStatus()
{
    // The lock is tested first and overrides the parameter, which is then not read at all.
    if (IsLockTypeUsed(TLockType::AUTO_IE))
        return TDocStatus::dsEdit;
    return StrToDocStatus(GetControlVar(
        u"SYS"_s, u"IMPORT_STATE"_s, u"Состояние документов после импорта"_s, u"IMPORT"_s, true));
}

} // namespace tarn
