#include "tranzit_pages.h"

#include "credi_deal_doc_page.h"
#include "credi_deal_page.h"
#include "credi_letter_page.h"
#include "file_doc_view.h"
#include "file_files_frame.h"
#include "file_tranzit_page.h"
#include "rzq_doc_adm_info_page.h"
#include "rzq_doc_inv_page.h"
#include "rzq_doc_property_page.h"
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
    factory.RegisterView<TRZQDocProperty_page>(u"rzq_stnd"_s);
    factory.RegisterView<TRZQDocAdm_page>(u"RZQ_OrderAdm"_s);
    factory.RegisterView<TRZQDocInfo_page>(u"RZQ_OrderInfo"_s);
    factory.RegisterView<TRZQDocInvDeliver_page>(u"RZQ_OrderInvDeliver"_s);
    factory.RegisterView<TRZQDocInvRecv_page>(u"RZQ_OrderInvRecv"_s);
}

} // namespace tarn
