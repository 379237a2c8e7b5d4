/*
 * Edits one contract row through boxes bound to its fields, with the kind of contract looked up in
 * a dictionary view. The lookup's SQL follows the dictionary family and is rebuilt by SetupLookup
 * from the constructor, SetDataSet and SetDictName, so the last family given wins. The chosen kind
 * decides which of two name boxes is seen: the looked-up name, or an editable one for the code
 * "OTHR". CheckData tests the required boxes before the row is accepted.
 */
#include "pg_based_info_edit.h"

#include "ui_pg_based_info_edit.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <xml/doc_versions.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBasedInfoEdit::TfrmBasedInfoEdit(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmBasedInfoEdit>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Основание"_s);
    TDBCodeEdit &type = *ui->ceBaseType;
    type.SetCaptionDialog(u"Вид договора"_s);
    type.SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    TCodeEditColumns &columns = type.Columns();
    columns.Clear();
    columns.Add({u"partad_code"_s, u"Код"_s, -20});
    columns.Add({u"display_value"_s, u"Вид договора"_s, -80});
    // The lookup writes the dictionary's name into lbBasedTypeStr, while edBasedTypeStr edits the
    // row's narrative; ceBaseTypeCodeChange shows one of them at a time.
    type.SetNameEdit(ui->lbBasedTypeStr);
    ui->edBasedTypeStr->hide();
    DataSource().BindControl(ui->ceBaseType, u"contract_code"_s);
    DataSource().Bind(ui->edBasedTypeStr, u"narrative"_s);
    DataSource().Bind(ui->edDocNum, u"doc_num"_s);
    DataSource().BindControl(ui->edDocDate, u"doc_date"_s);
    SetupLookup();
    connect(ui->ceBaseType, &TCustomCodeEdit::codeChanged, this,
            &TfrmBasedInfoEdit::ceBaseTypeCodeChange);
    FormCreate();
}

TfrmBasedInfoEdit::~TfrmBasedInfoEdit() = default;

TDBCodeEdit *TfrmBasedInfoEdit::ceBaseType() const
{
    return ui->ceBaseType;
}
QLineEdit *TfrmBasedInfoEdit::lbBasedTypeStr() const
{
    return ui->lbBasedTypeStr;
}
QLineEdit *TfrmBasedInfoEdit::edBasedTypeStr() const
{
    return ui->edBasedTypeStr;
}
QLineEdit *TfrmBasedInfoEdit::edDocNum() const
{
    return ui->edDocNum;
}
TqvtDBDateEdit *TfrmBasedInfoEdit::edDocDate() const
{
    return ui->edDocDate;
}

void TfrmBasedInfoEdit::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    SetupLookup();
    // Called directly so that the visible name box fits the new row even when its code equals the
    // one shown before and no change is signalled.
    ceBaseTypeCodeChange();
}

void TfrmBasedInfoEdit::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    // Painted as required; CheckData reports them.
    for (const QString &field : {u"contract_code"_s, u"doc_num"_s, u"doc_date"_s})
        GetChecks().AddCheck(field, QString(), TCheckKind::ckRequired);
}

void TfrmBasedInfoEdit::SetDictName(const QString &name)
{
    m_dictName = name;
    SetupLookup();
}

void TfrmBasedInfoEdit::SetupLookup()
{
    // The view comes from a fixed pair of names (GetPartadDictView), never from input.
    const QString sql = u"SELECT partad_code, display_value FROM "_s +
                        GetPartadDictView(m_dictName) +
                        u" where partad_dict_id = 'BASE' and base_qvt_code = 'N' "
                        "order by display_order "_s;
    // The SQL is set only when the family really changes the text, as this runs several times
    // while one editor is set up.
    if (ui->ceBaseType->GetSQLText() != sql)
        ui->ceBaseType->SetSQLText(sql);
}

void TfrmBasedInfoEdit::ceBaseTypeCodeChange()
{
    // Example: going from "OTHR" to another code hides the narrative box and clears the narrative
    // below. Left in place, the old text would still win over the dictionary's name in the basis
    // list.
    const bool own = ui->ceBaseType->text() == u"OTHR"_s;
    ui->edBasedTypeStr->setVisible(own);
    ui->lbBasedTypeStr->setVisible(!own);
    TDataSet *row = DataSource().DataSet();
    if (own || CheckMode() || !row || !row->Active() || row->IsEmpty())
        return;
    // An empty narrative ends here, so showing an ordinary row does not put it into edit state.
    TField *narrative = row->FindField(u"narrative"_s);
    if (!narrative || narrative->AsString().isEmpty())
        return;
    const bool editing =
        row->State() == TDataSetState::Edit || row->State() == TDataSetState::Insert;
    // A row already in edit or insert state is used as it is; otherwise the narrative is cleared
    // only if EnsureEditState succeeds.
    if (editing || EnsureEditState(*row))
        narrative->Clear();
}

bool TfrmBasedInfoEdit::CheckData()
{
    bool result = CheckRequiredControl(ui->ceBaseType, u"Вид договора"_s);
    // The check stands left of && result: the other way round, the first empty box would keep the
    // later ones from being reported.
    result = CheckRequiredControl(ui->edDocNum, u"Номер договора"_s) && result;
    result = CheckRequiredControl(ui->edDocDate, u"Дата договора"_s) && result;
    return result;
}

} // namespace tarn
