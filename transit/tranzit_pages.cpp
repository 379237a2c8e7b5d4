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

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void RegisterTranzitPages()
{
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the pages once.
    if (factory.Find(u"trz_stnd"_s))
        return;
    factory.RegisterView<TfrmTranzitFilePage>(u"trz_stnd"_s);
    factory.RegisterView<TfrmFileTranzit>(u"trzfiles"_s);
    factory.RegisterView<TfrmFileDocView>(u"file_doc"_s);
    factory.RegisterView<TFileFilesFrame>(u"filefiles"_s);
    factory.RegisterView<TFrameCrediLetter>(u"credi_letter"_s);
    factory.RegisterView<TFrameCrediDeal>(u"credi_deal"_s);
    factory.RegisterView<TFrameCrediDealDoc>(u"credi_deal_doc"_s);
    factory.RegisterView<TfrmTrzt_arg_textView>(u"trz_agr_text"_s);
    factory.RegisterView<TTrzt_Agreement_SellF>(u"trz_agr1"_s);
    factory.RegisterView<TTrzt_Agreement_Sell_2F>(u"trz_agr1_2"_s);
    factory.RegisterView<TTrzt_Agreement_Sell2F>(u"trz_agr2"_s);
    factory.RegisterView<TTrzt_Agreement_Sell2_2F>(u"trz_agr2_2"_s);
    factory.RegisterView<TTrzt_SubscrListF>(u"trz_SubscrList"_s);
    factory.RegisterView<TTrzt_Agr_HistoryViewF>(u"trz_history"_s);
    factory.RegisterView<TfrmTrzt_PgInstToDeliver>(u"pg_InstToDeliver"_s);
    factory.RegisterView<TfrmTrzt_PgReqForStatement>(u"Pg_ReqForStatement"_s);
    factory.RegisterView<TfrmTrzt_PgInstToDeliver2>(u"pg_InstToDeliver2"_s);
    factory.RegisterView<Tfrm_PgReqForStatement2>(u"Pg_ReqForStatement2"_s);
    factory.RegisterView<TRZQDocProperty_page>(u"rzq_stnd"_s);
    factory.RegisterView<TRZQDocAdm_page>(u"RZQ_OrderAdm"_s);
    factory.RegisterView<TRZQDocInfo_page>(u"RZQ_OrderInfo"_s);
    factory.RegisterView<TRZQDocInvDeliver_page>(u"RZQ_OrderInvDeliver"_s);
    factory.RegisterView<TRZQDocInvRecv_page>(u"RZQ_OrderInvRecv"_s);
}

} // namespace tarn
