/*
 * Asks the depository's web service for a depositor's securities balances and shows the answer in
 * a filterable grid that can be exported to Excel. The lookups form a chain: a change of
 * depository resets the depositor query, which resets the account query, which resets the section
 * query. A search checks the mandatory codes, calls the receiver's web service, parses the reply
 * into m_result and binds that dataset to the grid. The grid works on a raw pointer to m_result,
 * so it has to be detached before the dataset is replaced or destroyed.
 */
#include "remains_security_form.h"

#include "ui_remains_security_form.h"

#include <documents/lookups/system_params.h>
#include <exchange/incoming/ws_receiver.h>
#include <exchange/webservice/rests_parser.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/ws_errors.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/forms/window_geometry.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/grid/grid_excel_export.h>
#include <ui/grid/list_columns.h>

#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both as the depository selected at the start and as the value that decides which
// depositor list is offered.
constexpr char16_t kDepository[] = u"QVT000000000";
// One settings section for both the window geometry and the grid layout; saving and restoring must
// use the same name.
constexpr char16_t kLayoutSection[] = u"TfRemainsSecurity";

// The field names must match those of the dataset ParseRests builds. The widths add up to 990,
// which fits the 1060 the constructor gives the window; a wider set of columns needs a larger size
// there.
constexpr TGridListColumn kRestsColumns[] = {
    {u"section_code", u"Код раздела счета депо", 160},
    {u"section_type", u"Тип раздела", 90},
    {u"section_status", u"Режим раздела", 110},
    {u"section_state", u"Статус раздела", 110},
    {u"security_code", u"Код ценной бумаги", 130},
    {u"security_name", u"Краткое наименование цб", 190},
    {u"security_reg_num", u"Гос. рег. номер", 110},
    {u"value", u"Остаток", 90},
};

} // namespace

// The receiver is kept by reference and must outlive the form.
TfRemainsSecurity::TfRemainsSecurity(TWSReceiver &receiver, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfRemainsSecurity>())
    , m_receiver(receiver)
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Остатки ценных бумаг"_s);
    // Every column of the rests shows without scrolling.
    resize(1060, 540);
    // Both lookups rely on the base dialog having already created buttons under these names, since
    // the results are used unchecked.
    findChild<QPushButton *>(u"btOk"_s)->hide();
    findChild<QPushButton *>(u"btCancel"_s)->setText(u"Выход"_s);
    m_btGotoExcel = new QPushButton(u"Выгрузить в Excel"_s, this);
    m_btGotoExcel->setObjectName(u"btGotoExcel"_s);
    // Push buttons in a QDialog are auto-default, so without this Enter could start the export.
    m_btGotoExcel->setAutoDefault(false);
    m_btGotoExcel->setEnabled(false);
    AddBottomWidget(m_btGotoExcel, TBottomSide::Left);

    SetupCodeNameLookup(*ui->edREESTR_COD, u"person_code"_s, u"short_name"_s, u"Депозитарий"_s,
                        ui->edREESTR_CODName);
    SetupCodeNameLookup(*ui->edDeponentC, u"person_code"_s, u"short_name"_s, QString(),
                        ui->edDeponentCName);
    SetupCodeNameLookup(*ui->edDepoAccC, u"account_code"_s, u"account_name"_s, QString(),
                        ui->edDepoAccCName);
    SetupCodeNameLookup(*ui->EDSECTION, u"section_code"_s, u"section_name"_s, QString(),
                        ui->EDSECTIONName);
    SetupCodeNameLookup(*ui->edSECURITY_C, u"security_c"_s, u"short_name"_s,
                        u"Ценные бумаги"_s, ui->edSECURITY_CName);
    ui->edSECURITY_C->SetSQLText(
        u"select SECURITY_C, SHORT_NAME\nfrom securities\nwhere isactive = 'Y'"_s);
    // The same three fields btFindClick refuses to search without; section and security stay
    // optional filters.
    SetComponentsRequired({ui->edREESTR_COD, ui->edDeponentC, ui->edDepoAccC}, true);

    ui->FltPanel->SetGrid(ui->grdSecurity);
    connect(ui->btFind, &QPushButton::clicked, this, &TfRemainsSecurity::btFindClick);
    connect(ui->btClear, &QPushButton::clicked, this, &TfRemainsSecurity::btClearClick);
    connect(m_btGotoExcel, &QPushButton::clicked, this, &TfRemainsSecurity::btGotoExcelClick);
    connect(ui->edREESTR_COD, &TCustomCodeEdit::codeChanged, this,
            &TfRemainsSecurity::depositoryChanged);
    connect(ui->edDeponentC, &TCustomCodeEdit::codeChanged, this,
            &TfRemainsSecurity::depositorChanged);
    connect(ui->edDepoAccC, &TCustomCodeEdit::codeChanged, this,
            &TfRemainsSecurity::accountChanged);
    // Comes last because it picks the starting depository and runs the whole chain, which needs
    // the lookups set up above.
    FormCreate();
}

TfRemainsSecurity::~TfRemainsSecurity()
{
    // Detaches the grid while m_result still exists, so that it never holds a pointer to a
    // destroyed dataset.
    ui->grdSecurity->SetDataSet(nullptr);
}

void TfRemainsSecurity::FormCreate()
{
    TfrmBaseDialog::FormCreate();
    ui->edREESTR_COD->SetSQLText(
        u"select person_code, short_name from q_deponents where person_code in (:qvt, :own)"_s,
        {{u"qvt"_s, QString::fromUtf16(kDepository)}, {u"own"_s, GetOwnCode()}});
    ui->edREESTR_COD->SetCode(QString::fromUtf16(kDepository));
    // Called explicitly, so the dependent lookups get their queries whether or not SetCode
    // signalled a change.
    depositoryChanged();
    RestoreWindowGeometry(*this, QString::fromUtf16(kLayoutSection));
}

// QDialog's accept and reject both end here, so the layout is saved however the dialog is closed.
// The grid's part is skipped when no result is attached, as after a failed search.
void TfRemainsSecurity::done(int result)
{
    if (ui->grdSecurity->DataSet()) {
        ui->grdSecurity->IniSectionName = QString::fromUtf16(kLayoutSection);
        ui->grdSecurity->SaveToIniFile(GetGridFileName());
    }
    SaveWindowGeometry(*this, QString::fromUtf16(kLayoutSection));
    TfrmBaseDialog::done(result);
}

// The depositors offered follow the depository: its branches and entrustors, or the own
// participant's clients and investors.
void TfRemainsSecurity::depositoryChanged()
{
    const QString depository = ui->edREESTR_COD->text().trimmed();
    if (depository == QString::fromUtf16(kDepository)) {
        ui->edDeponentC->SetSQLText(
            u"select person_code, short_name from q_persons where IS_ENTRUSTOR = 'Y'"_s);
        ui->edDeponentC->SetCaptionDialog(u"Филиалы и доверители"_s);
    } else if (!depository.isEmpty() && depository == GetOwnCode()) {
        ui->edDeponentC->SetSQLText(u"select person_code, short_name from q_clients"_s);
        ui->edDeponentC->SetCaptionDialog(u"Клиенты и инвесторы"_s);
    }
    // Also runs for an empty or unknown code: the depositor list then keeps its previous query,
    // but accounts and sections are still refreshed.
    depositorChanged();
}

void TfRemainsSecurity::depositorChanged()
{
    const QString depositor = ui->edDeponentC->text().trimmed();
    ui->edDepoAccC->SetSQLText(u"select * from accounts where person_code = :person"_s,
                               {{u"person"_s, depositor}});
    ui->edDepoAccC->SetCaptionDialog(u"Счета депонента %1"_s.arg(depositor));
    accountChanged();
}

void TfRemainsSecurity::accountChanged()
{
    const QString depositor = ui->edDeponentC->text().trimmed();
    const QString account = ui->edDepoAccC->text().trimmed();
    ui->EDSECTION->SetSQLText(
        u"select * from sections where person_code = :person and account_code = :account"_s,
        {{u"person"_s, depositor}, {u"account"_s, account}});
    // The two-argument arg() fills both places in one pass, so a "%2" inside the depositor code
    // would not be replaced by the account.
    ui->EDSECTION->SetCaptionDialog(
        u"Разделы депонента %1, на счете %2"_s.arg(depositor, account));
}

void TfRemainsSecurity::btFindClick()
{
    const QString depository = ui->edREESTR_COD->text().trimmed();
    const QString depositor = ui->edDeponentC->text().trimmed();
    const QString account = ui->edDepoAccC->text().trimmed();
    if (depository.isEmpty() || depositor.isEmpty() || account.isEmpty()) {
        ShowWarning(u"Не заполнены обязательные поля!"_s, this);
        return;
    }
    // A refusal here leaves the previous result on screen, because nothing has been detached yet.
    if (!m_receiver.Initialize())
        return;
    // The order matters: the grid lets go of the old dataset before reset() frees it.
    ui->grdSecurity->SetDataSet(nullptr);
    m_result.reset();
    try {
        const QString answer = m_receiver.WebService().GetRests(
            depository, depositor, account, ui->EDSECTION->text().trimmed(),
            ui->edSECURITY_C->text().trimmed());
        m_result = ParseRests(answer);
        m_btGotoExcel->setEnabled(m_result != nullptr);
    } catch (const WSException &e) {
        // Only web service errors are turned into a warning here; m_result is then empty and
        // showResult leaves the grid detached. Other exceptions pass on to the caller.
        LogWarningMsg(e.Message(), this);
    }
    showResult();
}

void TfRemainsSecurity::showResult()
{
    TFiltereddxDBGrid &grid = *ui->grdSecurity;
    if (!m_result)
        return;
    grid.SetDataSet(m_result.get());
    ShowListColumns(*m_result, grid, kRestsColumns);
    const int valueColumn = grid.DataModel()->ColumnOfName(u"value"_s);
    // The lambda outlives this call, so it captures the column index by value. It answers only for
    // the alignment of the balance column.
    grid.DataModel()->SetCellStyle([valueColumn](int, int column, int role) -> QVariant {
        if (role == Qt::TextAlignmentRole && column == valueColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    });
    // The saved layout is loaded after ShowListColumns has set the default columns, so the user's
    // changes win over the defaults.
    grid.IniSectionName = QString::fromUtf16(kLayoutSection);
    grid.LoadFromIniFile(GetGridFileName());
}

void TfRemainsSecurity::btClearClick()
{
    for (TCodeEdit *edit : {ui->edREESTR_COD, ui->edDeponentC, ui->edDepoAccC, ui->EDSECTION,
                            ui->edSECURITY_C})
        edit->SetCode(QString());
    if (m_result) {
        // Deletes the first row until none is left: three rows take three passes. The emptied
        // dataset stays attached, so the grid keeps its columns.
        for (m_result->First(); !m_result->IsEmpty(); m_result->First())
            m_result->Delete();
    }
}

void TfRemainsSecurity::btGotoExcelClick()
{
    // No file name means the user gave none, and nothing is exported.
    if (const std::optional<QString> file = AskExcelFileName(this, windowTitle()))
        ExportTo(*file);
}

void TfRemainsSecurity::ExportTo(const QString &fileName) const
{
    ExportGridToExcel(*ui->grdSecurity, fileName, windowTitle());
}

void ShowRemainsSecurity()
{
    // The cast gives null both when no receiver is found and when the one found is of another
    // type; either way the user gets the same error.
    auto *receiver = dynamic_cast<TWSReceiver *>(FindReceiver(TTransportType::Web));
    if (!receiver)
        throw Exception(u"Веб-сервис депозитария не установлен в программе"_s);
    TfRemainsSecurity form(*receiver);
    form.exec();
}

} // namespace tarn
