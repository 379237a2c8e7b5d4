/*
 * Binds page keys to the widget classes that show them and hands the bindings to the program's
 * order type registries. The first record has no type code and carries the pages that several
 * order types use; each later record names one type code and the pages of that type. The table is
 * built only when registration goes ahead, and nothing of it is kept here. Whether registration
 * has run is read from the editor factory itself, by looking up one key of the first record.
 */
#include "tranzit_pages.h"

#include "credi_deal_doc_page.h"
#include "credi_deal_page.h"
#include "credi_letter_page.h"
#include "file_doc_view.h"
#include "file_files_frame.h"
#include "file_tranzit_page.h"
#include "pg_inst_to_deliver2_page.h"
#include "pg_inst_to_deliver_page.h"
#include "pg_req_for_statement2_page.h"
#include "pg_req_for_statement_page.h"
#include "rzq_doc_adm_info_page.h"
#include "rzq_doc_inv_page.h"
#include "rzq_doc_property_page.h"
#include "tranzit_file_page.h"
#include "trzt_agr_history_page.h"
#include "trzt_agreement_requisites_page.h"
#include "trzt_agreement_sell_page.h"
#include "trzt_arg_text_view.h"
#include "trzt_subscr_list_page.h"

#include <orders/order_editor_factory.h>
#include <orders/order_types/order_type_record.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The transit, file, credit and RZQ documents, one record each. Their typed XML kinds stay in
// RegisterDocUnloaders, whose order settles which kind wins.
static std::vector<TOrderTypeRecord> tranzitTypeRecords()
{
    // RegisterTranzitPages looks for "trz_stnd", the first key below, to learn whether this table
    // is registered. Renaming or removing that entry without changing the lookup would let a
    // second call register all the records again.
    return {
        // Pages several types share: the transit tabs, the sale agreements of both currencies,
        // the RZQ documents' properties.
        {.Pages = {OrderPage<TfrmTranzitFilePage>(u"trz_stnd"),
                   OrderPage<TfrmFileTranzit>(u"trzfiles"),
                   OrderPage<TfrmTrzt_arg_textView>(u"trz_agr_text"),
                   OrderPage<TTrzt_Agreement_SellF>(u"trz_agr1"),
                   OrderPage<TTrzt_Agreement_Sell_2F>(u"trz_agr1_2"),
                   OrderPage<TTrzt_Agreement_Sell2F>(u"trz_agr2"),
                   OrderPage<TTrzt_Agreement_Sell2_2F>(u"trz_agr2_2"),
                   OrderPage<TTrzt_Agr_HistoryViewF>(u"trz_history"),
                   OrderPage<TRZQDocProperty_page>(u"rzq_stnd")}},
        {.TypeCode = u"FILEDOC"_s,
         .Pages = {OrderPage<TfrmFileDocView>(u"file_doc"),
                   OrderPage<TFileFilesFrame>(u"filefiles")}},
        {.TypeCode = u"2200"_s, .Pages = {OrderPage<TFrameCrediLetter>(u"credi_letter")}},
        {.TypeCode = u"CRDDEAL"_s,
         .Pages = {OrderPage<TFrameCrediDeal>(u"credi_deal"),
                   OrderPage<TFrameCrediDealDoc>(u"credi_deal_doc")}},
        {.TypeCode = u"2LISTRU"_s, .Pages = {OrderPage<TTrzt_SubscrListF>(u"trz_SubscrList")}},
        {.TypeCode = u"4RESTR01"_s,
         .Pages = {OrderPage<TfrmTrzt_PgInstToDeliver>(u"pg_InstToDeliver"),
                   OrderPage<TfrmTrzt_PgInstToDeliver2>(u"pg_InstToDeliver2")}},
        {.TypeCode = u"4RESTR02"_s,
         .Pages = {OrderPage<TfrmTrzt_PgReqForStatement>(u"Pg_ReqForStatement"),
                   OrderPage<Tfrm_PgReqForStatement2>(u"Pg_ReqForStatement2")}},
        {.TypeCode = u"3RZQ01"_s, .Pages = {OrderPage<TRZQDocAdm_page>(u"RZQ_OrderAdm")}},
        {.TypeCode = u"3RZQ02"_s, .Pages = {OrderPage<TRZQDocInfo_page>(u"RZQ_OrderInfo")}},
        {.TypeCode = u"3RZQ03"_s,
         .Pages = {OrderPage<TRZQDocInvDeliver_page>(u"RZQ_OrderInvDeliver")}},
        {.TypeCode = u"3RZQ04"_s, .Pages = {OrderPage<TRZQDocInvRecv_page>(u"RZQ_OrderInvRecv")}},
    };
}

// The test asks the factory instead of keeping a flag here, so it follows what the factory holds:
// if "trz_stnd" is not found there, the pages are registered.
void RegisterTranzitPages()
{
    // The composition may run more than once in one process (its tests): the pages once.
    if (OrderEditorFactory().Find(u"trz_stnd"_s))
        return;
    // Shared and per-type records go in one call, so finding a shared key later is enough to tell
    // that the per-type pages were handed over too.
    RegisterOrderTypes(tranzitTypeRecords(), ProgramOrderTypeRegistries());
}

} // namespace tarn
