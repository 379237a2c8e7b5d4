/*
 * Edits one client row in a dialog: a code looked up among the clients, an agreement number and an
 * account, each bound to its field. The client's full name is not bound; it is remembered whenever
 * the code box finds a client, and the caller reads it after Execute to store it itself.
 */
#include "pg_client_info_edit.h"

#include "ui_pg_client_info_edit.h"

#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>

#include <QLineEdit>
#include <QPlainTextEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TClientInfoF::TClientInfoF(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TClientInfoF>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Информация о клиенте"_s);
    TDBCodeEdit &code = *ui->ceClientCode;
    code.Columns().Clear();
    code.Columns().Add({u"person_code"_s, u"Код"_s, -25});
    code.Columns().Add({u"short_name"_s, u"Наименование"_s, -75});
    code.SetCaptionDialog(u"Клиент"_s);
    code.SetNameMemo(ui->Memo1);
    // The query also reads name, which is not a column of the lookup: ceClientCodeCodeChange takes
    // the full name from it, and short_name only helps in choosing.
    code.SetSQLText(u"select person_code, short_name, name from q_clients"_s);
    DataSource().BindControl(ui->ceClientCode, u"client_code"_s);
    DataSource().Bind(ui->edAgrNum, u"agreement_num"_s);
    DataSource().Bind(ui->edAccount, u"account"_s);
    connect(ui->ceClientCode, &TCustomCodeEdit::codeChanged, this,
            &TClientInfoF::ceClientCodeCodeChange);
    FormCreate();
}

TClientInfoF::~TClientInfoF() = default;

TDBCodeEdit *TClientInfoF::ceClientCode() const
{
    return ui->ceClientCode;
}
QPlainTextEdit *TClientInfoF::Memo1() const
{
    return ui->Memo1;
}
QLineEdit *TClientInfoF::edAgrNum() const
{
    return ui->edAgrNum;
}
QLineEdit *TClientInfoF::edAccount() const
{
    return ui->edAccount;
}

bool TClientInfoF::ClientFound() const
{
    return ui->ceClientCode->Found();
}

void TClientInfoF::ceClientCodeCodeChange()
{
    // A code that is not found leaves the last name in place, so FoundClientName is valid only
    // while ClientFound is true.
    if (!ui->ceClientCode->Found())
        return;
    const TField *name = ui->ceClientCode->GetLookupDataSet().FindField(u"name"_s);
    m_foundClientName = name ? name->AsString() : QString();
}

} // namespace tarn
