/*
 * Edits one tab value in a dialog whose input depends on the kind. The constructor fills the
 * lookups, shows the panel of the kind and binds its input to tab_value of the caller's current
 * row. The kind number indexes kTabKinds, the panels and the inputs alike, so the three arrays
 * must keep the same order. The dialog works on the caller's row itself, not on a copy, which is
 * why InitData takes a snapshot that CancelData can write back.
 */
#include "tab_line.h"

#include "ui_tab_line.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TTabKind
{
    const char16_t *Code;
    const char16_t *Title;
};

} // namespace

static constexpr TTabKind kTabKinds[kTabKindCount] = {
    {u"AT", u"Типы счетов"}, {u"ST", u"Типы разделов"}, {u"DC", u"Депоненты"},
    {u"AC", u"Счета"},       {u"SC", u"Разделы"},       {u"DP", u"Депозитарии"},
};

// TabKindCode, TabKindTitle and the dialog's constructor rely on this range check: -1 or 6 throws
// before the array is read.
static const TTabKind &tabKind(int tabType)
{
    if (tabType < 0 || tabType >= kTabKindCount)
        throw EArgumentError(u"Неизвестный тип списка значений: %1"_s.arg(tabType));
    return kTabKinds[tabType];
}

QString TabKindCode(int tabType)
{
    return QString::fromUtf16(tabKind(tabType).Code);
}

QString TabKindTitle(int tabType)
{
    return QString::fromUtf16(tabKind(tabType).Title);
}

// The kind, once known to be one.
static int tabLineCheckedKind(int tabType)
{
    // Called for its exception alone; the returned entry is not needed.
    tabKind(tabType);
    return tabType;
}

static void tabLineLookup(TDBCodeEdit &edit, QLineEdit *nameEdit, const QString &sql,
                          const QString &codeField, const QString &nameField, int maxLength,
                          const QString &dialogCaption)
{
    edit.SetNameEdit(nameEdit);
    edit.setMaxLength(maxLength);
    edit.SetCaptionDialog(dialogCaption);
    // The code and name columns, captioned "Код" and "Наименование" (20 and 80 %).
    edit.Columns().Clear();
    edit.SetFieldCode(codeField);
    edit.SetFieldName(nameField);
    edit.SetSQLText(sql);
}

TformTabLine::TformTabLine(TDataSet &table, int tabType, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TformTabLine>())
    , m_table(table)
    , m_tabType(tabLineCheckedKind(tabType))
{
    ui->setupUi(pnBody());
    setWindowTitle(TabKindTitle(tabType));
    ds = new TFieldBinder(&table, this);
    ds->setObjectName(u"ds"_s);
    tabLineLookup(*ui->edAccType, ui->edAccTypeName, u"select * from account_types"_s,
                  u"account_type"_s, u"description"_s, 1, u"Тип счета"_s);
    tabLineLookup(*ui->edSecType, ui->edSecTypeName, u"select * from section_types"_s,
                  u"section_type"_s, u"description"_s, 2, u"Тип раздела"_s);
    // Depositors and depositories are chosen from the same query, so the two lookups differ just
    // in their edits.
    const QString deponents = u"select person_code, short_name from q_deponents"_s;
    tabLineLookup(*ui->edDeponent, ui->edDeponentName, deponents, u"person_code"_s, u"short_name"_s,
                  12, u"Депонент"_s);
    tabLineLookup(*ui->edDeposit, ui->edDepositName, deponents, u"person_code"_s, u"short_name"_s,
                  12, u"Депонент"_s);
    ui->edAccCode->setMaxLength(12);
    ui->edSecCode->setMaxLength(17);

    // The position is the kind, in the order of kTabKinds: kind 4 (SC) shows pnlSecCode.
    QWidget *const panels[kTabKindCount] = {ui->pnlAccType, ui->pnlSecType, ui->pnlDeponent,
                                            ui->pnlAccCode, ui->pnlSecCode, ui->pnlDeposit};
    panels[m_tabType]->setVisible(true);
    QWidget *input = Input();
    // The cast picks the binder call that suits the widget. The static_cast below holds as long as
    // an input that is not a TDBCodeEdit is a QLineEdit; a kind with another widget needs its own
    // branch.
    if (auto *code = qobject_cast<TDBCodeEdit *>(input))
        ds->BindControl(code, u"tab_value"_s);
    else
        ds->Bind(static_cast<QLineEdit *>(input), u"tab_value"_s);
    SetComponentRequired(input, true);
    // Comes after the panel is shown, because a layout leaves hidden widgets out of the size.
    adjustSize();
    FormCreate();
}

TformTabLine::~TformTabLine() = default;

QWidget *TformTabLine::Input() const
{
    QWidget *const inputs[kTabKindCount] = {ui->edAccType, ui->edSecType, ui->edDeponent,
                                            ui->edAccCode, ui->edSecCode, ui->edDeposit};
    return inputs[m_tabType];
}

void TformTabLine::InitData()
{
    TfrmBaseDialog::InitData();
    // CancelData restores from this snapshot, so it has to be taken before the input changes the
    // row.
    m_former = SaveRecordToVariant(m_table);
}

void TformTabLine::UpdateData()
{
    // Carries the typed text from the bound input into the row. CheckBeforeSave reads the field
    // and not the input, so it depends on this step.
    ds->UpdateRecord();
}

void TformTabLine::CheckBeforeSave(QString &errorText)
{
    TfrmBaseDialog::CheckBeforeSave(errorText);
    // Trimmed, so a value of spaces alone counts as empty.
    if (m_table.FieldByName(u"tab_value"_s).AsString().trimmed().isEmpty())
        errorText = u"Поле должно быть заполнено"_s;
}

bool TformTabLine::CheckData()
{
    // Kind 3 is AC, the accounts: the one kind with a check of its own, made on the edit ahead of
    // the base class's.
    if (m_tabType == 3)
        CheckDepoAccountEdit(ui->edAccCode);
    return TfrmBaseDialog::CheckData();
}

void TformTabLine::SaveData()
{
    // Post needs a row in edit or insert; in another state there is nothing to write and OK simply
    // closes.
    const TDataSetState state = m_table.State();
    if (state == TDataSetState::Edit || state == TDataSetState::Insert)
        m_table.Post();
}

void TformTabLine::CancelData()
{
    // A row in Insert is left in that state: bt_AddClick of the list finds its tab_value empty and
    // cancels it there.
    RestoreRecordChanges(m_table, m_former);
    // A row that was only being edited holds its former values again: nothing to post.
    if (m_table.State() == TDataSetState::Edit)
        m_table.Cancel();
}

bool ShowTabLine(TDataSet &table, int tabType, QWidget *parent)
{
    TformTabLine dialog(table, tabType, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarn
