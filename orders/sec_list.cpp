/*
 * Shows and edits the list of securities of one order in a grid over TSecListTable. Open binds the
 * table to a document and a mode, and the mode decides which columns are seen, whether lines are
 * renumbered on saving and which checks apply. The add, edit and delete buttons change the table,
 * whose handlers set the modified flag and emit changed(). Save writes the pending lines,
 * SaveCommitted accepts what was written, and Cancel drops the changes.
 */
#include "sec_list.h"

#include "ui_sec_list.h"

#include "edit_sec_line.h"
#include "grid_columns.h"
#include "sec_list_table.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>
#include <QSet>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A column of the list: its field, caption, width and the modes that show it.
struct TSecListColumn
{
    const char16_t *Field;
    const char16_t *Caption;
    int Width;
    // Asked with the current mode each time the list is opened.
    bool (*Shown)(int mode);
};

} // namespace

// Together these tests give mode 0 the code, name and quantity; modes 1 and 2 add the account;
// mode 3 has the code, name and the three pledge columns; mode 4 shows the section alone and mode
// 5 the certificate alone.
static bool secListCodeShown(int mode)
{
    return mode <= 3;
}
static bool secListQuantityShown(int mode)
{
    return mode <= 2;
}
static bool secListAccountShown(int mode)
{
    return mode == 1 || mode == 2;
}
static bool secListPledgeShown(int mode)
{
    return mode == 3;
}
static bool secListSectionShown(int mode)
{
    return mode == 4;
}
static bool secListCertificateShown(int mode)
{
    return mode == 5;
}

// The order of the rows is also the order of the grid's columns, as Open passes them on to
// PlaceGridColumns.
static constexpr TSecListColumn kSecListColumns[] = {
    {u"sec_code", u"Код ценной бумаги", 135, secListCodeShown},
    {u"short_name", u"Краткое наименование", 200, secListCodeShown},
    {u"quantity", u"Количество (шт.)", 110, secListQuantityShown},
    {u"depo_acc_c", u"Счет депо", 110, secListAccountShown},
    {u"discount_i", u"Дисконт, %", 90, secListPledgeShown},
    {u"discount_o", u"Дисконт при отступном/реализации, %", 180, secListPledgeShown},
    {u"max_cost", u"Максимальная стоимость обеспечения", 250, secListPledgeShown},
    {u"section_code", u"Раздел", 150, secListSectionShown},
    {u"certificate", u"Сертификат", 200, secListCertificateShown},
};

static const QString &secListNotFound()
{
    static const QString text = u"Код бумаги не найден в справочнике"_s;
    return text;
}

TfrmSecList::TfrmSecList(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmSecList>())
{
    ui->setupUi(this);
    MarkAsFrame(this);
    tblSecList = new TSecListTable(this);
    tblSecList->setObjectName(u"tblSecList"_s);
    // Edits and deletions both report through these handlers, so code that changes the table need
    // not call setModified itself.
    tblSecList->AfterPost = [this](TDataSet &) { setModified(); };
    tblSecList->AfterDelete = [this](TDataSet &) { setModified(); };
    // The names are cached for one opening only, so a change in the securities directory is seen
    // after the list is reopened.
    tblSecList->BeforeClose = [this](TDataSet &) { m_shortNames.clear(); };
    ui->FiltereddxDBGrid1->AllowFilter = false;
    ui->FiltereddxDBGrid1->ShowFilterMenu = false;
    ui->FiltereddxDBGrid1->SetDataSet(tblSecList);
    connect(ui->bt_Add, &QToolButton::clicked, this, &TfrmSecList::bt_AddClick);
    connect(ui->bt_Del, &QToolButton::clicked, this, &TfrmSecList::bt_DelClick);
    connect(ui->bt_Edit, &QToolButton::clicked, this, &TfrmSecList::bt_EditClick);
    connect(ui->FiltereddxDBGrid1, &QAbstractItemView::doubleClicked, this,
            &TfrmSecList::bt_EditClick);
}

TfrmSecList::~TfrmSecList() = default;

TFiltereddxDBGrid *TfrmSecList::Grid() const
{
    return ui->FiltereddxDBGrid1;
}

void TfrmSecList::setModified()
{
    m_modified = true;
    Q_EMIT changed();
}

void TfrmSecList::Open(int docId, int mode, int quantitySign, const QString &secDir)
{
    m_docId = docId;
    m_mode = mode;
    m_quantitySign = quantitySign;
    m_secDir = secDir;
    tblSecList->SetLines(docId, secDir);
    // A connection already set on the table is kept; otherwise the data module's is taken, if
    // there is a data module.
    if (tblSecList->ConnectionName().isEmpty() && DU())
        tblSecList->SetConnectionName(DU()->Connection());
    {
        // The grid takes its columns from the fields once they are set up.
        tblSecList->DisableControls();
        // Controls are enabled again at the end of this block, even when Open throws. That must
        // happen before PlaceGridColumns below, which needs the grid's columns to exist.
        const auto enable = qScopeGuard([this] { tblSecList->EnableControls(); });
        tblSecList->Open();
        showModeColumns();
    }
    QList<TPageGridColumn> order;
    for (const TSecListColumn &column : kSecListColumns)
        order.append({QString::fromUtf16(column.Field), column.Width});
    PlaceGridColumns(*ui->FiltereddxDBGrid1, order);
    m_modified = false;
}

void TfrmSecList::showModeColumns()
{
    // Hides everything first, because the table also has fields without a row in kSecListColumns,
    // such as doc_id and sec_id, which must not appear.
    for (int i = 0; i < tblSecList->FieldCount(); ++i)
        tblSecList->Field(i)->Visible = false;
    for (const TSecListColumn &column : kSecListColumns) {
        TField &field = tblSecList->FieldByName(QString::fromUtf16(column.Field));
        field.DisplayLabel = QString::fromUtf16(column.Caption);
        field.Visible = column.Shown(m_mode);
    }
    // The name is looked up from the line's sec_code whenever the text is asked for, so it follows
    // a changed code. It is kept out of updates because it is not entered here.
    TField &shortName = tblSecList->FieldByName(u"short_name"_s);
    shortName.ReadOnly = true;
    shortName.ProviderFlags.InUpdate = false;
    shortName.OnGetText = [this](const TField &field, bool) {
        return SecurityShortName(field.DataSet().FieldByName(u"sec_code"_s).AsString());
    };
}

// Answers from the cache when it can and otherwise queries the directory once per code. An empty
// code gives an empty name without a query.
QString TfrmSecList::SecurityShortName(const QString &code)
{
    if (code.isEmpty())
        return {};
    const auto cached = m_shortNames.constFind(code);
    if (cached != m_shortNames.cend())
        return *cached;
    TQuerySlot names;
    TQVTQuery &query = names.Open(u"select short_name from securities where isactive <> 'N' "
                                  "and security_c = :code"_s,
                                  {{u"code"_s, code}});
    // An inactive security gives no row and so reads as not found. That text is cached like a
    // name, which spares repeated queries for an unknown code.
    const QString name = query.IsEmpty() ? secListNotFound() : query.GetStr(u"short_name"_s);
    query.Close();
    m_shortNames.insert(code, name);
    return name;
}

void TfrmSecList::Close()
{
    if (tblSecList->Active())
        tblSecList->Close();
}

int TfrmSecList::Count() const
{
    return tblSecList->Active() ? tblSecList->RecordCount() : 0;
}

void TfrmSecList::DeleteAll()
{
    if (!tblSecList->Active())
        return;
    // A line still being entered or edited is given up first, so that the loop below deals only
    // with posted lines.
    if (tblSecList->State() == TDataSetState::Insert || tblSecList->State() == TDataSetState::Edit)
        tblSecList->Cancel();
    tblSecList->First();
    // Each deletion removes the current line, so the loop ends when none is left; there is no step
    // to the next record.
    while (!tblSecList->IsEmpty())
        tblSecList->Delete();
}

// The flag covers changes reported by the handlers, and the table is asked as well for changes it
// has not yet written.
bool TfrmSecList::IsModified() const
{
    return m_modified || tblSecList->HasPendingChanges();
}

void TfrmSecList::Save()
{
    if (!tblSecList->Active())
        return;
    if (m_mode == 4) {
        tblSecList->DisableControls();
        // Renumbers sec_id from 1 in list order, editing only lines whose number differs: 1, 3 and
        // null become 1, 2 and 3. The counter is raised in the first operand of the test, so it
        // advances for lines that are skipped too.
        int number = 0;
        for (tblSecList->First(); !tblSecList->Eof(); tblSecList->Next()) {
            TField &secId = tblSecList->FieldByName(u"sec_id"_s);
            if (secId.Value().toInt() == ++number && !secId.IsNull())
                continue;
            tblSecList->Edit();
            secId.SetValue(number);
            tblSecList->Post();
        }
        tblSecList->EnableControls();
    }
    tblSecList->WritePending();
    // Cleared last, because the posts of the renumbering above set the flag again.
    m_modified = false;
}

void TfrmSecList::SaveCommitted()
{
    tblSecList->AcceptWritten();
    m_modified = false;
}

void TfrmSecList::Cancel()
{
    if (tblSecList->Active())
        tblSecList->CancelUpdates();
    m_modified = false;
}

// Whoever sets MaxLines must set the warning text too: without it, reaching the limit raises an
// exception instead of showing a message.
const QString &TfrmSecList::maxLinesWarning() const
{
    if (MaxLinesWarning.isEmpty())
        throw Exception(u"Необходимо указать строку предупреждения"_s);
    return MaxLinesWarning;
}

void TfrmSecList::bt_AddClick()
{
    if (m_readOnly || !tblSecList->Active())
        return;
    // A negative MaxLines means no limit. The test is made before the new line exists, hence >=:
    // with a limit of 1, one line already blocks adding, whereas SyntaxCheck accepts one line and
    // reports two.
    if (MaxLines >= 0 && Count() >= MaxLines) {
        ShowWarning(maxLinesWarning());
        return;
    }
    tblSecList->Append();
    // Ties the new line to the document before the dialog opens, since the table does not get
    // these values from the user.
    tblSecList->FieldByName(u"doc_id"_s).SetValue(m_docId);
    if (!m_secDir.isEmpty())
        tblSecList->FieldByName(u"sec_dir"_s).SetValue(m_secDir);
    editLine();
}

void TfrmSecList::bt_EditClick()
{
    if (m_readOnly || Count() == 0)
        return;
    editLine();
}

void TfrmSecList::bt_DelClick()
{
    if (m_readOnly || Count() == 0)
        return;
    if (AskYes(u"Вы уверены, что хотите удалить строку ?"_s))
        tblSecList->Delete();
}

// Serves both adding and editing. A line just appended is already in the insert state and must not
// be put into edit again; rejecting the dialog then discards the new line altogether, while for an
// existing line it only undoes the changes.
void TfrmSecList::editLine()
{
    TfrmEditSecLine dialog(window());
    dialog.Setup(*tblSecList, m_mode, m_quantitySign);
    const TDataSetState state = tblSecList->State();
    if (state != TDataSetState::Insert && state != TDataSetState::Edit)
        tblSecList->Edit();
    if (dialog.exec() == QDialog::Rejected)
        tblSecList->Cancel();
    else
        tblSecList->Post();
}

// Checks the list in steps: its size, then the rules stored for the order's type and variant, then
// repeated codes. An empty or overlong list ends the check at once, before the rules are read.
quint8 TfrmSecList::SyntaxCheck(int pageIndex, const QString &variant)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    QWidget *grid = ui->FiltereddxDBGrid1;
    // Posts an unfinished line so that the count and the checks below include it.
    if (tblSecList->State() == TDataSetState::Insert || tblSecList->State() == TDataSetState::Edit)
        tblSecList->Post();
    // Mode 4 may have no lines at all; the other modes need at least one.
    if (m_mode != 4 && Count() == 0) {
        checker.AddError(lvError, u"Список бумаг не должен быть пустым"_s, grid, pageIndex);
        return checker.HighestLevel();
    }
    if (MaxLines >= 0 && Count() > MaxLines) {
        checker.AddError(lvError, maxLinesWarning(), grid, pageIndex);
        return checker.HighestLevel();
    }

    // The rules are found through the order's order_desc_id, so the order must already have its
    // row in orders under m_docId; without one no rule applies.
    TQVTQuery rules;
    rules.SetConnectionName(tblSecList->ConnectionName());
    rules.SetSQL(u"select oc.field_name, oc.required, oc.length, oc.caption, oc.check_type "
                 "from orders o, sec_checks oc where o.doc_id = :doc_id "
                 "and o.order_desc_id = oc.order_desc_id and oc.variant = :variant"_s);
    rules.SetParam(u"doc_id"_s, m_docId);
    rules.SetParam(u"variant"_s, variant);
    rules.Open();
    TCheckCollection checks;
    checks.AddDataSetCheck(&rules, tblSecList, grid, pageIndex).KeyField = u"sec_code"_s;
    checks.Check(this);

    // Mode 4 shows sections instead of codes, so a repeated code has no meaning there.
    if (m_mode != 4) {
        const int codeField = tblSecList->FieldByName(u"sec_code"_s).Index();
        QSet<QString> seen;
        for (int row = 0; row < tblSecList->RecordCount(); ++row) {
            const QString code = tblSecList->RowText(row, codeField, false);
            // The first occurrence is only remembered and each later one is reported, so a code
            // listed three times gives two errors.
            if (!seen.contains(code)) {
                seen.insert(code);
                continue;
            }
            checker.AddErrorEx(lvError, u"Повторно указан код бумаги "_s + code, grid, pageIndex,
                               u"sec_code"_s, code);
        }
    }
    return checker.HighestLevel();
}

} // namespace tarn
