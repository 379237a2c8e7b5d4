/*
 * Moves the view settings between the settings store and the page's controls. The reload interval
 * and its check box share one stored number, so LoadPage splits it and SavePage joins it again.
 * cbRefreshListClick ties the minutes field to the box and is run after each step that may leave
 * the two out of step.
 */
#include "view_page.h"

#include "ui_view_page.h"

#include "change_colors_form.h"

#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What the minutes offer when the list is not reloaded yet.
static constexpr int kViewDefaultRefreshMinutes = 10;

TViewSettingsPage::TViewSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Вид"_s, parent)
    , ui(std::make_unique<Ui::TViewSettingsPage>())
{
    ui->setupUi(this);
    setObjectName(u"tsView"_s);
    connect(ui->cbRefreshList, &QCheckBox::toggled, this, &TViewSettingsPage::cbRefreshListClick);
    connect(ui->btnChangeColors, &QPushButton::clicked, this, [this] { ShowStatusColours(this); });
}

TViewSettingsPage::~TViewSettingsPage() = default;

void TViewSettingsPage::LoadPage(bool)
{
    const TParamStore &settings = *SettingsStore();
    ui->cbxHighlightDocStates->setChecked(settings.GetBool(u"HighlightStatuses"_s));
    ui->cbShowHints->setChecked(settings.GetBool(u"ShowGridHints"_s));
    ui->cbCalcUnreadMessage->setChecked(settings.GetBool(u"CalcUnreadMessage"_s));
    const int minutes = settings.GetInt(u"RefreshList"_s);
    ui->cbRefreshList->setChecked(minutes != 0);
    // A stored 0 means no reloading: it clears the box and offers 10 minutes, while a stored 5
    // ticks the box and shows 5.
    ui->edRefreshList->setValue(minutes != 0 ? minutes : kViewDefaultRefreshMinutes);
    // Called directly because setChecked emits toggled only when the state changes.
    cbRefreshListClick();
}

void TViewSettingsPage::SavePage(bool)
{
    TParamStore &settings = *SettingsStore();
    settings.SetBool(u"HighlightStatuses"_s, ui->cbxHighlightDocStates->isChecked());
    settings.SetBool(u"ShowGridHints"_s, ui->cbShowHints->isChecked());
    // Clearing the box stores 0, so the minutes entered are not kept and the next load offers 10.
    settings.SetInt(u"RefreshList"_s,
                    ui->cbRefreshList->isChecked() ? ui->edRefreshList->value() : 0);
    settings.SetBool(u"CalcUnreadMessage"_s, ui->cbCalcUnreadMessage->isChecked());
}

void TViewSettingsPage::SetPageUsable(bool usable)
{
    TPropsPage::SetPageUsable(usable);
    if (usable)
        cbRefreshListClick();
}

void TViewSettingsPage::cbRefreshListClick()
{
    ui->edRefreshList->setEnabled(ui->cbRefreshList->isChecked());
}

} // namespace tarn
