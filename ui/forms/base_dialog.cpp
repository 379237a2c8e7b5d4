/*
 * Runs the life of an editing dialog: data loaded once at creation, the tab order laid out at each
 * showing, and a save cycle at closing. OK, Cancel, Esc and the caption button all end in done,
 * which asks FormCloseQuery. That settles the focused control, may ask about unsaved changes, and
 * then goes either to OkCloseQuery, which saves, or to CancelData. VerifyData shares the update
 * and check steps but stops before saving.
 */
#include "base_dialog.h"

#include "ui_base_dialog.h"

#include "after_show.h"
#include "exit_check.h"
#include "tab_order.h"
#include "wait_cursor.h"

#include <documents/lookups/stored_templates.h>
#include <documents/store/user_permissions.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/button_glyph.h>
#include <ui/checks/order_syntax_checker.h>

#include <QShowEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The modal result of a dialog closed without a modal loop.
static constexpr int baseDialogNoModalResult = -1;

TfrmBaseDialog::TfrmBaseDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmBaseDialog>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    LoadButtonGlyph(ui->btOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btCancel, u"CANCELBTN"_s);
    SetHelpFile({});
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btHelp, &QPushButton::clicked, this, &TfrmBaseDialog::btHelpClick);
}

// Defined here, where Ui::TfrmBaseDialog is a complete type, because the unique_ptr has to delete
// it.
TfrmBaseDialog::~TfrmBaseDialog() = default;

QWidget *TfrmBaseDialog::pnBody() const
{
    return ui->pnBody;
}

void TfrmBaseDialog::AddBottomWidget(QWidget *widget, TBottomSide side)
{
    if (side == TBottomSide::Right) {
        ui->layBottom->addWidget(widget);
        return;
    }
    // Inserting just before spBottom puts each further Left widget after the earlier ones, so they
    // stand in the order of the calls.
    ui->layBottom->insertWidget(ui->layBottom->indexOf(ui->spBottom), widget);
}

void TfrmBaseDialog::SetOkEnabled(bool value)
{
    ui->btOk->setEnabled(value);
}

void TfrmBaseDialog::SetOkPermission(const QString &permissionId)
{
    m_okPermission = permissionId;
}

bool TfrmBaseDialog::okPermitted() const
{
    // Tests the optional, not the string: an empty code still has to reach UserActionRefusal.
    if (!m_okPermission)
        return true;
    const std::optional<QString> refusal =
        m_okPermission->isEmpty() ? UserActionRefusal() : UserPermissionRefusal(*m_okPermission);
    if (refusal)
        ShowWarning(*refusal);
    return !refusal;
}

void TfrmBaseDialog::SetHelpFile(const QString &key)
{
    m_helpKey = key;
    ui->btHelp->setVisible(!key.isEmpty());
}

bool TfrmBaseDialog::IsModified() const
{
    return Modified || IsDataModified();
}

void TfrmBaseDialog::InitData()
{
    Modified = false;
}

bool TfrmBaseDialog::IsDataModified() const
{
    return false;
}

bool TfrmBaseDialog::CheckData()
{
    return SyntaxChecker().Results().Count() == 0;
}

void TfrmBaseDialog::CheckBeforeSave(QString &errorText)
{
    errorText.clear();
}

void TfrmBaseDialog::UpdateData() {}

void TfrmBaseDialog::SaveData() {}

void TfrmBaseDialog::CancelData() {}

void TfrmBaseDialog::ShowPage(int) {}

void TfrmBaseDialog::FormCreate()
{
    // Set before InitData, so that showEvent finds the dialog created and does not load the data
    // again.
    m_created = true;
    const TWaitCursor wait;
    InitData();
}

void TfrmBaseDialog::FormShow()
{
    SyntaxChecker().EndCheck();
    // The order set here serves until QueueAfterShow recomputes it from the positions the layouts
    // have given by then.
    AdjustTabOrder(this);
}

void TfrmBaseDialog::FormAfterShow() {}

void TfrmBaseDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // A dialog whose class forgot FormCreate still gets its data before the user sees it.
    Q_ASSERT_X(m_created, "TfrmBaseDialog", "the most derived constructor calls FormCreate()");
    if (!m_created)
        FormCreate();
    FormShow();
    QueueAfterShow(this, event, [this] { FormAfterShow(); });
}

void TfrmBaseDialog::btHelpClick()
{
    ShowHelpFile(m_helpKey);
}

void TfrmBaseDialog::done(int result)
{
    // Without a modal loop (show() rather than exec() or open()) there is no modal result.
    int modalResult = isModal() ? result : baseDialogNoModalResult;
    if (!FormCloseQuery(modalResult))
        return;
    // The result may differ from the one passed in: Esc gives Rejected, a Yes to the save question
    // turns it into Accepted, and exec() then returns Accepted. Without a modal loop the query saw
    // -1, so the caller's own result is passed on.
    QDialog::done(modalResult == baseDialogNoModalResult ? result : modalResult);
}

// False only when the exit check of the focused control refuses. An OK button that cannot take the
// focus leaves it where it is and counts as success.
bool TfrmBaseDialog::focusOkButton()
{
    QPushButton *ok = ui->btOk;
    if (!ok->isVisible() || !ok->isEnabled() || ok->focusPolicy() == Qt::NoFocus)
        return true;
    // The control being left writes its value into the data or refuses (and has said why).
    if (!RunExitCheck(focusWidget()))
        return false;
    ok->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TfrmBaseDialog::updateAndCheckBeforeSave()
{
    {
        // The inner scope ends the wait cursor before a warning can appear.
        const TWaitCursor wait;
        UpdateData();
    }
    QString errorText;
    CheckBeforeSave(errorText);
    if (errorText.isEmpty())
        return true;
    ShowWarning(u"Невозможно сохранить изменения - \r"_s + errorText);
    return false;
}

bool TfrmBaseDialog::runCheckData()
{
    SyntaxChecker().BeginCheck(this);
    const TWaitCursor wait;
    return CheckData();
}

bool TfrmBaseDialog::FormCloseQuery(int &modalResult)
{
    // Must come before IsModified: leaving the control may write its value into the data, and a
    // change typed last would otherwise be missed.
    if (!focusOkButton())
        return false;
    SyntaxChecker().EndCheck();

    // Yes goes on as if OK had been pressed, with its permission and checks; No falls through to
    // CancelData; any other answer keeps the dialog open.
    if (modalResult == Rejected && IsModified()) {
        switch (MsgBox(u"Данные были изменены. Сохранить?"_s, nullptr,
                       MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            modalResult = Accepted;
            break;
        case IDNO:
            break;
        default:
            return false;
        }
    }

    if (modalResult == Accepted)
        return okPermitted() && OkCloseQuery();
    CancelData();
    return true;
}

bool TfrmBaseDialog::OkCloseQuery()
{
    if (!updateAndCheckBeforeSave())
        return false;
    // The user is asked only when the checks found something; a refusal here leaves the data
    // updated from the controls but not saved.
    if (!runCheckData() && !SyntaxChecker().AskShowErrors())
        return false;
    SaveData();
    return true;
}

void TfrmBaseDialog::VerifyData()
{
    // UpdateData really runs here, so the data takes over what the controls hold even though
    // nothing is saved.
    if (!focusOkButton() || !updateAndCheckBeforeSave())
        return;
    if (runCheckData())
        ShowInfo(u"Ошибок не обнаружено"_s);
    else
        SyntaxChecker().ShowErrors();
}

} // namespace tarn
