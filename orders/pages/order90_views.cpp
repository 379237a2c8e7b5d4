/*
 * Runs the order 90 page: a sections table is shown in a grid, edited row by row through a dialog,
 * and saved together with the questionnaires kept by the base view. Open loads the base first and
 * the sections after it, because two grid columns are looked up in the questionnaires. Changes
 * stay pending until Save writes them and SaveCommitted accepts them, while Cancel drops them. The
 * version number given at construction picks a table row that decides which checks run and which
 * questionnaire form is used, so the later page classes add no behaviour of their own.
 */
#include "order90_views.h"

#include "ui_order90_view.h"

#include "add_section_form.h"
#include "order90_sections.h"
#include "order_page_lookups.h"

#include <orders/grid_columns.h>
#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the page versions of order 90 change, row N for version N.
struct TOrder90Version
{
    // Handed to SetFormVersion at the end of Open, and from there to the questionnaire form when
    // one is created.
    int FormVersion;
    bool SectionRules;      // the rules of sec_checks and the depo account check
    bool AtLeastOneSection; // a list without sections is an error
};

constexpr TOrder90Version kOrder90Versions[] = {
    {1, false, false}, // "90_1"
    {2, true, false},  // "90_2"
    {3, true, true},   // "90_3"
};

// The columns of the sections grid.
struct TOrder90Column
{
    const char16_t *Field;
    const char16_t *Caption;
    int Width;
};

constexpr TOrder90Column kOrder90Columns[] = {
    {u"section_co", u"Код раздела", 150},
    {u"change", u"Анкета", 110},
    {u"f_or_p", u"Тип анкеты", 100},
    {u"person_c", u"Код анкеты", 110},
};

} // namespace

// Versions count from 1 and the array from 0, so version 3 reads the element at index 2. The rows
// must therefore stay in version order without gaps. The assertion works in debug builds only.
static const TOrder90Version &order90Version(int version)
{
    Q_ASSERT(version >= 1 && version <= int(std::size(kOrder90Versions)));
    return kOrder90Versions[version - 1];
}

TfrmOrder90View::TfrmOrder90View(QWidget *parent)
    : TfrmOrder90View(parent, 1)
{}

// The base constructor has already created dsAnkets when the initialisers run, which is what lets
// the sections table take a reference to it.
TfrmOrder90View::TfrmOrder90View(QWidget *parent, int version)
    : TfrmOrderAnketBaseView(parent)
    , ui(std::make_unique<Ui::TfrmOrder90View>())
    , m_sections(new TO90SectionsTable(*dsAnkets, this))
    , m_version(version)
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order90"_s);
    m_sections->setObjectName(u"tblSections"_s);
    SetupCodeLookup(*ui->ceDepoAccount,
                    u"select a.account_code, q.short_name from accounts a inner join q_contrag q "
                    "on q.person_code = a.person_code order by a.account_code"_s,
                    u"account_code"_s, u"short_name"_s, u"Номер счета депо"_s,
                    ui->edDepoAccountName);
    SetupBaseLookup(*ui->ceBase);
    // The basis is free text in mixed case, picked from the bases or typed.
    ui->ceBase->setValidator(nullptr);
    ds->BindControl(ui->ceDepoAccount, u"depo_acc_c"_s);
    ds->BindControl(ui->ceBase, u"base_on"_s);
    ui->grdSections->AllowFilter = false;
    ui->grdSections->ShowFilterMenu = false;
    ui->grdSections->SetDataSet(m_sections);
    connect(ui->bt_Add, &QToolButton::clicked, this, &TfrmOrder90View::bt_AddClick);
    connect(ui->bt_Edit, &QToolButton::clicked, this, &TfrmOrder90View::bt_EditClick);
    connect(ui->bt_Del, &QToolButton::clicked, this, &TfrmOrder90View::bt_DelClick);
    connect(ui->grdSections, &QAbstractItemView::doubleClicked, this,
            &TfrmOrder90View::grdSectionsDblClick);
}

// The call is qualified because virtual dispatch no longer reaches derived classes in a
// destructor. The base destructor closes its part again, and the Active tests make the repeated
// closing of the tables do nothing.
TfrmOrder90View::~TfrmOrder90View()
{
    TfrmOrder90View::Close();
}

TFiltereddxDBGrid *TfrmOrder90View::grdSections() const
{
    return ui->grdSections;
}

TDBCodeEdit *TfrmOrder90View::ceDepoAccount() const
{
    return ui->ceDepoAccount;
}

void TfrmOrder90View::Open(int docId)
{
    // This call sets the form version back to 1 and opens the questionnaires, so it must come
    // before both the sections and SetFormVersion below.
    TfrmOrderAnketBaseView::Open(docId);
    m_sectionsChanged = false;
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    m_sections->SetReadOnly(readOnly);
    {
        m_sections->DisableControls();
        // The guard turns the controls on again even when OpenSections throws; otherwise the grid
        // would stay detached from its data.
        const auto enable = qScopeGuard([this] { m_sections->EnableControls(); });
        m_sections->OpenSections(docId);
        showSections();
    }
    {
        TQuerySlot highest;
        TQVTQuery &query = highest.Open(
            u"select max(section_id) as ms from o90_sections where doc_id = :doc_id"_s,
            {{u"doc_id"_s, docId}});
        // Stored sections 1, 2 and 4 make the next number 5: a gap is not filled.
        m_nextSectionId = (query.IsEmpty() ? 0 : query.GetInt(u"ms"_s)) + 1;
        query.Close();
    }
    // The edit button is left alone on a read-only document, since the dialog can still be opened
    // there for viewing.
    ui->bt_Add->setEnabled(!readOnly);
    ui->bt_Del->setEnabled(!readOnly);
    SetFormVersion(order90Version(m_version).FormVersion);
}

// Needs the open table, because its fields are looked up by name. All fields are hidden first, so
// that a column added to the select stays out of the grid unless kOrder90Columns lists it.
void TfrmOrder90View::showSections()
{
    for (int i = 0; i < m_sections->FieldCount(); ++i)
        m_sections->Field(i)->Visible = false;
    QList<TPageGridColumn> order;
    for (const TOrder90Column &column : kOrder90Columns) {
        TField &field = m_sections->FieldByName(QString::fromUtf16(column.Field));
        field.DisplayLabel = QString::fromUtf16(column.Caption);
        field.Visible = true;
        order.append({field.FieldName(), column.Width});
    }
    m_sections->FieldByName(u"change"_s).OnGetText = [this](const TField &field, bool display) {
        return grdSectionschangeGetText(field, display);
    };
    m_sections->FieldByName(u"f_or_p"_s).OnGetText = [this](const TField &field, bool display) {
        return grdSectionsf_or_pGetText(field, display);
    };
    // The stored value of this column is null, so both the shown and the raw text come from the
    // join, where a typed code takes precedence.
    m_sections->FieldByName(u"person_c"_s).OnGetText = [this](const TField &, bool) {
        return m_sections->JoinedCode();
    };
    PlaceGridColumns(*ui->grdSections, order);
}

// "0" and "1" have texts of their own; any other value, an empty one included, reads as an
// existing questionnaire. When the raw text is asked for, the stored code is returned unchanged.
QString TfrmOrder90View::grdSectionschangeGetText(const TField &field, bool displayText) const
{
    const QString change = field.AsString();
    if (!displayText)
        return change;
    if (change == u"0"_s)
        return u"Без анкеты"_s;
    if (change == u"1"_s)
        return u"Новая"_s;
    return u"Существующая"_s;
}

QString TfrmOrder90View::grdSectionsf_or_pGetText(const TField &, bool displayText) const
{
    const QString kind = m_sections->JoinedKind();
    if (!displayText)
        return kind;
    // Only a new questionnaire has a kind; one of no known kind is shown as an error.
    if (m_sections->FieldByName(u"change"_s).AsString() != u"1"_s)
        return {};
    if (kind == u"I"_s)
        return u"Физ. лицо"_s;
    if (kind == u"J"_s)
        return u"Юр. лицо"_s;
    // A kind "X" shows as "ОШИБКА! X"; a new questionnaire whose kind cannot be found shows the
    // bare word.
    return u"ОШИБКА! "_s + kind;
}

void TfrmOrder90View::Cancel()
{
    if (m_sections->Active()) {
        // The row being edited is given up first, and then the posted but unsaved rows are taken
        // back.
        if (m_sections->State() != TDataSetState::Browse)
            m_sections->Cancel();
        m_sections->CancelUpdates();
    }
    // A typed code left behind would go on hiding the code of the restored questionnaire.
    m_sections->ForgetTypedCodes();
    m_sectionsChanged = false;
    // The questionnaires come back as they were read with the rows of the base.
    TfrmOrderAnketBaseView::Cancel();
}

// The sections are written ahead of the questionnaires, which the base writes. m_sectionsChanged
// is not reset here but in SaveCommitted, so the page still counts as modified between the two
// calls.
void TfrmOrder90View::Save()
{
    if (m_sections->Active() && !m_sections->ReadOnly())
        m_sections->WritePending();
    TfrmOrderAnketBaseView::Save();
}

void TfrmOrder90View::SaveCommitted()
{
    m_sections->AcceptWritten();
    m_sectionsChanged = false;
    TfrmOrderAnketBaseView::SaveCommitted();
}

bool TfrmOrder90View::IsModified() const
{
    // The flag covers what the pending rows of the sections may not show, such as a dialog that
    // changed only the questionnaire.
    return TfrmOrderAnketBaseView::IsModified() || m_sectionsChanged ||
           m_sections->HasPendingChanges();
}

void TfrmOrder90View::Close()
{
    if (m_sections->Active())
        m_sections->Close();
    TfrmOrderAnketBaseView::Close();
}

// ---------------------------------------------------------------------------------------------
// The sections

void TfrmOrder90View::editSection(bool added)
{
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    ShowSectionDialog(*this, readOnly, FieldText(u"depo_acc_c"_s), added);
    // Set after every dialog on an editable document, whatever the user did in it.
    if (!readOnly)
        m_sectionsChanged = true;
    // The kind and code columns are computed from the questionnaires and the typed codes, so the
    // grid has to be repainted to ask for their texts again.
    ui->grdSections->viewport()->update();
}

void TfrmOrder90View::bt_AddClick()
{
    // The method is public, so it tests the mode itself and does not rely on the disabled button.
    if (ParamIsYes(u"ReadOnly"_s) || !m_sections->Active())
        return;
    m_sections->Append();
    m_sections->FieldByName(u"doc_id"_s).SetValue(DocID());
    // The number is used up even if the dialog is then cancelled: after an abandoned section 5 the
    // next one is 6.
    m_sections->FieldByName(u"section_id"_s).SetValue(m_nextSectionId++);
    // A new section starts without a questionnaire.
    m_sections->FieldByName(u"change"_s).SetValue(u"0"_s);
    editSection(true);
}

void TfrmOrder90View::bt_EditClick()
{
    if (!m_sections->Active() || m_sections->IsEmpty())
        return;
    editSection(false);
}

void TfrmOrder90View::grdSectionsDblClick()
{
    bt_EditClick();
}

void TfrmOrder90View::bt_DelClick()
{
    if (ParamIsYes(u"ReadOnly"_s) || !m_sections->Active() || m_sections->IsEmpty())
        return;
    const QString code = m_sections->FieldByName(u"section_co"_s).AsString();
    if (!AskYes(u"Удалить раздел «%1»?"_s.arg(code)))
        return;
    // Taken from the section before anything is deleted, as it is the only link to the
    // questionnaire row.
    const QVariant anketId = m_sections->FieldByName(u"anket_id"_s).Value();
    if (!anketId.isNull() && dsAnkets->Locate(u"anket_id"_s, anketId.toInt()))
        dsAnkets->Delete();
    // Must precede the deletion: afterwards the current row is another section, or none, and the
    // wrong typed code would be dropped.
    m_sections->ForgetTypedCode(m_sections->FieldByName(u"section_id"_s).AsInteger());
    m_sections->Delete();
    m_sectionsChanged = true;
}

// ---------------------------------------------------------------------------------------------
// The checks

bool TfrmOrder90View::CheckDetails(const TListError &)
{
    // False means that nothing was found, so version 1 and a closed table pass without any query.
    if (!order90Version(m_version).SectionRules || !m_sections->Active())
        return false;
    // The rules are applied to the rows of the table, so a row still being edited is posted first.
    if (m_sections->State() != TDataSetState::Browse)
        m_sections->Post();
    TQVTQuery rules;
    rules.SetConnectionName(m_sections->ConnectionName());
    rules.SetSQL(u"select field_name, required, length, caption, check_type from sec_checks "
                 "where order_desc_id = :order_desc_id"_s);
    // Without page parameters the descriptor id is 0.
    rules.SetParam(u"order_desc_id"_s,
                   Params() ? Params()->GetStr(u"OrderDescID"_s).toInt() : 0);
    rules.Open();
    TCheckCollection checks;
    // The key field tells the check which column identifies a section, so that a finding can be
    // tied to its row.
    checks.AddDataSetCheck(&rules, m_sections, ui->grdSections, PageIndex()).KeyField =
        u"section_id"_s;
    return checks.Check(this) != 0;
}

quint8 TfrmOrder90View::SyntaxCheck(int docId)
{
    const TOrder90Version &version = order90Version(m_version);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // A closed table counts as having no sections. The error is added before the base check runs,
    // so it comes ahead of the errors found there.
    if (version.AtLeastOneSection && (!m_sections->Active() || m_sections->IsEmpty()))
        checker.AddError(lvError, u"Должен быть указан хотя бы один раздел."_s,
                         ui->grdSections, PageIndex());
    TfrmOrderAnketBaseView::SyntaxCheck(docId);
    if (version.SectionRules)
        CheckDepoAccountEdit(ui->ceDepoAccount);
    // The level is read from the checker at the end, so it also reflects the errors added outside
    // the base check; the value the base returns is not needed.
    return checker.HighestLevel();
}

// ---------------------------------------------------------------------------------------------
// The later versions

TfrmOrder90View2::TfrmOrder90View2(QWidget *parent)
    : TfrmOrder90View2(parent, 2)
{}

// Passes the number on unchanged, which lets a further version reuse this class by naming its own
// row.
TfrmOrder90View2::TfrmOrder90View2(QWidget *parent, int version)
    : TfrmOrder90View(parent, version)
{}

TfrmOrder90View2::~TfrmOrder90View2() = default;

// The number 3 goes through both base constructors to order90Version, and this alone turns on the
// section count check.
TfrmOrder90View3::TfrmOrder90View3(QWidget *parent)
    : TfrmOrder90View2(parent, 3)
{}

TfrmOrder90View3::~TfrmOrder90View3() = default;

} // namespace tarn
