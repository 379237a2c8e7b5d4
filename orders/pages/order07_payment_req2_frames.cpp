/*
 * Builds two panels for an order-07 requisite: the additional information, held as free text or as
 * a form folded into one tagged text, and the grid of security lines. SetDestination drives both:
 * code "08" switches the first to the form and limits the second to one line. Memo text travels
 * through the field binding, while form text reaches the row in UpdateData, so that must run
 * before the row is posted. The lines panel edits the caller's dataset directly, numbers new lines
 * from its own counter and opens a dialog per line. Both panels report problems through CheckData
 * and CheckBeforeSave.
 */
#include "order07_payment_req2_frames.h"

#include "ui_order07_add_info2_frame.h"
#include "ui_order07_pay_req_sec2_frame.h"

#include "order07_dest_rules.h"
#include "order07_payment_req2.h"
#include "order_page_lookups.h"

#include <orders/grid_columns.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kTaggedDestination = u"08"_s;

// A blank code comes back unchanged without a query. The lookup result "-1" is taken to mean that
// there is no name, so the bare code is shown instead of the code followed by "-1".
QString Order07GroupText(const QString &group)
{
    if (group.trimmed().isEmpty())
        return group;
    const QString name = GetCachedSQLValue(
        u"select issue_name from security_type_07 where issue_type = :code"_s,
        {{u"code"_s, group}});
    return name == u"-1"_s ? group : group + u' ' + name;
}

// Follows the same rules as Order07GroupText, with the issuers directory as the source: blank
// codes skip the query and "-1" leaves the code alone.
QString Order07IssuerText(const QString &issuer)
{
    if (issuer.trimmed().isEmpty())
        return issuer;
    const QString name = GetCachedSQLValue(
        u"select short_name from issuers where person_code = :code"_s, {{u"code"_s, issuer}});
    return name == u"-1"_s ? issuer : issuer + u' ' + name;
}

// ---------------------------------------------------------------------------------------------
// The additional information

TfrmAddInfo2::TfrmAddInfo2(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmAddInfo2>())
{
    ui->setupUi(this);
    ds().Bind(ui->mmAddInfo, u"add_info"_s);
    SetupCodeLookup(*ui->edType,
                    u"select field_value, display_value from display_values where group_id = "
                    "'owner_type' and field_name = 'owner_type' order by field_value"_s,
                    u"field_value"_s, u"display_value"_s, u"Тип лица"_s, ui->edTypeName);
    // A line break in the memo would be stored inside the one-line text.
    connect(ui->mmAddInfo, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText fires textChanged again, so this handler re-enters itself once. The nested
        // call finds no line break and no excess length, which ends the recursion. Breaks are
        // replaced one for one, so the replacement does not alter the length that is then cut.
        QString text = ui->mmAddInfo->toPlainText();
        if (text.contains(u'\n') || text.size() > kAddInfoWidth) {
            text.replace(u'\n', u' ');
            text.truncate(kAddInfoWidth);
            ui->mmAddInfo->setPlainText(text);
        }
    });
    ui->pcAddInfo->setCurrentWidget(ui->tsMemo);
}

TfrmAddInfo2::~TfrmAddInfo2() = default;

QStackedWidget *TfrmAddInfo2::pcAddInfo() const { return ui->pcAddInfo; }
QPlainTextEdit *TfrmAddInfo2::mmAddInfo() const { return ui->mmAddInfo; }
QLineEdit *TfrmAddInfo2::edName() const { return ui->edName; }
TCodeEdit *TfrmAddInfo2::edType() const { return ui->edType; }
QLineEdit *TfrmAddInfo2::edDocNum() const { return ui->edDocNum; }
QLineEdit *TfrmAddInfo2::edAO() const { return ui->edAO; }
QLineEdit *TfrmAddInfo2::edOB() const { return ui->edOB; }
QLineEdit *TfrmAddInfo2::edIP() const { return ui->edIP; }

// The switch has no default, which lets a compiler warn when a new tag is added without an edit. A
// value outside the listed tags gives nullptr.
QWidget *TfrmAddInfo2::EditOf(TAddInfoTag part) const
{
    switch (part) {
    case TAddInfoTag::Name: return ui->edName;
    case TAddInfoTag::Type: return ui->edType;
    case TAddInfoTag::DocNumber: return ui->edDocNum;
    case TAddInfoTag::DocSeries: return ui->edDocSer;
    case TAddInfoTag::Ordinary: return ui->edAO;
    case TAddInfoTag::Preferred: return ui->edAP;
    case TAddInfoTag::Bonds: return ui->edOB;
    case TAddInfoTag::Units: return ui->edIP;
    case TAddInfoTag::Base: return ui->edBase;
    }
    return nullptr;
}

bool TfrmAddInfo2::IsTaggedForm() const
{
    return m_destination == kTaggedDestination;
}

// The form is filled from the memo's current text, not from the dataset, so the memo must already
// hold the requisite's add_info when "08" is set. Calling this again with "08" parses the memo
// again and replaces whatever was typed into the form.
void TfrmAddInfo2::SetDestination(const QString &destination)
{
    // Stored before anything else because IsTaggedForm() reads it.
    m_destination = destination;
    if (!IsTaggedForm()) {
        ui->pcAddInfo->setCurrentWidget(ui->tsMemo);
        MarkControl(ui->mmAddInfo, u"add_info"_s);
    } else {
        ui->pcAddInfo->setCurrentWidget(ui->tsForm);
        ParseAddInfo(ui->mmAddInfo->toPlainText().trimmed());
    }
    // The stack takes the height of the page shown.
    for (QWidget *page : {ui->tsMemo, ui->tsForm})
        page->setSizePolicy(QSizePolicy::Preferred, page == ui->pcAddInfo->currentWidget()
                                                         ? QSizePolicy::Preferred
                                                         : QSizePolicy::Ignored);
    ui->pcAddInfo->adjustSize();
    adjustSize();
}

TAddInfoFields TfrmAddInfo2::Fields() const
{
    TAddInfoFields fields;
    fields.Name = ui->edName->text();
    fields.Type = ui->edType->text();
    fields.DocNumber = ui->edDocNum->text();
    fields.DocSeries = ui->edDocSer->text();
    fields.Ordinary = ui->edAO->text();
    fields.Preferred = ui->edAP->text();
    fields.Bonds = ui->edOB->text();
    fields.Units = ui->edIP->text();
    fields.Base = ui->edBase->text();
    return fields;
}

// The type goes through SetCode rather than setText because its edit is a code lookup with a
// separate name edit attached to it.
void TfrmAddInfo2::SetFields(const TAddInfoFields &fields)
{
    ui->edName->setText(fields.Name);
    ui->edType->SetCode(fields.Type);
    ui->edDocNum->setText(fields.DocNumber);
    ui->edDocSer->setText(fields.DocSeries);
    ui->edAO->setText(fields.Ordinary);
    ui->edAP->setText(fields.Preferred);
    ui->edOB->setText(fields.Bonds);
    ui->edIP->setText(fields.Units);
    ui->edBase->setText(fields.Base);
}

QString TfrmAddInfo2::BuildAddInfo() const
{
    return IsTaggedForm() ? tarn::BuildAddInfo(Fields()) : ui->mmAddInfo->toPlainText();
}

void TfrmAddInfo2::ParseAddInfo(const QString &text)
{
    SetFields(tarn::ParseAddInfo(text));
}

int TfrmAddInfo2::NeededHeight() const
{
    return sizeHint().height();
}

// Does nothing for the memo, which is bound to the field itself. For the form it joins the parts
// into the tagged text and writes that to add_info.
void TfrmAddInfo2::UpdateData()
{
    TDataSet *requisite = ds().DataSet();
    if (!IsTaggedForm() || !requisite || !requisite->Active())
        return;
    const QString text = BuildAddInfo();
    // Leaving equal text alone keeps an untouched row out of edit state.
    if (requisite->FieldByName(u"add_info"_s).AsString() == text)
        return;
    // A row already in edit or insert state is written as it is; only a browsed one has to be
    // opened for editing first.
    if (requisite->State() == TDataSetState::Browse)
        requisite->Edit();
    requisite->FieldByName(u"add_info"_s).SetValue(text);
}

// Typed memo text is cut to the width as it is entered, so this matters mainly for the form, whose
// tags and parts are joined without a cut. The message names the surplus: text 12 characters over
// the width reports 12.
void TfrmAddInfo2::CheckBeforeSave(QString &errorText)
{
    const int excess = BuildAddInfo().size() - kAddInfoWidth;
    if (excess > 0)
        errorText += u"\rМаксимальное количество символов превышено на %1. Необходимо сократить "
                     "указанные значения в блоке \"Дополнительная информация\""_s.arg(excess);
}

// The field checks apply to the form alone. Each error is tied to the edit of the part it concerns
// through EditOf, and all errors are reported before the result is returned.
bool TfrmAddInfo2::CheckData()
{
    if (!IsTaggedForm())
        return true;
    const TCheckerToDest &checker = CheckerToDest();
    const QList<TAddInfoError> errors =
        CheckAddInfoFields(Fields(), checker.SecurityKind(), checker.SecurityKindName());
    for (const TAddInfoError &error : errors)
        SyntaxChecker().AddError(lvError, error.Text, EditOf(error.Part), -1);
    return errors.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// The lines

// The lines' grid: field, caption and width.
struct TPayReqSec2Column
{
    const char16_t *Field;
    const char16_t *Caption;
    int Width;
};
// The order here is also the order of the columns in the grid. Each name must exist in the lines
// dataset, since SetData looks it up by name.
static constexpr TPayReqSec2Column kPayReqSec2Columns[] = {
    {u"depo_acc_c", u"Номер счета депо", 130},
    {u"section_co", u"Раздел счета депо", 150},
    {u"security_c", u"Код ценной бумаги", 140},
    {u"sec_type_07", u"Группа ц/б для выплаты доходов", 240},
    {u"issuer_code", u"Эмитент", 160},
};

TfrmPayReqSec2::TfrmPayReqSec2(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmPayReqSec2>())
{
    ui->setupUi(this);
    ui->grdPaySec->AllowFilter = false;
    ui->grdPaySec->ShowFilterMenu = false;
    ui->grdPaySec->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->grdPaySec->SetShowTooltips(SettingsStore() && SettingsStore()->GetBool(u"ShowGridHints"_s)
                                       ? TShowTooltip::stIfNeed
                                       : TShowTooltip::stNever);
    // A column the destination forbids filling has a grey header, as on the page's tree.
    ui->grdPaySec->HeaderGreyed = [](const QString &field) {
        // The rule is asked for at call time rather than stored, so the header follows a change of
        // destination once it is repainted.
        return CheckerToDest().HeaderRuleOfField(field) == u"N"_s;
    };
    connect(ui->bt_Add, &QPushButton::clicked, this, &TfrmPayReqSec2::bt_AddClick);
    connect(ui->bt_Edit, &QPushButton::clicked, this, &TfrmPayReqSec2::bt_EditClick);
    connect(ui->bt_Del, &QPushButton::clicked, this, &TfrmPayReqSec2::bt_DelClick);
    connect(ui->grdPaySec, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_readOnly)
            bt_EditClick();
    });
}

TfrmPayReqSec2::~TfrmPayReqSec2() = default;

TFiltereddxDBGrid *TfrmPayReqSec2::grdPaySec() const { return ui->grdPaySec; }
QAbstractButton *TfrmPayReqSec2::bt_Add() const { return ui->bt_Add; }
QAbstractButton *TfrmPayReqSec2::bt_Edit() const { return ui->bt_Edit; }
QAbstractButton *TfrmPayReqSec2::bt_Del() const { return ui->bt_Del; }

// A null dataset is remembered and ends the setup early; the button handlers and checks test for
// it later.
void TfrmPayReqSec2::SetData(TDataSet *lines, int docId, int payReqId)
{
    m_lines = lines;
    m_docId = docId;
    m_payReqId = payReqId;
    if (!lines)
        return;
    // Everything is hidden first, so key fields such as pay_req_sec_id stay out of the grid and
    // only the listed columns are switched back on.
    for (int i = 0; i < lines->FieldCount(); ++i)
        lines->Field(i)->Visible = false;
    QList<TPageGridColumn> order;
    for (const TPayReqSec2Column &column : kPayReqSec2Columns) {
        TField &field = lines->FieldByName(QString::fromUtf16(column.Field));
        field.DisplayLabel = QString::fromUtf16(column.Caption);
        field.Visible = true;
        order.append({field.FieldName(), column.Width});
    }
    // Room for most of the columns; the grid scrolls to the rest.
    ui->grdPaySec->setMinimumWidth(600);
    // The name is added for display only. With display false the plain code is returned, so the
    // descriptive text does not get taken for the value.
    lines->FieldByName(u"sec_type_07"_s).OnGetText = [](const TField &field, bool display) {
        return display ? Order07GroupText(field.AsString()) : field.AsString();
    };
    lines->FieldByName(u"issuer_code"_s).OnGetText = [](const TField &field, bool display) {
        return display ? Order07IssuerText(field.AsString()) : field.AsString();
    };
    ui->grdPaySec->SetDataSet(lines);
    PlaceGridColumns(*ui->grdPaySec, order);
    updateAddButton();
}

void TfrmPayReqSec2::SetLinesReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QAbstractButton *button : {ui->bt_Add, ui->bt_Edit, ui->bt_Del})
        button->setEnabled(!readOnly);
    // The loop has just enabled all three buttons, so the line limit has to be applied to the add
    // button again.
    if (!readOnly)
        updateAddButton();
}

void TfrmPayReqSec2::SetDestination(const QString &destination)
{
    m_destination = destination;
    // Selects the destination's rules before the header is repainted, because HeaderGreyed
    // consults them.
    GetCheckerToDest(destination);
    ui->grdPaySec->horizontalHeader()->viewport()->update();
    SetMaxLines(destination == kTaggedDestination ? 1 : 0);
}

void TfrmPayReqSec2::SetMaxLines(int maxLines)
{
    m_maxLines = maxLines;
    updateAddButton();
}

int TfrmPayReqSec2::lineCount() const
{
    return m_lines && m_lines->Active() ? m_lines->RecordCount() : 0;
}

// With a limit of 1, no lines leaves the button enabled and one line disables it; a limit of 0
// keeps it enabled. In read-only mode it returns early so that the button stays disabled.
void TfrmPayReqSec2::updateAddButton()
{
    if (m_readOnly)
        return;
    ui->bt_Add->setEnabled(m_maxLines == 0 || lineCount() < m_maxLines);
}

// The caller puts the current line into insert or edit state first, except in read-only mode. The
// button is refreshed afterwards because the number of lines may differ once the dialog has
// closed.
void TfrmPayReqSec2::editLine()
{
    TPaymentReqSec2 dialog(this);
    EditPaymentReqSec(dialog, *m_lines, m_readOnly, m_modified, m_destination, m_rouble);
    updateAddButton();
}

void TfrmPayReqSec2::bt_AddClick()
{
    // The button's state is tested too because this method is public: a direct call must respect
    // the line limit as a click does.
    if (m_readOnly || !m_lines || !ui->bt_Add->isEnabled())
        return;
    m_lines->Append();
    m_lines->FieldByName(u"doc_id"_s).SetValue(m_docId);
    m_lines->FieldByName(u"pay_req_id"_s).SetValue(m_payReqId);
    m_lines->FieldByName(u"pay_req_sec_id"_s).SetValue(++m_lineCounter);
    editLine();
}

void TfrmPayReqSec2::bt_EditClick()
{
    if (!m_lines || m_lines->IsEmpty())
        return;
    if (!m_readOnly)
        m_lines->Edit();
    editLine();
}

void TfrmPayReqSec2::bt_DelClick()
{
    if (m_readOnly || !m_lines || m_lines->IsEmpty())
        return;
    m_lines->Delete();
    m_modified = true;
    updateAddButton();
}

// Rows are read by index through RowValue, so the grid's current row does not move. A section
// without an account is an error, while an account without a section passes. The search stops at
// the first such row.
bool TfrmPayReqSec2::CheckData()
{
    if (!m_lines)
        return true;
    const int section = m_lines->FieldByName(u"section_co"_s).Index();
    const int account = m_lines->FieldByName(u"depo_acc_c"_s).Index();
    for (int row = 0; row < m_lines->RecordCount(); ++row) {
        if (!m_lines->RowValue(row, section).toString().trimmed().isEmpty() &&
            m_lines->RowValue(row, account).toString().trimmed().isEmpty()) {
            SyntaxChecker().AddError(
                lvError, u"Заполнение раздела допускается только при заполнении номера счета"_s,
                ui->grdPaySec, -1);
            return false;
        }
    }
    return true;
}

void TfrmPayReqSec2::CheckBeforeSave(QString &errorText)
{
    // The add button's limit does not cover lines entered before the destination became "08": two
    // existing lines stay in place and are reported here.
    if (m_destination == kTaggedDestination && lineCount() > 1)
        errorText += u"\rДля 08 назначения можно указать только одну область применения"_s;
}

} // namespace tarn
