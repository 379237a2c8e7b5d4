/*
 * Moves a document whose order descriptor is no longer active to the active descriptor of the same
 * order type, once the user agrees. The answer of UpgradeDocFormat tells the caller whether to go
 * on with the document. Conversion rewrites the descriptor id in the document's data table and,
 * for three descriptors, one flag in order35; the other columns stay as they are.
 */
#include "document_manager.h"

#include <documents/lookups/program_flags.h>
#include <documents/store/doc_rows.h>

#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The active descriptor of the order type; 0 when it has none.
static int upgradeActiveDescriptor(const QString &orderTypeId)
{
    TQuerySlot slot;
    TQVTQuery &active = slot.Open(u"select order_desc_id from order_descriptors "
                                  "where order_type_id = :type and isactive = 'Y'"_s,
                                  {{u"type"_s, orderTypeId}});
    return active.IsEmpty() ? 0 : active.GetInt(u"order_desc_id"_s);
}

// table: the document's data table, a code constant of its type.
static void upgradeSwitchDescriptor(const QString &table, int docId, int descId)
{
    ExecSQLFmt(u"update "_s + table + u" set order_desc_id = :desc_id where doc_id = :doc_id"_s,
               {{u"desc_id"_s, descId}, {u"doc_id"_s, docId}});
    // The versions of order 35 differ in whether the payment is received.
    if (descId >= 114 && descId <= 116) {
        // The flag follows from the descriptor and has to change along with it: 115 gives 'Y', 114
        // and 116 give 'N'.
        ExecSQLFmt(u"update order35 set reciv_payment = :flag where doc_id = :doc_id"_s,
                   {{u"flag"_s, descId == 115 ? u"Y"_s : u"N"_s}, {u"doc_id"_s, docId}});
    }
}

// True means the document needs no conversion or has just been converted; false means it is
// outdated and was left unchanged, because of its status, a missing active descriptor or the
// user's answer.
bool TDocManager::UpgradeDocFormat(int docId, bool mustConvert)
{
    if (AutoExportImportShown().load())
        return true;
    const TDocType type = GetDocType(docId);
    if (type != TDocType::dtOrder && type != TDocType::dtPattern && type != TDocType::dtTranzit)
        return true;
    // The data table is a code constant of the document's type.
    const QString table = GetDocDataTable(docId);
    QString orderTypeId;
    {
        TQuerySlot slot;
        TQVTQuery &format = slot.Open(
            u"select od.order_type_id, od.isactive, d.doc_status, od.order_desc_id from "_s +
                table +
                u" o, order_descriptors od, documents d where o.doc_id = :doc_id "
                "and od.order_desc_id = o.order_desc_id and o.doc_id = d.doc_id"_s,
            {{u"doc_id"_s, docId}});
        // Only an explicit 'N' marks the format as outdated; a missing row or an empty flag lets
        // the document through.
        if (format.IsEmpty() || format.GetStr(u"isactive"_s) != u"N"_s)
            return true;
        // Only a document still in dsEdit may be converted; in another status the user is told
        // that the format is old and nothing is offered.
        if (format.GetStr(u"doc_status"_s) != DocStatusToStr(TDocStatus::dsEdit)) {
            LogInfoMsg(u"Внимание! Формат документа устарел. "_s);
            return false;
        }
        orderTypeId = format.GetStr(u"order_type_id"_s);
    }
    const int activeDescId = upgradeActiveDescriptor(orderTypeId);
    if (activeDescId == 0) {
        LogInfoMsg(u"Внимание! Формат документа устарел. "_s);
        return false;
    }
    // mustConvert merely adds a sentence to the question; declining answers false in both cases.
    const QString question =
        u"Внимание! Формат документа устарел. "_s +
        (mustConvert ? u"Для продолжения операции необходимо преобразовать документ. "_s
                     : QString()) +
        u"\rПреобразовать его к новому формату?"_s;
    if (!LogYesNoMsg(question, nullptr, MB_YESNO | MB_ICONQUESTION))
        return false;
    upgradeSwitchDescriptor(table, docId, activeDescId);
    return true;
}

} // namespace tarn
