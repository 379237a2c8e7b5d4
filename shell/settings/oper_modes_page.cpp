/*
 * Edits the exchange mode and the automatic start of the background mode, and lets the user start
 * or stop that work. LoadPage puts the stored values into the controls with signals blocked, then
 * runs cbxOperModeClick once; after that each toggle runs the same handler, which derives all
 * enabled and required states from the controls. The start buttons save the whole dialog through
 * the host first, so a background mode starts on stored values. Without a connection the page
 * loads nothing, saves nothing and does not object to closing.
 */
#include "oper_modes_page.h"

#include "ui_oper_modes_page.h"

#include <documents/lookups/reference_lookups.h>
#include <documents/store/user_permissions.h>
#include <exchange/online/online_params.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <shell/background_modes.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QSignalBlocker>

#include <initializer_list>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Asked of the current user before a start, and of the user entered for the automatic start when
// that field is left.
static constexpr char16_t kOperModesPermission[] = u"SENDRECIEVEDOCS";

// The starts act in the user's name: without the right they are refused.
static bool operModesMaySendAndReceive()
{
    if (UserHasPermission(QString::fromUtf16(kOperModesPermission)))
        return true;
    LogWarningMsg(u"У Вас нет прав для совершения этой операции"_s);
    return false;
}

TOperModesSettingsPage::TOperModesSettingsPage(ISettingsHost &host,
                                               IBackgroundModes *backgroundModes, QWidget *parent)
    : TPropsPage(host, u"Режимы обмена"_s, parent)
    , ui(std::make_unique<Ui::TOperModesSettingsPage>())
    , m_backgroundModes(backgroundModes)
{
    ui->setupUi(this);
    // Only the columns and captions are set here; the query follows in LoadPage, once there is a
    // connection.
    SetupCodeNameLookup(*ui->edOnlineUser, u"user_code"_s, u"user_name"_s, u"Пользователи"_s,
                        ui->edOnlineUserName, u"Имя"_s);

    // One handler serves all four because the states depend on the mode and the autostart box
    // together. A change of mode toggles two buttons and may run it twice, which is harmless as it
    // recomputes everything.
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *>{ui->cbxOperModeUser, ui->cbxOperModeOnline,
                                                  ui->cbxOperModeAvtoIE, ui->cbxOnlineAutoStart})
        connect(button, &QAbstractButton::toggled, this, &TOperModesSettingsPage::cbxOperModeClick);
    // Checked only on leaving the field: the check looks the user up and may ask a question, which
    // would be in the way while typing.
    connect(ui->edOnlineUser, &TCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edOnlineUserExit();
            });
    connect(ui->btnOnlineStart, &QPushButton::clicked, this,
            &TOperModesSettingsPage::btnOnlineStartClick);
    connect(ui->btnOnlineStop, &QPushButton::clicked, this,
            &TOperModesSettingsPage::btnOnlineStopClick);
    connect(ui->btnAutoIEStart, &QPushButton::clicked, this,
            &TOperModesSettingsPage::btnAutoIEStartClick);
}

TOperModesSettingsPage::~TOperModesSettingsPage() = default;

// USER is also the answer when none of the buttons is checked.
TOperMode TOperModesSettingsPage::checkedMode() const
{
    if (ui->cbxOperModeOnline->isChecked())
        return TOperMode::ONLINE;
    if (ui->cbxOperModeAvtoIE->isChecked())
        return TOperMode::AUTOIE;
    return TOperMode::USER;
}

// Only checks the wanted button and relies on the buttons excluding each other to clear the
// previous one.
void TOperModesSettingsPage::checkMode(TOperMode mode)
{
    switch (mode) {
    case TOperMode::USER:
        ui->cbxOperModeUser->setChecked(true);
        break;
    case TOperMode::AUTOIE:
        ui->cbxOperModeAvtoIE->setChecked(true);
        break;
    case TOperMode::ONLINE:
        ui->cbxOperModeOnline->setChecked(true);
        break;
    }
}

// The box counts only in online mode. Checked under AUTOIE it makes nothing required, though
// SavePage still stores its state.
bool TOperModesSettingsPage::autoStartRequired() const
{
    return ui->cbxOperModeOnline->isChecked() && ui->cbxOnlineAutoStart->isChecked();
}

void TOperModesSettingsPage::LoadPage(bool connected)
{
    // Kept for CanClose, which is not told whether there is a connection.
    m_connected = connected;
    if (!connected) {
        ShowNeedsConnection();
        return;
    }
    ui->edOnlineUser->SetSQLText(u"select user_code, user_name from s_users "
                                 u"where user_status = 'A' order by user_id"_s);
    {
        // Without the blockers checkMode and setChecked would run cbxOperModeClick on a
        // half-loaded page, and it would fill in defaults before the stored computer and user have
        // arrived.
        const QSignalBlocker user(ui->cbxOperModeUser);
        const QSignalBlocker online(ui->cbxOperModeOnline);
        const QSignalBlocker autoIE(ui->cbxOperModeAvtoIE);
        const QSignalBlocker autoStart(ui->cbxOnlineAutoStart);
        checkMode(GetOperMode());
        const TOnlineParams &params = GetOnlineParams();
        ui->cbxOnlineAutoStart->setChecked(params.GetAutoStart());
        ui->edOnlineComp->setText(params.GetActiveComp());
        ui->edOnlineUser->SetCode(params.GetUserCode());
    }
    // Run once with all values in place. If automatic start is on and no computer is stored, this
    // puts in the name of this machine, which the next save then stores.
    cbxOperModeClick();
}

void TOperModesSettingsPage::SavePage(bool connected)
{
    // Nothing was loaded without a connection, so the untouched controls must not overwrite the
    // stored parameters.
    if (!connected)
        return;
    SetOperMode(checkedMode());
    const TOnlineParams &params = GetOnlineParams();
    params.SetAutoStart(ui->cbxOnlineAutoStart->isChecked());
    params.SetActiveComp(ui->edOnlineComp->text());
    params.SetUserCode(ui->edOnlineUser->text());
}

bool TOperModesSettingsPage::CanClose()
{
    if (!m_connected || !autoStartRequired())
        return true;
    // The inner call runs first: the computer field is checked, and its result is passed on to the
    // check of the user field.
    return CheckLabeledEditFilled(ui->lblOnlineUser, ui->edOnlineUser,
                                  CheckLabeledEditFilled(ui->lblOnlineComp, ui->edOnlineComp));
}

void TOperModesSettingsPage::cbxOperModeClick()
{
    // For example, online mode with the box unchecked enables the online panel, disables the
    // export/import panel and the autostart group, and requires neither field.
    const bool online = ui->cbxOperModeOnline->isChecked();
    const bool required = autoStartRequired();
    SetControlsDisabled({ui->pnlOperModeOnline}, !online, true, false);
    SetControlsDisabled({ui->pnlOperModeAvtoIE}, !ui->cbxOperModeAvtoIE->isChecked(), true, false);
    SetControlsDisabled({ui->gbOnlineAutoStart}, !required, true, false);
    // Without the background modes nothing can be started or stopped from here.
    if (!m_backgroundModes) {
        // Done after the panels have been switched, so that this state of the buttons is the one
        // that stands.
        ui->btnOnlineStart->setEnabled(false);
        ui->btnOnlineStop->setEnabled(false);
        ui->btnAutoIEStart->setEnabled(false);
    }

    SetControlLook(ui->edOnlineComp, required ? TControlLook::Required : TControlLook::Editable);
    ui->edOnlineUser->SetRequired(required);
    // The fields are not cleared when they stop being required, so switching back finds the
    // earlier values.
    if (!required)
        return;
    // Defaults go into blank fields only; a stored or typed value is never replaced here.
    if (ui->edOnlineComp->text().trimmed().isEmpty())
        ui->edOnlineComp->setText(GetComputerNameStr());
    if (ui->edOnlineUser->text().trimmed().isEmpty() && SettingsStore())
        ui->edOnlineUser->SetCode(SettingsStore()->GetStr(u"UserName"_s));
}

void TOperModesSettingsPage::edOnlineUserExit()
{
    const QString code = ui->edOnlineUser->text();
    // An empty field is what OK refuses; there is no user to look up.
    if (code.trimmed().isEmpty())
        return;
    // The user must be found before the right can be checked, as that check takes the id; -1 means
    // the code is unknown.
    const int userId = GetUserIdByCode(code);
    QString question;
    if (userId == -1)
        question = u"Пользователя %1 нет в списке пользователей ПО \"Тивер\". Автоматический "
                   u"старт фонового режима невозможен. Изменить пользователя?"_s;
    else if (!UserHasPermission(QString::fromUtf16(kOperModesPermission), userId))
        question = u"У пользователя %1 нет прав на получение/отправку документов. Автоматический "
                   u"старт фонового режима невозможен. Изменить пользователя?"_s;
    else
        return;
    // Yes returns to the field. No keeps the code as it is: CanClose only requires the field to be
    // filled.
    if (LogYesNoMsg(question.arg(code)))
        ui->edOnlineUser->setFocus(Qt::OtherFocusReason);
}

void TOperModesSettingsPage::btnOnlineStartClick()
{
    // The order matters: the right is checked before SaveAll, so a refused start writes nothing. A
    // false answer from SaveAll means a page would not close, and the dialog stays open.
    if (!m_backgroundModes || !operModesMaySendAndReceive() || !Host().SaveAll(true))
        return;
    // If the start fails the dialog stays open, although the settings are already saved.
    if (m_backgroundModes->StartOnline())
        Host().CloseSaved();
}

void TOperModesSettingsPage::btnOnlineStopClick()
{
    // Stopping needs neither the right nor a save, and leaves the dialog open.
    if (m_backgroundModes)
        m_backgroundModes->StopOnline();
}

void TOperModesSettingsPage::btnAutoIEStartClick()
{
    if (!m_backgroundModes || !operModesMaySendAndReceive() || !Host().SaveAll(true))
        return;
    // The dialog is done once saved: its window goes before the automatic one takes over.
    Host().CloseSaved();
    // A member is still read after CloseSaved, so closing must not destroy this page immediately.
    m_backgroundModes->ShowAutoExportImport();
}

} // namespace tarn
