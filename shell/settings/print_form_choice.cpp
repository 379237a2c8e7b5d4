/*
 * Keeps, for each document and version, which print form is active, and writes changed choices to
 * rpt_rel_od. Load must come first: it reads the documents, then the versions and forms of each,
 * and takes a snapshot. Choices then change in memory only; Accept renews the snapshot and Revert
 * returns to it. Apply writes the versions marked as changed, in one transaction.
 */
#include "print_form_choice.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Called for each active row in turn, so the last one wins. With active rows at 0 and 2 the second
// call finds a choice already made and sets Changed, so that Apply leaves only form 2 active.
void TDocPrintFormVersionItem::ChooseLoaded(int index)
{
    if (CurrentChoice != -1)
        Changed = true;
    CurrentChoice = index;
}

// Going back to the first choice does not clear Changed: after 0, 1, 0 Apply simply writes form 0
// again.
void TDocPrintFormVersionItem::Choose(int index)
{
    // A version without an active form gets one written too.
    if (index != CurrentChoice)
        Changed = true;
    CurrentChoice = index;
}

void TDocWithSomePRCollection::Load()
{
    m_items.clear();
    TQuerySlot slot;
    // A document qualifies when at least one of its versions has two or more forms. Three forms
    // spread over three versions offer no choice and do not bring it in.
    TQVTQuery &types = slot.Open(
        u"select oc.order_type_id, oc.order_name, od.order_desc_id from order_descriptors od "
        u"inner join order_codes oc on od.order_type_id = oc.order_type_id "
        u"where od.isactive = 'Y' and od.order_desc_id in (select distinct order_desc_id "
        u"from rpt_rel_od rd group by doc_version_id, order_desc_id having count(*) > 1) "
        u"order by od.order_desc_id"_s);
    PreScan(&types);
    while (Scan(types)) {
        m_items.push_back(TDocPrintFormItem{.OrderTypeId = types.GetStr(u"order_type_id"_s),
                                            .OrderName = types.GetStr(u"order_name"_s),
                                            .OrderDescId = types.GetInt(u"order_desc_id"_s)});
    }
    // A separate pass, begun when m_items has stopped growing, so the references handed to
    // LoadVersions stay valid.
    for (TDocPrintFormItem &item : m_items)
        LoadVersions(item);
    // What the window goes back to when it is left without OK.
    Accept();
}

void TDocWithSomePRCollection::LoadVersions(TDocPrintFormItem &item)
{
    // Rows without a version come first on both kinds of database, and the forms of a version
    // in a fixed order, so "the later active row" means the same on both.
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(
        u"select rpt_rel_od.print_form_id, rpt_rel_od.caption, rpt_rel_od.isactive, "
        u"rpt_rel_od.doc_version_id, xml_schemas.version "
        u"from (rpt_rel_od left join doc_versions "
        u"on rpt_rel_od.doc_version_id = doc_versions.doc_version_id) "
        u"left join xml_schemas on doc_versions.xml_schema_id = xml_schemas.xml_schema_id "
        u"where rpt_rel_od.order_desc_id = :order_desc_id "
        u"order by coalesce(rpt_rel_od.doc_version_id, 0), rpt_rel_od.print_form_id"_s,
        {{u"order_desc_id"_s, item.OrderDescId}});
    PreScan(&rows);
    while (Scan(rows)) {
        const int versionId = rows.GetInt(u"doc_version_id"_s);
        // Relies on the order of the query: a new version starts where the id differs from the
        // previous row. Ids 0, 0, 5, 5, 5 give two versions with two and three forms.
        if (item.Versions.empty() || item.Versions.back().DocVersionId != versionId) {
            item.Versions.push_back(TDocPrintFormVersionItem{.DocVersionId = versionId});
            const QString version = rows.GetStr(u"version"_s);
            item.VersionCaptions << (versionId == 0 || version.isEmpty() ? u"Не определен"_s
                                                                         : version);
        }
        TDocPrintFormVersionItem &current = item.Versions.back();
        // Forms and FormIds grow together, so one index, the stored choice, serves both.
        current.Forms << rows.GetStr(u"caption"_s);
        current.FormIds << rows.GetInt(u"print_form_id"_s);
        if (rows.GetStr(u"isactive"_s) == u"Y"_s)
            current.ChooseLoaded(int(current.Forms.size()) - 1);
    }
}

// Changed is part of the snapshot. Were only the choice restored, Revert would leave versions
// marked and Apply would write them needlessly.
void TDocWithSomePRCollection::Accept()
{
    for (TDocPrintFormItem &item : m_items)
        for (TDocPrintFormVersionItem &version : item.Versions) {
            version.PreviousChoice = version.CurrentChoice;
            version.PreviousChanged = version.Changed;
        }
}

void TDocWithSomePRCollection::Revert()
{
    for (TDocPrintFormItem &item : m_items)
        for (TDocPrintFormVersionItem &version : item.Versions) {
            version.CurrentChoice = version.PreviousChoice;
            version.Changed = version.PreviousChanged;
        }
}

void TDocWithSomePRCollection::Apply() const
{
    // Covers both updates of every version, so a failure between them cannot leave a version
    // without an active form.
    TTransactionScope transaction;
    for (const TDocPrintFormItem &item : m_items) {
        for (const TDocPrintFormVersionItem &version : item.Versions) {
            // A negative choice means no form was active or picked, so there is none to activate.
            if (!version.Changed || version.CurrentChoice < 0)
                continue;
            // Forms for no particular version have a null version id.
            const QString sameVersion = version.DocVersionId != 0
                                            ? u"doc_version_id = :doc_version_id"_s
                                            : u"doc_version_id is null"_s;
            QVariantMap args{{u"order_desc_id"_s, item.OrderDescId}};
            if (version.DocVersionId != 0)
                args.insert(u"doc_version_id"_s, version.DocVersionId);
            // Clears all forms of the version before setting one; in the reverse order the chosen
            // form would be cleared too.
            ExecSQLFmt(u"update rpt_rel_od set isactive = 'N' where order_desc_id = "
                       u":order_desc_id and "_s +
                           sameVersion,
                       args);
            // Added only now because the first statement has no such parameter.
            args.insert(u"print_form_id"_s, version.FormIds.at(version.CurrentChoice));
            ExecSQLFmt(u"update rpt_rel_od set isactive = 'Y' where order_desc_id = "
                       u":order_desc_id and print_form_id = :print_form_id and "_s +
                           sameVersion,
                       args);
        }
    }
    transaction.Commit();
}

} // namespace tarn
