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
#include "tranzit_file_page.h"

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
    factory.RegisterView<TfrmTrzt_PgInstToDeliver>(u"pg_InstToDeliver"_s);
    factory.RegisterView<TfrmTrzt_PgReqForStatement>(u"Pg_ReqForStatement"_s);
    factory.RegisterView<TfrmTrzt_PgInstToDeliver2>(u"pg_InstToDeliver2"_s);
    factory.RegisterView<Tfrm_PgReqForStatement2>(u"Pg_ReqForStatement2"_s);
}

} // namespace tarn
