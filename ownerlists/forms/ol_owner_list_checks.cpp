// The owner-list editor's full check of the list: the corporate action, the blocks of
// securities in delivery, and every client with its frames and dialogs.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_anketa.h"
#include "ol_client_checks.h"
#include "ol_client_frames.h"
#include "ol_owner_list_rows.h"
#include "ol_sec_balances.h"
#include "ol_summary.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <ui/checks/order_syntax_checker.h>

#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Runs every part of the check even after one has failed, so the user gets all findings in one
// pass. On an invisible window the summary frame, the corporate action's presence and the final
// redisplay are skipped; the shareholder, delivery and client checks still run against the model.
bool TfrmO62_OwnerList::CheckData()
{
    TDBOrder62 &order = model();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const bool visible = isVisible();
    bool result = true;
    if (visible)
        result = ui->frmOlSummary->CheckData();
    if (visible && !order.HasCorpAction()) {
        checker.AddError(lvWarning,
                         u"Указан неизвестный «Референс КД ЖВТ». Невозможно обеспечить "
                         "полноценную проверку распоряжения и формируемого списка."_s,
                         nullptr, -1);
        result = false;
    }
    if (!order.HasShareholders()) {
        checker.AddError(lvError,
                         u"К распоряжению должен быть приложен список владельцев с обязательным "
                         "указанием количества ЦБ"_s,
                         ui->tlClients, -1);
        result = false;
    }
    // The call stands left of && so that it runs even when result is already false; the client
    // check below follows the same pattern.
    result = checkDeliveryBlocks() && result;
    if (order.HasShareholders())
        result = checkClients() && result;
    // The client check walks both data sets to their ends, so the focused node's rows are located
    // again and its frames refilled.
    if (visible)
        ShowCurrent();
    checker.SetErrorWindow(TErrorWindowKind::Grid, QString::number(order.DocID()));
    // The base form's check runs only if all the parts above passed, because && stops at a false
    // result.
    return result && TfrmDirectoryItemBase::CheckData();
}

// Securities blocked on the account for a delivery must be described in some owner's block of
// securities in delivery, in this list or in the registered one.
bool TfrmO62_OwnerList::checkDeliveryBlocks()
{
    // Passes without querying when there is no corporate action or no order row, since the query
    // needs both the action's ID and the account code. A finding is only a warning but still makes
    // the result false.
    TDBOrder62 &order = model();
    if (!order.HasCorpAction() || !order.OrderDataSet())
        return true;
    const QString account = order.OrderDataSet()->FieldByName(u"account_code"_s).AsString();
    // Looks a registration number up among a list's dsFrozen rows through a cursor clone. A null
    // list describes nothing, which covers an order with no registered list.
    const auto describedIn = [](TDBOrder62 *list, const QString &regNo) {
        if (!list)
            return false;
        TCursorClone &blocked = list->GetCloneDataSet(TDBOrder62::dsFrozen);
        return blocked.Lookup(u"order_reg_num"_s, regNo, u"order_reg_num"_s).isValid();
    };
    bool result = true;
    TQuerySlot slot;
    // Only rests with a registration number are selected, as the number is the sole key by which
    // an owner's block can be matched.
    TQVTQuery &rests = slot.Open(
        u"select security_c, contr_d_id, create_dat, reg_no from ol_corp_action_rests "
        "where corp_action_id = :corp_action_id and depo_acc_c = :account and rest_type = '2' "
        "and reg_no is not null and reg_no <> ''"_s,
        {{u"corp_action_id"_s, order.CorpActionID()}, {u"account"_s, account}});
    for (rests.First(); !rests.Eof(); rests.Next()) {
        const QString regNo = rests.FieldByName(u"reg_no"_s).AsString();
        // Either list is enough: a number found only in the registered list, for example, raises
        // no warning.
        if (describedIn(&order, regNo) || describedIn(order.GetCorpActionList(), regNo))
            continue;
        SyntaxChecker().AddError(
            lvWarning,
            u"На междепозитарном счете депо есть ценные бумаги %1,  заблокированные для списания "
            "поручением %2 %3. Заполните блок \"Ценные бумаги в поставке\" у владельцев этих "
            "ценных бумаг"_s.arg(rests.FieldByName(u"security_c"_s).AsString(),
                                 rests.FieldByName(u"contr_d_id"_s).AsString(),
                                 rests.FieldByName(u"create_dat"_s).AsString()),
            ui->tlClients, -1);
        result = false;
    }
    return result;
}

// Every client with its frames and dialogs; the results of a client point at it, their texts
// name it.
bool TfrmO62_OwnerList::checkClients()
{
    // Moves the model's own cursors: the current register list determines which clients the inner
    // loop walks, and checkClient reads the client from the current row. Code called from here
    // must therefore leave both positions as it found them.
    TDBOrder62 &order = model();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    bool result = true;
    std::unique_ptr<TOwnerListClientChecks> dialogs = MakeOwnerListClientChecks(this, order);
    TDataSet &lists = order.GetDataSet(TDBOrder62::dsRegisterLists);
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    TXMLOrder62FormatCheck rules;
    // The rules are loaded once for the order's notice and shared by all clients.
    rules.LoadRules(order.GetFormatRules().NoticeDocID());
    for (lists.First(); !lists.Eof(); lists.Next()) {
        for (shareholders.First(); !shareholders.Eof(); shareholders.Next()) {
            const int id = shareholders.FieldByName(u"ol_shareholder_id"_s).AsInteger();
            const QString prefix = u"Клиент %1 (%2). "_s.arg(
                shareholders.FieldByName(u"sh_dtl_code"_s).AsString(),
                shareholders.FieldByName(u"account_code"_s).AsString());
            // The count before a client's check is the index of its first finding. With 4 results
            // before and 6 after, items 4 and 5 belong to this client and get its node and its
            // prefix.
            const int before = checker.Results().Count();
            result = checkClient(*dialogs, rules) && result;
            checker.RebindErrors(before, ui->tlClients, id);
            for (int i = before; i < checker.Results().Count(); ++i) {
                // Results() gives read-only access, so the cast is what lets the text be extended
                // in place.
                TRecError &error = const_cast<TListError &>(checker.Results()).Item(i);
                error.Text = prefix + error.Text;
            }
            // A client may pass checkClient and still have left findings; any finding, a warning
            // included, fails the list.
            if (checker.Results().Count() > before)
                result = false;
        }
    }
    return result;
}

// Expects the client to be the current row of the shareholders set. Frames, payment requisites and
// dialogs are all checked before the results are combined, so one failure does not hide the
// others.
bool TfrmO62_OwnerList::checkClient(TOwnerListClientChecks &dialogs,
                                    const TXMLOrder62FormatCheck &rules)
{
    TDBOrder62 &order = model();
    const TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    const int id = shareholders.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    // A row of category Del stands for a client of the registered list, so only the
    // registered-client check applies and the frames are left out.
    if (OwnerListRowIs(shareholders, TShareholderCategory::Del))
        return dialogs.CheckRegisteredClient();
    ui->frmOlAccount->ShowPaymentFromNominee();
    OwnerListApplyRules(rules, shareholders, false, frames());
    bool framesPassed = true;
    {
        // The findings say what a missing field means for the owner.
        const TOwnerListCheckMessages messages;
        // The messages object above lives just for this block, so the payment and dialog checks
        // below run outside its scope.
        for (TFrameBaseTypeF *frame : std::initializer_list<TFrameBaseTypeF *>{
                 ui->frmOLAnketa, ui->frmOlBank, ui->frmOlAccount,
                 ui->FrameTolMirAddInfoF1, ui->frmOlSecBalances})
            framesPassed = frame->CheckData() && framesPassed;
    }
    // The payer and the currency of the requisites.
    const QList<TOwnerListClientFinding> payments = CheckPaymentsOfClient(order);
    for (const TOwnerListClientFinding &finding : payments)
        SyntaxChecker().AddError(lvError, finding.Text, ui->tlClients, id);
    // Stored before the return, since calling it inside the && chain would skip the dialogs after
    // a frame error.
    const bool dialogsPassed = dialogs.CheckAddedClient();
    return framesPassed && payments.isEmpty() && dialogsPassed;
}

} // namespace tarn
