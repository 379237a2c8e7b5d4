/*
 * Edits the document settings: check boxes kept in the settings store, check boxes kept as system
 * parameters, the document counters and the print forms. LoadPage fills the controls, and the
 * dialogs behind the two buttons change only m_counters and m_printForms in memory. SavePage then
 * writes the boxes and counters, SaveLast applies the print forms, and ApplySaved refreshes the
 * program's counter list. Without a connection only the settings store boxes are loaded and saved.
 */
#include "documents_page.h"

#include "ui_documents_page.h"

#include "change_print_form_form.h"
#include "counter_props_form.h"
#include "print_form_choice.h"

#include <ui/code_edit/code_edit_presets.h>

#include <foundation/dm/system_settings.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The checks of incoming documents: system parameters "YES"/"NO", described by their caption
// when the row is made, written without a description.
struct TDocCheckParam
{
    // A pointer to member lets the constant table name a box before any page exists; it is
    // resolved against the page's own ui object at use.
    QCheckBox *Ui::TDocumentsSettingsPage::*Box;
    const char16_t *VarName;
    // Passed to GetControlVar on loading only; saving writes the state of the box, whatever the
    // default.
    const char16_t *Default;
};

// Loading and saving both walk this table, so a further check needs just a row here and a larger
// array size.
constexpr std::array<TDocCheckParam, 5> kDocCheckParams{{
    {&Ui::TDocumentsSettingsPage::cbValidateAtLoading, u"VALIDATE_AT_LOADING", u"YES"},
    {&Ui::TDocumentsSettingsPage::cbCheckSenderSign, u"CHECK_SENDER_SIGN", u"NO"},
    {&Ui::TDocumentsSettingsPage::cbCheckDoverDate, u"CHECK_DOVER_DATE", u"NO"},
    {&Ui::TDocumentsSettingsPage::cbCheckReqv, u"CHECK_REQV", u"NO"},
    {&Ui::TDocumentsSettingsPage::cbCheckOwnOrg, u"CHECK_OWN_DOC", u"NO"},
}};

// The viewed-report boxes of the settings store.
struct TDocStoreParam
{
    QCheckBox *Ui::TDocumentsSettingsPage::*Box;
    const char16_t *Key;
};

constexpr std::array<TDocStoreParam, 3> kDocStoreParams{{
    {&Ui::TDocumentsSettingsPage::cbAutoMarkAsProcessed, u"AutoMarkReportsAsProcessed"},
    {&Ui::TDocumentsSettingsPage::cbxAutoMoveProcessedToArchive, u"AutoMoveProcessedToArchive"},
    {&Ui::TDocumentsSettingsPage::cbOpenReportOnGrid, u"OpenReportOnGrid"},
}};

} // namespace

TDocumentsSettingsPage::TDocumentsSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Документы"_s, parent)
    , ui(std::make_unique<Ui::TDocumentsSettingsPage>())
{
    ui->setupUi(this);
    setObjectName(u"tsDocs"_s);

    SetupCodeNameLookup(*ui->edImportState, u"doc_status"_s, u"description"_s, u"Статусы"_s,
                        ui->edImportStateName);

    // The clicked signal is not emitted by setChecked, so code that sets these boxes has to call
    // the handler itself.
    connect(ui->cbCheckSenderSign, &QCheckBox::clicked, this,
            &TDocumentsSettingsPage::cbCheckSenderSignClick);
    connect(ui->cbCheckOwnOrg, &QCheckBox::clicked, this,
            &TDocumentsSettingsPage::cbCheckSenderSignClick);
    connect(ui->btnCounterProps, &QPushButton::clicked, this,
            &TDocumentsSettingsPage::btnCounterPropsClick);
    connect(ui->btnPrintForms, &QPushButton::clicked, this,
            &TDocumentsSettingsPage::btnPrintFormsClick);
}

TDocumentsSettingsPage::~TDocumentsSettingsPage() = default;

void TDocumentsSettingsPage::LoadPage(bool connected)
{
    // Remembered because ApplySaved and SetPageUsable are not told about the connection.
    m_connected = connected;
    TTARNParamStore &store = *SettingsStore();
    for (const TDocStoreParam &param : kDocStoreParams)
        (ui.get()->*param.Box)->setChecked(store.GetBool(QString::fromUtf16(param.Key)));
    if (!connected) {
        ShowNeedsConnection();
        return;
    }

    // Replaces the whole vector, so counter edits not yet saved are dropped together with their
    // Changed flags.
    m_counters = ReadDocCounters();
    ui->cbCounters->clear();
    // Items are added in vector order: btnCounterPropsClick uses the combo box index directly as
    // the index into m_counters.
    for (const TCounterProps &counter : m_counters)
        ui->cbCounters->addItem(counter.Caption);

    for (const TDocCheckParam &param : kDocCheckParams) {
        QCheckBox *box = ui.get()->*param.Box;
        // Only the exact text "YES" checks the box; any other value leaves it unchecked.
        box->setChecked(GetControlVar(u"SYS"_s, QString::fromUtf16(param.VarName), box->text(),
                                      QString::fromUtf16(param.Default), true) == u"YES"_s);
    }
    // Brings cbCheckDoverDate into line with the values just loaded, which raised no click.
    cbCheckSenderSignClick();
}

void TDocumentsSettingsPage::SavePage(bool connected)
{
    TTARNParamStore &store = *SettingsStore();
    for (const TDocStoreParam &param : kDocStoreParams)
        store.SetBool(QString::fromUtf16(param.Key), (ui.get()->*param.Box)->isChecked());
    if (!connected)
        return;
    // The Changed flags stay set here, and ApplySaved relies on them.
    SaveChangedCounters(m_counters);
    for (const TDocCheckParam &param : kDocCheckParams) {
        SetControlVar(u"SYS"_s, QString::fromUtf16(param.VarName),
                      (ui.get()->*param.Box)->isChecked() ? u"YES"_s : u"NO"_s);
    }
}

void TDocumentsSettingsPage::SaveLast(bool)
{
    // The collection exists only once the print forms button has been pressed; before that there
    // is nothing to apply.
    if (m_printForms)
        m_printForms->Apply();
}

void TDocumentsSettingsPage::ApplySaved()
{
    if (m_connected)
        ReloadChangedCounters(m_counters);
}

QString TDocumentsSettingsPage::ImportState() const
{
    return ui->edImportState->text();
}

// The lookup runs only once its query is set: the status shows its name at once.
void TDocumentsSettingsPage::ShowImportState(const QString &state)
{
    ui->edImportState->SetSQLText(u"select doc_status, description from doc_status "
                                  u"where doc_status in ('IMPORT', 'EDIT', 'CHECK', 'SIGN')"_s);
    ui->edImportState->SetCode(state);
}

void TDocumentsSettingsPage::SetPageUsable(bool usable)
{
    // Without a database the page stays as ShowNeedsConnection left it.
    TPropsPage::SetPageUsable(usable && m_connected);
    // Must follow the base call, because the handler reads whether cbCheckSenderSign is enabled.
    if (usable && m_connected)
        cbCheckSenderSignClick();
}

// Keeps cbCheckDoverDate dependent on cbCheckSenderSign. Clearing the sign check also clears the
// date check and disables it; setting the sign check again enables the date check but leaves it
// cleared.
void TDocumentsSettingsPage::cbCheckSenderSignClick()
{
    const bool checkSign = ui->cbCheckSenderSign->isChecked();
    if (!checkSign)
        ui->cbCheckDoverDate->setChecked(false);
    ui->cbCheckDoverDate->setEnabled(checkSign && ui->cbCheckSenderSign->isEnabled());
}

void TDocumentsSettingsPage::btnCounterPropsClick()
{
    const int index = ui->cbCounters->currentIndex();
    // The index is -1 when the combo box is empty, as it is before a connected load.
    if (index < 0 || size_t(index) >= m_counters.size())
        return;
    // A reference, so the edits below land in m_counters and reach the database only through
    // SavePage.
    TCounterProps &counter = m_counters[size_t(index)];
    TfrmCounterProps form(this);
    form.setWindowTitle(u"Параметры "_s + counter.Caption);
    form.Fill(counter.Prefix, counter.Suffix, counter.CurrentValue, counter.Period);
    if (form.exec() != QDialog::Accepted)
        return;
    counter.Prefix = form.Prefix();
    counter.Suffix = form.Suffix();
    bool isNumber = false;
    // Text that is no int keeps the previous number while the other fields are still taken: with
    // 40 stored, " 15 " gives 15, but "12a" or empty text warns and leaves 40.
    const int value = form.CurrentValueText().trimmed().toInt(&isNumber);
    if (isNumber)
        counter.CurrentValue = value;
    else
        LogWarningMsg(u"\"Текущее значение счетчика\" должно быть заполнено"_s, this);
    counter.Period = form.Period();
    // Set on every accepted dialog, even when the values are the same as before.
    counter.Changed = true;
}

void TDocumentsSettingsPage::btnPrintFormsClick()
{
    // Loaded on the first press and reused afterwards, so edits accepted earlier are still there.
    // The member is assigned only after Load returns; if Load throws, it stays null and the next
    // press loads again.
    if (!m_printForms) {
        auto printForms = std::make_unique<TDocWithSomePRCollection>();
        printForms->Load();
        m_printForms = std::move(printForms);
    }
    TChangePrintFormForm form(this);
    form.SetCollection(*m_printForms);
    // Accepted edits stay in the collection until SaveLast calls Apply; closing the dialog any
    // other way reverts them.
    if (form.exec() == QDialog::Accepted)
        m_printForms->Accept();
    else
        m_printForms->Revert();
}

} // namespace tarn
