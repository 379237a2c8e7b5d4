/*
 * Runs the request page of order 4C and its version with a third person. The text of the kind
 * field drives everything: it picks the panel shown, the required marks and, on saving, which
 * columns are emptied, all through one static table. Opening a document sets defaults before the
 * check boxes are filled and the panels chosen; saving copies the boxes to the row before it
 * clears the other kinds' columns. The derived page shares the base form and box list, and adds a
 * flag that locks or frees five fields and can put back values it emptied earlier.
 */
#include "order4c_views.h"

#include "ui_order4c_view.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/qvt_lookup_combo.h>

#include <QCheckBox>
#include <QLabel>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The panels of order 4C: the kinds that show each and the columns it holds, which Save
// empties for the other kinds.
struct TOrder4CPanel
{
    // A pointer to member rather than to a widget, so one static table serves each page instance;
    // showPanels applies it to its own form.
    QWidget *Ui::TfrmOrder4CView::*Panel;
    // Each character is one kind: u"45" means kind "4" or kind "5", not a kind "45".
    const char16_t *Kinds;
    // An initializer_list does not own its strings. The arrays behind these lists live as long as
    // the static table; an entry filled later from a temporary list would dangle.
    std::initializer_list<const char16_t *> Columns;
};
// Open reaches the period panel by its index 3, so an entry inserted before it or a new order must
// be matched there. A column listed here is emptied by Save for each kind outside its entry.
static const TOrder4CPanel kOrder4CPanels[] = {
    {&Ui::TfrmOrder4CView::pn1, u"1", {u"reg_no", u"reg_date"}},
    {&Ui::TfrmOrder4CView::pn2, u"2", {u"report_no", u"report_dat"}},
    {&Ui::TfrmOrder4CView::pn3, u"3", {u"depo_oper_", u"oper_date"}},
    {&Ui::TfrmOrder4CView::pn4, u"45",
     {u"start_date", u"end_date", u"orders_typ", u"reciv_code", u"out_form", u"inf_reps"}},
};

// The size test comes first because at(0) needs a character, and it also rejects longer texts. So
// "4" shows pn4, while an empty kind matches no panel.
static bool order4CPanelShown(const TOrder4CPanel &panel, const QString &kind)
{
    return kind.size() == 1 && QStringView(panel.Kinds).contains(kind.at(0));
}

// Registration and report numbers are typed with at most 16 characters.
static constexpr int kOrder4CNumberLength = 16;

TfrmOrder4CView::TfrmOrder4CView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder4CView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order4c"_s);
    ui->rgLocal->SetItems(
        {{u"N"_s, u"Бумажная"_s}, {u"Y"_s, u"Эл.почта"_s}, {u"S"_s, u"SWIFT"_s}});
    ui->edREP_FORM->setMaxLength(1);
    // The condition 1 = 0 keeps this first list empty; Activate replaces the query once the order
    // type can be read from the parameters.
    SetupCodeLookup(*ui->edREP_FORM, u"select * from o_rep_forms where 1 = 0"_s, u"rep_form"_s,
                    u"description"_s, u"Виды запросов"_s, ui->edREP_FORM_NAME);
    ui->edREP_FORM->SetNameNotFoundStr(u"Вид запроса не определен"_s);
    SetupCodeLookup(*ui->edORDERS_TYP, u"select * from q_order_codes order by order_type_id"_s,
                    u"order_type_id"_s, u"ORDER_NAME"_s, u"Коды операций"_s,
                    ui->edORDERS_TYP_NAME);
    ui->edORDERS_TYP->SetNameNotFoundStr(u"Код операции не найден"_s);
    ui->edORDERS_TYP->setMaxLength(8);
    SetupCodeLookup(*ui->edRECIV_CODE, u"select * from q_deponents"_s, u"person_code"_s,
                    u"short_name"_s, u"Получатели отчета"_s, ui->edRECIV_NAME);
    for (QLineEdit *edit : {ui->edREG_NO, ui->edREPORT_NO})
        edit->setMaxLength(kOrder4CNumberLength);
    ui->edOUT_FORM->setMaxLength(5);

    // These controls implement IFieldControl and go through BindControl; the plain line edits
    // below go through Bind. A new field belongs in the list that fits its control's type.
    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edREP_FORM, u"rep_form"},     {ui->rgLocal, u"local"},
        {ui->edREG_DATE, u"reg_date"},     {ui->edREPORT_DAT, u"report_dat"},
        {ui->edOPER_DATE, u"oper_date"},   {ui->edSTART_DATE, u"start_date"},
        {ui->edEND_DATE, u"end_date"},     {ui->edORDERS_TYP, u"orders_typ"},
        {ui->edRECIV_CODE, u"reciv_code"},
    };
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    const std::pair<QLineEdit *, const char16_t *> plain[] = {
        {ui->edREG_NO, u"reg_no"},
        {ui->edREPORT_NO, u"report_no"},
        {ui->edDEPO_OPER_, u"depo_oper_"},
        {ui->edOUT_FORM, u"out_form"},
    };
    for (const auto &[edit, field] : plain)
        ds->Bind(edit, QString::fromUtf16(field));
    // The check box is not bound to its column: Open fills it with Show and Save copies it back
    // with Write.
    m_boxes.Add(*this, ui->cbINF_REPS, u"inf_reps"_s);

    // The handler is virtual, so version 2 runs its own override from this connection. Changes
    // outside state 1 are skipped here, and Open marks the fields and picks the panel itself.
    connect(ui->edREP_FORM, &QLineEdit::textChanged, this, [this] {
        if (State() == 1)
            edREP_FORMChange();
    });
}

TfrmOrder4CView::~TfrmOrder4CView() = default;

void TfrmOrder4CView::markRequired()
{
    ClearRequiredMarks();
    MarkRequiredFields(ui->edREP_FORM->text());
}

void TfrmOrder4CView::showPanels()
{
    const QString kind = ui->edREP_FORM->text();
    for (const TOrder4CPanel &panel : kOrder4CPanels)
        ((*ui).*panel.Panel)->setVisible(order4CPanelShown(panel, kind));
}

void TfrmOrder4CView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    SetDefaultValue(u"rep_form"_s, u"1"_s);
    SetDefaultValue(u"local"_s, u"N"_s);
    // Only the list of a period keeps the informational reports' flag: Save empties it for
    // the other kinds, so their reopening must not default it again.
    if (order4CPanelShown(kOrder4CPanels[3], ui->edREP_FORM->text()))
        SetDefaultValue(u"inf_reps"_s, u"N"_s);
    // The boxes are read from the row, so this has to follow the defaults, or a defaulted flag
    // would not appear.
    m_boxes.Show(*tblOrder);
    markRequired();
    showPanels();
    ClearModified();
}

void TfrmOrder4CView::Activate()
{
    TfrmBaseOrderView::Activate();
    // The order type is passed as a query parameter; without Params it is an empty string.
    ui->edREP_FORM->SetSQLText(
        u"select * from o_rep_forms where order_type = :order_type order by rep_form"_s,
        {{u"order_type"_s, Params() ? Params()->GetStr(u"OrderType"_s) : QString()}});
}

void TfrmOrder4CView::edREP_FORMChange()
{
    markRequired();
    showPanels();
}

void TfrmOrder4CView::Save()
{
    if (EnsureEditMode()) {
        // The boxes are written before the clearing loop. In the reverse order, inf_reps would be
        // filled again for kinds "1" to "3" just after being emptied.
        m_boxes.Write(*tblOrder);
        const QString kind = ui->edREP_FORM->text();
        // With kind "2", report_no and report_dat stay, and the columns of pn1, pn3 and pn4 are
        // emptied. With an empty kind no entry matches, so the columns of all four are emptied.
        for (const TOrder4CPanel &panel : kOrder4CPanels) {
            if (order4CPanelShown(panel, kind))
                continue;
            QStringList columns;
            for (const char16_t *column : panel.Columns)
                columns << QString::fromUtf16(column);
            ClearFields(columns);
        }
    }
    TfrmBaseOrderView::Save();
}

// ---------------------------------------------------------------------------------------------
// Version 2: the third person

// The five columns of a third person, the delivery third.
static constexpr const char16_t *kThirdPersonColumns[] = {u"full_name", u"address", u"delivery",
                                                          u"contact", u"telephone"};
// The same code stands in the lookup query of edDelivery; the two must agree for a restored
// delivery to have a name in the list.
static constexpr char16_t kThirdPersonLetter[] = u"LETR";

void TThirdPersonRec::SaveFields(const TDataSet &table)
{
    if (!table.Active())
        return;
    // The pointers are paired by index with kThirdPersonColumns, so both must keep the same order
    // and length.
    QString *const fields[] = {&m_fullName, &m_address, &m_delivery, &m_contact, &m_telephone};
    for (int i = 0; i < 5; ++i)
        *fields[i] = table.FieldByName(QString::fromUtf16(kThirdPersonColumns[i])).AsString();
    m_saved = true;
}

void TThirdPersonRec::RestoreFields(TDataSet &table)
{
    if (!table.Active())
        return;
    // Delivery is set even when nothing was saved: the first tick on a new row yields "LETR" and
    // leaves the other four columns alone.
    TField &delivery = table.FieldByName(u"delivery"_s);
    if (delivery.AsString() != QStringView(kThirdPersonLetter))
        delivery.SetValue(QString::fromUtf16(kThirdPersonLetter));
    if (!m_saved)
        return;
    const std::pair<const char16_t *, const QString *> back[] = {
        {u"full_name", &m_fullName},
        {u"address", &m_address},
        {u"contact", &m_contact},
        {u"telephone", &m_telephone},
    };
    for (const auto &[column, value] : back)
        table.FieldByName(QString::fromUtf16(column)).SetValue(*value);
    // Saved values are used once. Another restore needs a new SaveFields first, otherwise it would
    // overwrite later typing with old texts.
    m_saved = false;
}

void TThirdPersonRec::ClearPersonFields(TDataSet &table)
{
    for (const char16_t *column : kThirdPersonColumns) {
        TField &field = table.FieldByName(QString::fromUtf16(column));
        // Columns already empty are not written, which avoids needless changes to the row.
        if (!field.AsString().isEmpty())
            field.SetValue(QString());
    }
}

TfrmOrder4CView2::TfrmOrder4CView2(QWidget *parent)
    : TfrmOrder4CView(parent)
    , m_thirdPerson(std::make_unique<TThirdPersonRec>())
{
    Ui::TfrmOrder4CView &form = Form();
    form.pnThirdPerson->setVisible(true);
    const std::pair<QLineEdit *, const char16_t *> plain[] = {
        {form.edFullName, u"full_name"},
        {form.edAddress, u"address"},
        {form.edContact, u"contact"},
        {form.edTelephone, u"telephone"},
    };
    for (const auto &[edit, field] : plain)
        ds->Bind(edit, QString::fromUtf16(field));
    form.edFullName->setMaxLength(254);
    form.edAddress->setMaxLength(120);
    form.edContact->setMaxLength(120);
    form.edTelephone->setMaxLength(60);
    // A registered letter, or no delivery named.
    form.edDelivery->SetLookupSQL(
        u"select 'LETR' as code, 'Заказным письмом' as name from q_own_code union "
        "select '' as code, '' as name from q_own_code order by code"_s);
    // The union merges equal rows, so the list has two entries however many rows q_own_code holds.
    form.edDelivery->SetLookupField(u"code"_s);
    form.edDelivery->SetLookupDisplay(u"name"_s);
    // Joining the base page's box list is enough for the flag to be stored: the inherited Save
    // writes it with the others.
    Boxes().Add(*this, form.cbThirdPerson, u"third_person"_s);
    // Qt emits clicked for a user's action but not for setChecked, so filling the box from code
    // does not start the save and restore steps.
    connect(form.cbThirdPerson, &QCheckBox::clicked, this, &TfrmOrder4CView2::cbThirdPersonClick);
}

TfrmOrder4CView2::~TfrmOrder4CView2() = default;

void TfrmOrder4CView2::Open(int docId)
{
    TfrmOrder4CView::Open(docId);
    Ui::TfrmOrder4CView &form = Form();
    form.edDelivery->SetDataSource(tblOrder);
    form.edDelivery->SetDataField(u"delivery"_s);
    form.edDelivery->OpenLookup();
    SetDefaultValue(u"third_person"_s, u"N"_s);
    // The base Open showed the boxes before third_person got its default, so they are shown again;
    // UpdateThirdPerson then reads the tick from the box.
    Boxes().Show(*tblOrder);
    UpdateThirdPerson(false);
    ClearModified();
}

void TfrmOrder4CView2::Close()
{
    Form().edDelivery->LookupQuery().Close();
    TfrmOrder4CView::Close();
}

// The first half sets the controls from the tick and leaves the row alone, so Open and a change of
// kind can call it freely. Only a user's click goes on to the row. For example, unticking with
// full name "A" saves "A" and empties the column; ticking again writes "A" back and sets delivery
// to "LETR".
void TfrmOrder4CView2::UpdateThirdPerson(bool userAction)
{
    Ui::TfrmOrder4CView &form = Form();
    const bool ticked = form.cbThirdPerson->isChecked();
    for (QLineEdit *edit : {form.edFullName, form.edAddress, form.edContact, form.edTelephone})
        edit->setReadOnly(!ticked);
    form.edDelivery->setEnabled(ticked);
    SetComponentsRequired({form.edFullName, form.edAddress, form.edDelivery, form.edContact,
                           form.edTelephone},
                          ticked);
    form.rgLocal->setEnabled(!ticked);
    if (!userAction)
        return;
    if (ticked) {
        // The report form group is locked while the flag is on, so its value is moved to "N" here.
        // Unticking unlocks the group but does not bring back the earlier choice.
        if (EnsureEditMode() && FieldText(u"local"_s) != u"N"_s)
            tblOrder->FieldByName(u"local"_s).SetValue(u"N"_s);
        if (IsEditable())
            m_thirdPerson->RestoreFields(*tblOrder);
    } else if (EnsureEditMode()) {
        // Saving must come before clearing, or the empty texts would be what the next tick
        // restores.
        m_thirdPerson->SaveFields(*tblOrder);
        TThirdPersonRec::ClearPersonFields(*tblOrder);
    }
}

void TfrmOrder4CView2::cbThirdPersonClick()
{
    // A read-only document keeps what is stored: the box the click ticked or unticked shows
    // the column again, and the fields and the report form stay as they were.
    if (ParamIsYes(u"ReadOnly"_s)) {
        Boxes().Show(*tblOrder);
        return;
    }
    UpdateThirdPerson(true);
}

void TfrmOrder4CView2::edREP_FORMChange()
{
    // The third person stays below the panels of every kind.
    Form().pnThirdPerson->hide();
    TfrmOrder4CView::edREP_FORMChange();
    // The base handler rebuilds the required marks from the kind alone, so those of the third
    // person are set again. Passing false keeps a change of kind from touching the row's third
    // person columns.
    UpdateThirdPerson(false);
    Form().pnThirdPerson->show();
}

quint8 TfrmOrder4CView2::SyntaxCheck(int docId)
{
    Ui::TfrmOrder4CView &form = Form();
    if (form.cbThirdPerson->isChecked()) {
        const std::pair<QWidget *, QLabel *> fields[] = {
            {form.edFullName, form.lbFullName}, {form.edAddress, form.lbAddress},
            {form.edDelivery, form.lbDelivery}, {form.edContact, form.lbContact},
            {form.edTelephone, form.lbTelephone},
        };
        for (const auto &[control, label] : fields) {
            // The delivery combo is not read as a line edit: a non-empty column name sends it to
            // the row's value, while the other four are cast to QLineEdit and judged by their
            // text. A new control of another type needs a column name too.
            const QString column = control == form.edDelivery ? u"delivery"_s : QString();
            const bool empty = column.isEmpty()
                                   ? static_cast<QLineEdit *>(control)->text().isEmpty()
                                   : FieldText(column).isEmpty();
            if (empty)
                SyntaxChecker().AddError(lvError, RequiredFieldMessage(label->text()), control,
                                         PageIndex());
        }
    }
    // The kind's own checks run whether or not the flag is ticked, and their result is what the
    // caller gets.
    return TfrmOrder4CView::SyntaxCheck(docId);
}

} // namespace tarn
