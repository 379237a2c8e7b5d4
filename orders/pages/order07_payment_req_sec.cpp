/*
 * Edits one security line in a modal dialog whose three code edits work directly on the current
 * row of a dataset the caller passes in. The constructor sets up the lookups and binds the edits
 * by field name, SetData supplies the dataset, and the free EditPaymentReqSec runs the dialog and
 * then posts or cancels the row. The row has to be appended or put into edit state beforehand,
 * because nothing here does that. DeleteRequisiteLines works without the dialog and relies on the
 * caller's filter to choose the rows.
 */
#include "order07_payment_req_sec.h"

#include "ui_order07_payment_req_sec.h"

#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>

#include <QLineEdit>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPaymentReqSec::TPaymentReqSec(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TPaymentReqSec>())
    , m_binder(new TFieldBinder(nullptr, this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Бумага/Счет/Раздел"_s);
    // The securities lookup every form shows; securities whose income-payment group begins
    // with "N" are not offered, those without a group are.
    SetupSecurityCodeEdit(*ui->edSecCode, false,
                          u"and coalesce(substr(sec_type_07, 1, 1), '') <> 'N'"_s, 0);
    ui->edSecCode->SetNameEdit(ui->edSecName);
    SetupCodeLookup(*ui->ceDepoAccCode,
                    u"select a.account_code, p.short_name from accounts a "
                    "inner join q_contrag q on q.person_code = a.person_code "
                    "inner join persons p on p.person_code = a.person_code "
                    "order by a.account_code"_s,
                    u"account_code"_s, u"short_name"_s,
                    u"Счета депо (собственные и доверителей)"_s, ui->edDepoAccName);
    SetupCodeLookup(*ui->ceSection,
                    u"select s.section_code, s.account_code from sections s "
                    "inner join q_contrag q on q.person_code = s.person_code "
                    "order by s.section_code"_s,
                    u"section_code"_s, u"account_code"_s, u"Разделы счетов депо"_s,
                    ui->edSectionName);
    for (QLineEdit *name : {ui->edSecName, ui->edDepoAccName, ui->edSectionName})
        name->setMinimumWidth(260);
    for (TDBCodeEdit *code : {ui->edSecCode, ui->ceDepoAccCode, ui->ceSection})
        code->setMinimumWidth(150);
    SetComponentsRequired({ui->edSecCode, ui->ceDepoAccCode, ui->ceSection}, true);
    // The binder was made without a dataset, so the edits get a row only once SetData has run.
    m_binder->BindControl(ui->edSecCode, u"security_c"_s);
    m_binder->BindControl(ui->ceDepoAccCode, u"depo_acc_c"_s);
    m_binder->BindControl(ui->ceSection, u"section_co"_s);
    FormCreate();
}

TPaymentReqSec::~TPaymentReqSec() = default;

TDBCodeEdit *TPaymentReqSec::edSecCode() const
{
    return ui->edSecCode;
}
TDBCodeEdit *TPaymentReqSec::ceDepoAccCode() const
{
    return ui->ceDepoAccCode;
}
TDBCodeEdit *TPaymentReqSec::ceSection() const
{
    return ui->ceSection;
}

// Has to run before exec, as it gives the binder its dataset. The mode and the destination are
// only stored: nothing in this class reads them, but derived dialogs can.
void TPaymentReqSec::SetData(TDataSet *lines, bool rouble, const QString &destination,
                             bool readOnly)
{
    m_binder->SetDataSet(lines);
    m_rouble = rouble;
    m_destination = destination;
    m_readOnly = readOnly;
    SetOkEnabled(!readOnly);
    for (TDBCodeEdit *edit : {ui->edSecCode, ui->ceDepoAccCode, ui->ceSection})
        edit->SetReadOnly(readOnly);
    // The dialog takes the room its rows need.
    adjustSize();
}

// Text is trimmed, so spaces count as empty. At most one of the two rules fires: the first needs
// an empty section, the second a filled one. A security with a section but no account passes the
// first and fails the second; a security alone passes both.
bool TPaymentReqSec::CheckData()
{
    const QString security = ui->edSecCode->text().trimmed();
    const QString account = ui->ceDepoAccCode->text().trimmed();
    const QString section = ui->ceSection->text().trimmed();
    bool ok = true;
    if (security.isEmpty() && account.isEmpty() && section.isEmpty()) {
        SyntaxChecker().AddError(lvError, u"Хотя бы одно из полей должно быть заполнено"_s,
                                 ui->edSecCode, -1);
        ok = false;
    }
    if (!section.isEmpty() && account.isEmpty()) {
        SyntaxChecker().AddError(
            lvError, u"Заполение раздела счета допускается только при заполнении номера счета"_s,
            ui->ceDepoAccCode, -1);
        ok = false;
    }
    // The base check runs only when both rules above have passed.
    return ok && TfrmBaseDialog::CheckData();
}

void DeleteRequisiteLines(TDataSet &lines)
{
    lines.DisableControls();
    const auto enable = qScopeGuard([&lines] { lines.EnableControls(); });
    // Each deletion shrinks the dataset, so the loop takes the first row again until none is left
    // instead of counting rows.
    while (!lines.IsEmpty()) {
        lines.First();
        lines.Delete();
    }
}

void EditPaymentReqSec(TDataSet &lines, bool readOnly, bool &modified,
                       const QString &destination, bool rouble)
{
    TPaymentReqSec dialog;
    EditPaymentReqSec(dialog, lines, readOnly, modified, destination, rouble);
}

void EditPaymentReqSec(TPaymentReqSec &dialog, TDataSet &lines, bool readOnly, bool &modified,
                       const QString &destination, bool rouble)
{
    dialog.SetData(&lines, rouble, destination, readOnly);
    if (dialog.exec() == QDialog::Accepted) {
        // A row left in browse state, as for read only, is neither posted nor reported. One in
        // edit or insert state counts as modified even if its values stayed the same. The flag is
        // never set to false, so an earlier true survives.
        if (lines.State() != TDataSetState::Browse) {
            lines.Post();
            modified = true;
        }
        return;
    }
    // Cancel: an appended line goes, an edited one is put back as it was before the edit.
    if (lines.State() != TDataSetState::Browse)
        lines.Cancel();
}

} // namespace tarn
