/*
 * Keeps the documents an order is based on as pending rows shown in a list, and edits one row at a
 * time in a dialog. OpenRows loads the rows and binds the list, which creates the dialog through
 * the factory set in SetDataSet. In the dialog the two kind codes fill each other from the
 * dictionary, and the depository code decides whether a name is typed. The page then calls
 * WritePending within its transaction and AcceptWritten after the commit, or CancelRows to drop
 * the changes.
 */
#include "order_doc_bases.h"

#include "ui_order_doc_base.h"

#include "list_frame_host.h"

#include <orders/order_body_table.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/edits/date_edit.h>
#include <ui/forms/directory_services.h>

#include <QEvent>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const char16_t kDocBaseNameCaption[] = u"Наименование вида договора / иного основания";

TfrmOrderDocBase::TfrmOrderDocBase(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmOrderDocBase>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Основание"_s);

    TCodeEditColumns &partad = ui->edPartadCode->Columns();
    partad.Clear();
    partad.Add({u"partad_code"_s, u"Код ПАРТАД"_s, -20});
    partad.Add({u"display_value"_s, u"Наименование"_s, -60});
    partad.Add({u"swift_code"_s, u"Код SWIFT"_s, -20});
    ui->edPartadCode->SetCaptionDialog(u"Тип документа"_s);
    ui->edPartadCode->SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    // This lookup takes only the dictionary rows with base_qvt_code 'N', while the depository
    // code's lookup, built in edQVTCodeEnter, has no such limit.
    ui->edPartadCode->SetSQLText(u"select * from v_partad_dicts where partad_dict_id = 'BASE' "
                                 "and base_qvt_code = 'N' order by display_order"_s);

    TCodeEditColumns &qvt = ui->edQVTCode->Columns();
    qvt.Clear();
    qvt.Add({u"qvt_code"_s, u"Код ЖВТ"_s, -15});
    qvt.Add({u"display_value"_s, u"Наименование"_s, -55});
    qvt.Add({u"swift_code"_s, u"Код SWIFT"_s, -15});
    qvt.Add({u"partad_code"_s, u"Код ПАРТАД"_s, -15});
    ui->edQVTCode->SetCaptionDialog(u"Тип документа"_s);
    // Despite its name, lbPartad shows the name found for the depository code.
    ui->edQVTCode->SetNameEdit(ui->lbPartad);

    DataSource().BindControl(ui->edPartadCode, u"partad_code"_s);
    DataSource().BindControl(ui->edQVTCode, u"qvt_code"_s);
    DataSource().Bind(ui->edDocName, u"doc_name"_s);
    DataSource().Bind(ui->edDocNum, u"ddoc_num"_s);
    DataSource().BindControl(ui->edDocDate, u"ddoc_date"_s);
    // The document name starts as required like the rest; SyncFromQVTCode lifts that for kinds
    // with a fixed name.
    SetComponentsRequired({ui->edPartadCode, ui->edQVTCode, ui->edDocName, ui->edDocNum,
                           ui->edDocDate},
                          true);

    ui->edQVTCode->installEventFilter(this);
    connect(ui->edPartadCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                // Only a pick from the dialog fills the depository code. Other changes, such as
                // SyncFromQVTCode writing partad_code, do not come back here, so the two codes do
                // not chase each other.
                if (circumstances == TChangeCircumstances::ccAfterDialog)
                    edPartadCodeCodeChange();
            });
    connect(ui->edQVTCode, &TCustomCodeEdit::codeChanged, this,
            &TfrmOrderDocBase::edQVTCodeCodeChange);
    FormCreate();
}

TfrmOrderDocBase::~TfrmOrderDocBase() = default;

TDBCodeEdit *TfrmOrderDocBase::edPartadCode() const { return ui->edPartadCode; }
TDBCodeEdit *TfrmOrderDocBase::edQVTCode() const { return ui->edQVTCode; }
QLineEdit *TfrmOrderDocBase::lbPartad() const { return ui->lbPartad; }
QLineEdit *TfrmOrderDocBase::edDocName() const { return ui->edDocName; }
QLineEdit *TfrmOrderDocBase::edDocNum() const { return ui->edDocNum; }
TqvtDBDateEdit *TfrmOrderDocBase::edDocDate() const { return ui->edDocDate; }

void TfrmOrderDocBase::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // A list checking its rows moves the cursor with its views resting: the controls, which the
    // checks read, show each row.
    if (CheckMode())
        DataSource().Refresh();
    // The lookup query is built from the text of edPartadCode, so it is renewed after the base
    // class has taken the new rows. The synchronisation is left out in check mode because it can
    // write to the row being checked.
    edQVTCodeEnter();
    if (!CheckMode())
        SyncFromQVTCode();
}

// Narrows the depository code's lookup whenever that edit gets the focus, since a typed PARTAD
// code does not renew it. The event still goes on to the base class.
bool TfrmOrderDocBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edQVTCode && event->type() == QEvent::FocusIn)
        edQVTCodeEnter();
    return TfrmDirectoryItemBase::eventFilter(watched, event);
}

bool TfrmOrderDocBase::dialogReadOnly() const
{
    return ui->edPartadCode->isReadOnly();
}

// Although const, this can switch the data set from Browse to Edit. Callers therefore test it
// last, after finding that a value really has to be written, so merely viewing a row does not
// start an edit. An empty set in Browse has no row to edit, while a set already in another state,
// such as Insert, is left in it.
bool TfrmOrderDocBase::canEditRow() const
{
    TDataSet *dataSet = DataSource().DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->ReadOnly())
        return false;
    if (dataSet->State() == TDataSetState::Browse) {
        if (dataSet->IsEmpty())
            return false;
        dataSet->Edit();
    }
    return true;
}

void TfrmOrderDocBase::edQVTCodeEnter()
{
    // The kinds of the PARTAD code typed, its value bound.
    const QString partadCode = ui->edPartadCode->text();
    QString sql = u"select * from v_partad_dicts where partad_dict_id = 'BASE' "_s;
    QVariantMap args;
    // An empty PARTAD code leaves the whole "BASE" dictionary on offer, so the user can start from
    // the depository code and have the PARTAD code filled from it.
    if (!partadCode.isEmpty()) {
        sql += u"and partad_code = :partad_code "_s;
        args.insert(u"partad_code"_s, partadCode);
    }
    sql += u"order by display_order"_s;
    ui->edQVTCode->SetSQLText(sql, args);
}

void TfrmOrderDocBase::edPartadCodeCodeChange()
{
    SyncFromPartadCode();
}

void TfrmOrderDocBase::edQVTCodeCodeChange()
{
    SyncFromQVTCode();
}

void TfrmOrderDocBase::SyncFromPartadCode()
{
    if (!ui->edPartadCode->Found() || dialogReadOnly())
        return;
    const QString qvtCode =
        ui->edPartadCode->GetLookupDataSet().FieldByName(u"qvt_code"_s).AsString();
    // Equal codes end here, before canEditRow could put the row into edit.
    if (qvtCode == ui->edQVTCode->text() || !canEditRow())
        return;
    DataSource().DataSet()->FieldByName(u"qvt_code"_s).SetAsString(qvtCode);
    // The depository code's lookup narrowed to the new PARTAD code shows its name.
    edQVTCodeEnter();
}

// An unknown code changes nothing: the PARTAD code, the typed name and its lock stay as they were.
// Values are written through the data set's fields, and the bound controls show them.
void TfrmOrderDocBase::SyncFromQVTCode()
{
    if (!ui->edQVTCode->Found() || CheckMode())
        return;
    const QString partadCode =
        ui->edQVTCode->GetLookupDataSet().FieldByName(u"partad_code"_s).AsString();
    // Taken once before the fields are written, so the lock, the requirement and the clearing
    // below follow the same answer.
    const bool fixed = IsNameFixed();
    if (partadCode != ui->edPartadCode->text() && !dialogReadOnly() && canEditRow())
        DataSource().DataSet()->FieldByName(u"partad_code"_s).SetAsString(partadCode);
    if (!dialogReadOnly()) {
        ui->edDocName->setReadOnly(fixed);
        SetComponentRequired(ui->edDocName, !fixed);
    }
    // A name typed for the former kind would otherwise stay in the row behind a locked edit after
    // switching to a kind with a fixed name.
    if (fixed && !ui->edDocName->text().isEmpty() && !dialogReadOnly() && canEditRow())
        DataSource().DataSet()->FieldByName(u"doc_name"_s).Clear();
}

// Prefers the lookup row of the found code, where fixed_name "Y" means fixed. When the code is not
// found or the lookup is closed, the shared code utility is asked whether the kind requires a
// name, and its answer is reversed.
bool TfrmOrderDocBase::IsNameFixed() const
{
    const QString code = ui->edQVTCode->text();
    if (ui->edQVTCode->Found()) {
        const TSqlDataSet &lookup = ui->edQVTCode->GetLookupDataSet();
        if (lookup.Active())
            return lookup.FieldByName(u"fixed_name"_s).AsString() == u"Y"_s;
    }
    return !CodeEditUtil().IsNameRequired(u"BASE"_s, code);
}

bool TfrmOrderDocBase::CheckCodePair()
{
    const QString partadCode = ui->edPartadCode->text();
    const QString qvtCode = ui->edQVTCode->text();
    // An empty code is reported by the required checks in CheckData, so it is not reported a
    // second time as a wrong pair.
    if (partadCode.isEmpty() || qvtCode.isEmpty())
        return true;
    TQuerySlot slot;
    const TQVTQuery &pair =
        slot.Open(u"select * from v_partad_dicts where partad_code = :partad_code and "
                  "qvt_code = :qvt_code"_s,
                  {{u"partad_code"_s, partadCode}, {u"qvt_code"_s, qvtCode}});
    if (!pair.IsEmpty())
        return true;
    SyntaxChecker().AddError(2,
                             u"Некорректно заполнены поля \"Код вида договора/иного основания\", "
                             "\"Наименование вида договора/иного основания\""_s,
                             ui->edPartadCode, -1);
    return false;
}

bool TfrmOrderDocBase::CheckData()
{
    bool result = true;
    // The check stands left of && so that it runs even after a failure: with the date missing,
    // result is false but the number is still checked. The later checks, the base class's
    // included, keep the same order, so one pass gathers the errors of the whole row.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->edPartadCode, ui->edQVTCode,
                                                            ui->edDocDate, ui->edDocNum})
        result = CheckRequiredControl(control, QString()) && result;
    result = CheckCodePair() && result;
    if (!IsNameFixed())
        result = CheckRequiredControl(ui->edDocName, QString::fromUtf16(kDocBaseNameCaption)) &&
                 result;
    return TfrmDirectoryItemBase::CheckData() && result;
}

// ---------------------------------------------------------------------------------------------

TfrmOrderDocBases::TfrmOrderDocBases(QWidget *parent)
    : QFrame(parent)
    , m_rows(new TOrderBodyTable(this))
{
    setObjectName(u"frmOrderDocBases"_s);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // This can be null when the directories have installed no list frame, which is why the methods
    // below test m_list before using it.
    m_list = CreateListFrameIn(*this);
    m_rows->setObjectName(u"qrDocBases"_s);
    m_rows->SetTableName(u"order_doc_bases"_s);
    // The names are read once: a directory changed meanwhile shows when the frame is made again.
    TQuerySlot slot;
    TQVTQuery &names =
        slot.Open(u"select * from v_partad_dicts where partad_dict_id = 'BASE'"_s);
    for (names.First(); !names.Eof(); names.Next()) {
        const QString name = names.FieldByName(u"display_value"_s).AsString();
        // The "~" carries the kind's fixed_name "N" inside the stored text: "Договор" is kept as
        // "~Договор", and clmnDocBaseNameGetText cuts the mark off again.
        m_names.insert(names.FieldByName(u"qvt_code"_s).AsString(),
                       names.FieldByName(u"fixed_name"_s).AsString() == u"N"_s ? u'~' + name
                                                                               : name);
    }
}

TfrmOrderDocBases::~TfrmOrderDocBases() = default;

void TfrmOrderDocBases::SetDataSet(TDataSet *dataSet)
{
    if (!m_list)
        return;
    m_list->SetCaption(
        u"Основанием для внесения записи по лицевому счету (счету депо) является:"_s);
    m_list->SetItemEditor([](QWidget *parent) -> std::unique_ptr<TfrmDirectoryItemBase> {
        return std::make_unique<TfrmOrderDocBase>(parent);
    });
    m_list->SetKeyFieldName(u"order_doc_base_id"_s, u"order_doc_base_id"_s);
    // clmnDocBaseName is a computed column, its text coming from the callback. The callback
    // captures this frame, which owns the list.
    m_list->SetColumns(
        {{u"partad_code"_s, u"Код вида договора / иного основания"_s, {}},
         {u"clmnDocBaseName"_s, QString::fromUtf16(kDocBaseNameCaption),
          [this](const TDataSet &rows, int row) { return clmnDocBaseNameGetText(rows, row); }},
         {u"ddoc_num"_s, u"Номер"_s, {}},
         {u"ddoc_date"_s, u"Дата"_s, {}},
         {u"doc_name"_s, QString(), {}, false},
         {u"qvt_code"_s, QString(), {}, false}});
    m_list->SetDataSet(dataSet);
}

// Reads the given row by its number, leaving the cursor where it is. With "~Иное" stored for the
// code, a typed "Акт" shows "Акт" and an empty name shows "Иное"; with "Договор" stored, the typed
// name is ignored. A code missing from the dictionary shows just what was typed.
QString TfrmOrderDocBases::clmnDocBaseNameGetText(const TDataSet &dataSet, int row) const
{
    const QString qvtCode =
        dataSet.RowValue(row, dataSet.FieldByName(u"qvt_code"_s).Index()).toString();
    const QString typed =
        dataSet.RowValue(row, dataSet.FieldByName(u"doc_name"_s).Index()).toString();
    const auto found = m_names.constFind(qvtCode);
    if (found == m_names.constEnd())
        return typed;
    if (found->startsWith(u'~'))
        return typed.isEmpty() ? found->mid(1) : typed;
    return *found;
}

void TfrmOrderDocBases::OpenRows(int docId, const QString &connectionName, bool readOnly)
{
    // Rows of an earlier call are closed first, because the connection and the key condition are
    // set before the table opens. An error from Open leaves before the list is bound anew.
    if (m_rows->Active())
        m_rows->Close();
    m_rows->SetConnectionName(connectionName);
    m_rows->SetKeyCondition(u"doc_id"_s, docId);
    m_rows->Open();
    m_rows->SetReadOnly(readOnly);
    SetDataSet(m_rows);
    if (m_list) {
        m_list->SetNewRowValues({{u"doc_id"_s, docId}});
        m_list->SetReadOnly(readOnly);
        // Cleared last, so that binding and setting up the list do not count as the user's
        // changes.
        m_list->ClearModified();
    }
}

void TfrmOrderDocBases::CloseRows()
{
    // The list lets go of the rows before they are closed.
    if (m_list)
        m_list->SetDataSet(nullptr);
    if (m_rows->Active())
        m_rows->Close();
}

void TfrmOrderDocBases::WritePending()
{
    // A closed or read-only table is skipped, so the page need not test for either before calling.
    if (m_rows->Active() && !m_rows->ReadOnly())
        m_rows->WritePending();
}

void TfrmOrderDocBases::AcceptWritten()
{
    m_rows->AcceptWritten();
    // The list's mark is cleared here and not in WritePending, so a save that fails before its
    // commit still leaves the page modified.
    if (m_list)
        m_list->ClearModified();
}

void TfrmOrderDocBases::CancelRows()
{
    if (!m_rows->Active())
        return;
    // A row still being edited or inserted is abandoned first; CancelUpdates then drops the
    // changes already posted but not yet written.
    if (m_rows->State() != TDataSetState::Browse)
        m_rows->Cancel();
    m_rows->CancelUpdates();
    if (m_list)
        m_list->ClearModified();
}

bool TfrmOrderDocBases::IsModified() const
{
    // Either source is enough: the list's own mark or changes pending in the table. Without a list
    // the table alone decides.
    return (m_list && m_list->Modified()) || m_rows->HasPendingChanges();
}

bool TfrmOrderDocBases::CheckData()
{
    return !m_list || m_list->CheckData();
}

} // namespace tarn
