/*
 * Implements the item forms for depo accounts, sections, agreement bases, entrustors and KRVH
 * sections, plus a helper that deletes dependent rows along with their parent. The account,
 * section and base forms edit the directory's current row through bound controls. The entrustor
 * and KRVH section forms instead let the user pick an existing record in an unbound edit: Execute
 * clears it, runs the dialog, and FormClose then flags the chosen row or writes the tie. Deleting
 * an account also deletes its sections in a cached set, which stays in memory until ApplyUpdates
 * writes both in one transaction or CancelUpdates drops them.
 */
#include "depo_account_items.h"

#include "ui_base_name_item.h"
#include "ui_depo_account_item.h"
#include "ui_section_item.h"
#include "ui_sub_deponent_item.h"
#include "ui_sub_section_item.h"

#include <directories/window/directory_form.h>
#include <directories/window/directory_setup.h>
#include <directories/window/show_directory.h>
#include <documents/lookups/system_params.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_apply.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QKeyEvent>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A base has no separate code, so the same column serves as code and name. The validator is
// removed after the lookup is set up, which leaves the text limited by its length alone.
void SetupAgreementNameLookup(TDBCodeEdit &edit)
{
    SetupCodeNameLookup(edit, u"base"_s, u"base"_s, u"Основания"_s);
    edit.SetSQLText(u"select * from bases"_s);
    edit.setValidator(nullptr);
    edit.setMaxLength(255);
}

// The kind must have a directory setup, since its table and key are read without a check. The rows
// are not opened here; DeleteWhere opens them when something is first deleted, so a form that
// deletes nothing never reads the table.
TDependentRows::TDependentRows(QObject *owner, TDirectoryType kind)
    : QObject(owner)
    , m_rows(new TSqlDataSet(this))
    , m_table(FindDirectorySetup(kind)->WriteTable)
    , m_keyFields(FindDirectorySetup(kind)->WriteKey)
{
    m_rows->SetConnectionName(DU()->Connection());
    m_rows->SetSQL(u"select * from "_s + m_table);
    // Deletions stay in memory until ApplyTogether, which is what allows CancelUpdates to take
    // them back.
    m_rows->SetCachedUpdates(true);
    FailBatchOnWriteError(*m_rows);
}

// The fields are separated by semicolons and the values follow in the same order. Nothing reaches
// the database until ApplyTogether.
void TDependentRows::DeleteWhere(const QString &fields, const QVariant &values)
{
    // The whole table is read once, and later calls work on the same open rows, so deletions from
    // several calls gather in one batch.
    if (!m_rows->Active()) {
        m_rows->Open();
        WriteDataSetInto(*m_rows, m_table, m_keyFields);
    }
    // Each deletion takes the found row out of the set, so the search is repeated until it finds
    // nothing: two matching rows take three searches.
    while (m_rows->Locate(fields, values))
        m_rows->Delete();
}

void TDependentRows::CancelUpdates()
{
    // Rows that were never opened hold no changes.
    if (m_rows->Active())
        m_rows->CancelUpdates();
}

// A dependent that was never opened has nothing to write and is left out. After an account with
// sections is deleted the order is sections, then accounts; when only an account was edited, the
// list holds the accounts alone.
void TDependentRows::ApplyTogether(TDataSet &rows, const QList<TDependentRows *> &dependents)
{
    QList<TDataSet *> sets;
    // The dependent rows go first: a row that refers to the directory's is gone before it.
    for (TDependentRows *dependent : dependents)
        if (dependent->m_rows->Active())
            sets.append(dependent->m_rows);
    sets.append(&rows);
    WriteDataSetsInOneTransaction(sets, [&sets] {
        for (TDataSet *set : sets)
            set->WriteUpdates();
    });
}

// ---------------------------------------------------------------------------------------------
// Depo account

TfrmDirectoryItemAccount::TfrmDirectoryItemAccount(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemAccount>())
    , qSections(new TDependentRows(this, dtSections))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Счет депо"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edAccountCode, u"ACCOUNT_CODE"_s);
    source.BindControl(ui->edAccType, u"ACCOUNT_TYPE"_s);
    source.BindControl(ui->edAgrName, u"AGR_NAME"_s);
    source.Bind(ui->edAgrNum, u"AGR_NUM"_s);
    source.BindControl(ui->edAgrDate, u"AGR_DATE"_s);
    // The type's description goes to the edit beside it and is not bound to the row.
    SetupCodeNameLookup(*ui->edAccType, u"account_type"_s, u"description"_s, u"Типы счетов"_s,
                        ui->edAccTypeName);
    ui->edAccType->SetSQLText(u"select * from account_types"_s);
    SetupAgreementNameLookup(*ui->edAgrName);

    connect(ui->btnSections, &QPushButton::clicked, this,
            &TfrmDirectoryItemAccount::btnSectionsClick);
    KeyFields = u"account_code"_s;
    FormCreate();
}

TfrmDirectoryItemAccount::~TfrmDirectoryItemAccount() = default;

void TfrmDirectoryItemAccount::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"account_type"_s, u"Тип счета"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"account_code"_s, u"Счет депо"_s, TCheckKind::ckRequired);
    checks.AddLengthCheck(u"account_code"_s, u"Счет депо"_s, 12);
}

bool TfrmDirectoryItemAccount::CheckData()
{
    // Both checks run before their results are combined. Joining the calls directly with && would
    // skip the account check whenever the inherited one failed.
    const bool inherited = TfrmDirectoryItemBase::CheckData();
    const bool account = CheckDepoAccountEdit(ui->edAccountCode);
    return inherited && account;
}

// The accounts and the sections deleted with them are written together or not at all.
void TfrmDirectoryItemAccount::ApplyUpdates(TDataSet &dataSet)
{
    TDependentRows::ApplyTogether(dataSet, {qSections});
}

// Both batches must be dropped together: section deletions left in memory would go out with the
// next write, although their account had been kept.
void TfrmDirectoryItemAccount::CancelUpdates(TDataSet &dataSet)
{
    TfrmDirectoryItemBase::CancelUpdates(dataSet);
    qSections->CancelUpdates();
}

void TfrmDirectoryItemAccount::DeleteRecord()
{
    TDataSet *rows = DataSource().DataSet();
    if (!rows)
        return;
    // A row still being inserted has not been stored under its key, so there are no sections to
    // remove for it. For other rows the person and account codes are read before the inherited
    // call deletes the row that holds them.
    if (rows->State() != TDataSetState::Insert)
        qSections->DeleteWhere(u"person_code;account_code"_s,
                               QVariantList{rows->FieldByName(u"person_code"_s).Value(),
                                            rows->FieldByName(u"account_code"_s).Value()});
    TfrmDirectoryItemBase::DeleteRecord();
}

void TfrmDirectoryItemAccount::btnSectionsClick()
{
    // An account code just typed may still be only in the edit; this brings it into the row before
    // it is read.
    DataSource().UpdateRecord();
    const TDataSet *rows = DataSource().DataSet();
    // Missing rows give an empty account too, so the return below also guards the use of rows at
    // the end.
    const QString account = rows ? rows->FieldByName(u"account_code"_s).AsString() : QString();
    if (account.isEmpty()) {
        ShowWarning(u"Для заполнения справочника разделов счета депо\rнеобходимо заполнить поле "
                    u"«Счет депо»"_s,
                    ui->edAccountCode);
        ui->edAccountCode->setFocus();
        return;
    }
    // The values are joined in the order of the field names: person P1 with account A7 gives
    // P1;A7.
    ShowDirectory(dtSections, u"PERSON_CODE;ACCOUNT_CODE"_s,
                  rows->FieldByName(u"person_code"_s).AsString() + u';' + account);
}

// ---------------------------------------------------------------------------------------------
// Section

TfrmDirectoryItemSection::TfrmDirectoryItemSection(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemSection>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Раздел счета депо"_s);
    DataSource().BindControl(ui->edSectionType, u"SECTION_TYPE"_s);
    DataSource().Bind(ui->edSectionCode, u"SECTION_CODE"_s);
    SetupCodeNameLookup(*ui->edSectionType, u"section_type"_s, u"description"_s,
                        u"Типы разделов"_s, ui->edSectionTypeName);
    ui->edSectionType->SetSQLText(u"select * from section_types"_s);
    SetupCodeNameLookup(*ui->ceClient, u"self_code"_s, u"short_name"_s, u"Клиенты КРВХ"_s,
                        ui->edClientName);
    ui->ceClient->SetSQLText(u"select * from q_clients"_s);
    // The client is looked up only when the edit is left or its dialog has closed, which spares a
    // query for every typed character.
    connect(ui->ceClient, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit ||
                    circumstances == TChangeCircumstances::ccAfterDialog)
                    ceClientExit();
            });
    ui->gbClient->hide();
    FormCreate();
}

TfrmDirectoryItemSection::~TfrmDirectoryItemSection() = default;

void TfrmDirectoryItemSection::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddDirectoryCheck(ui->edSectionType, u"Тип раздела"_s);
}

// The client edit is not bound, as the row stores person_id_krvh while the user sees self_code. It
// is cleared first, so a row without a client does not show the one from the previous row.
void TfrmDirectoryItemSection::FormShow()
{
    const TDataSet *rows = DataSource().DataSet();
    const TField *krvh = rows ? rows->FindField(u"person_id_krvh"_s) : nullptr;
    ui->ceClient->clear();
    if (krvh && !krvh->IsNull()) {
        const QVariant code = GetSQLValueFmt(
            u"select self_code from q_clients where person_id = :id"_s, {{u"id"_s, krvh->Value()}});
        // A result of -1 is taken as no client found, and the edit then stays empty.
        if (code != QVariant(-1))
            ui->ceClient->SetCode(code.toString());
    }
    TfrmDirectoryItemBase::FormShow();
}

// The reverse of FormShow: turns the shown code back into the identifier kept in the row. A code
// that is not found leaves the row unchanged.
void TfrmDirectoryItemSection::ceClientExit()
{
    TDataSet *rows = DataSource().DataSet();
    if (!rows || !ui->ceClient->Found())
        return;
    const QVariant id = GetSQLValueFmt(u"select person_id from q_clients where self_code = :code"_s,
                                       {{u"code"_s, ui->ceClient->text()}});
    // The order matters: the row is put into edit state only once an identifier is known, so a
    // failed lookup does not mark it as being edited.
    if (id == QVariant(-1) || !EnsureEditState(*rows))
        return;
    rows->FieldByName(u"person_id_krvh"_s).SetValue(id);
}

// ---------------------------------------------------------------------------------------------
// Base name

TfrmDirectoryItemBaseName::TfrmDirectoryItemBaseName(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemBaseName>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Основание"_s);
    DataSource().Bind(ui->meBaseName, u"BASE"_s);
    // Key presses go through eventFilter before the memo handles them.
    ui->meBaseName->installEventFilter(this);
    KeyFields = u"base"_s;
    FormCreate();
}

TfrmDirectoryItemBaseName::~TfrmDirectoryItemBaseName() = default;

// meBaseNameKeyPress: the name stays one paragraph.
bool TfrmDirectoryItemBaseName::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->meBaseName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true stops the key before it can insert a line break; Return and the keypad's
        // Enter are separate key codes, so both are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return TfrmDirectoryItemBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Entrustor

TfrmDirectoryItemSubDeponent::TfrmDirectoryItemSubDeponent(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemSubDeponent>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Доверитель"_s);
    SetupCodeNameLookup(*ui->edPERSON_CODE, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                        ui->edPersonName);
    ui->edPERSON_CODE->SetSQLText(u"select * from q_deponents"_s);
    FormCreate();
}

TfrmDirectoryItemSubDeponent::~TfrmDirectoryItemSubDeponent() = default;

bool TfrmDirectoryItemSubDeponent::Execute()
{
    // The edit is not tied to a row, so it would otherwise keep the person chosen last time.
    ui->edPERSON_CODE->clear();
    return TfrmDirectoryItemBase::Execute() && FormClose();
}

// The window shows the entrustors of all persons: the depositor's row is found among the
// others and joins the list by its flag, in the window's batch.
bool TfrmDirectoryItemSubDeponent::FormClose()
{
    // Brings the lookup's result up to date with the text before Found is asked.
    ui->edPERSON_CODE->UpdateName();
    if (!ui->edPERSON_CODE->Found()) {
        ShowWarning(u"Можно добавить только элемент из справочника \"Депоненты\"."_s);
        return false;
    }
    TDataSet *rows = DataSource().DataSet();
    if (!rows)
        return false;
    rows->DisableControls();
    // The list's fixed filter would hide a person not yet flagged as an entrustor, so it is lifted
    // for the search.
    rows->SetRestriction(nullptr);
    // The guard puts the filter back and turns the controls on again on every way out, including
    // the failed search. After a success it runs once the flag is posted, so the filter already
    // sees the new value.
    const auto restore = qScopeGuard([rows] {
        rows->SetRestriction(FixedFilterRestriction(*FindDirectorySetup(dtEntrustors)));
        rows->EnableControls();
    });
    if (!rows->Locate(u"PERSON_CODE"_s, ui->edPERSON_CODE->text())) {
        ShowWarning(u"Не работает..."_s);
        return false;
    }
    rows->Edit();
    rows->FieldByName(u"IS_ENTRUSTOR"_s).SetValue(u"Y"_s);
    rows->Post();
    return true;
}

// ---------------------------------------------------------------------------------------------
// KRVH section

TfrmDirectoryItemSubSection::TfrmDirectoryItemSubSection(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemSubSection>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Раздел"_s);
    // The account takes the place of the name in this lookup, so choosing a section also fills
    // edAccount, which FormClose uses as part of the key.
    SetupCodeNameLookup(*ui->edSection, u"section_code"_s, u"account_code"_s, u"Разделы КРВХ"_s,
                        ui->edAccount, u"Счет"_s);
    ui->edSection->SetCaptionCode(u"Раздел КРВХ"_s);
    ui->edSection->SetSQLText(u"select * from q_krvh_sections"_s);
    ui->edSection->setMaxLength(17);
    FormCreate();
}

TfrmDirectoryItemSubSection::~TfrmDirectoryItemSubSection() = default;

bool TfrmDirectoryItemSubSection::Execute()
{
    ui->edSection->clear();
    return TfrmDirectoryItemBase::Execute() && FormClose();
}

// The tie is written at once; the window then reads its rows again when it holds no changes.
bool TfrmDirectoryItemSubSection::FormClose()
{
    // Refreshes edAccount as well as the result of the search, so the update below gets the
    // account that belongs to the section.
    ui->edSection->UpdateName();
    if (!ui->edSection->Found()) {
        ShowWarning(u"Можно добавить только элемент из справочника \"Разделы КРВХ\"."_s);
        return false;
    }
    auto *window = qobject_cast<TfrmDirectory *>(parentWidget());
    // Stays false both when the parent is not a directory window and when the key is not a number,
    // so the single test below covers both and window can be used after it. A key of " 15 " is
    // trimmed and gives 15; an empty one is refused.
    bool isNumber = false;
    const qlonglong client =
        window ? window->KeyValue(u"PERSON_ID_KRVH"_s).trimmed().toLongLong(&isNumber) : 0;
    if (!isNumber)
        return false;
    // The section is matched by the own person code, the account and the section code together,
    // and only its person_id_krvh changes. This does not go through the window's batch, so
    // cancelling there does not undo it.
    ExecSQLFmt(u"update sections set person_id_krvh = :krvh where (person_code = :own) and "
               u"(account_code = :account) and (section_code = :section)"_s,
               {{u"krvh"_s, client},
                {u"own"_s, GetOwnCode()},
                {u"account"_s, ui->edAccount->text()},
                {u"section"_s, ui->edSection->text()}});
    window->ReloadRows();
    return true;
}

} // namespace tarn
