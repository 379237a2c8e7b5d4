/*
 * Edits one order-07 requisite, in roubles or in currency, together with its security lines in a
 * modal dialog that works directly on the caller's datasets. The lines are copied into a memory
 * dataset before the dialog opens, and Cancel rebuilds them from it, while the requisite row is
 * undone by cancelling its unposted edit. Setup must run in the order snapshot, currency mode,
 * read-only state, destination, since later steps read what earlier ones set. Changes to the lines
 * trigger a new query that decides whether the KPP is required. OK validates and writes the
 * combined additional information, after which the row is posted.
 */
#include "order07_payment_req_form.h"

#include "ui_order07_payment_req_form.h"

#include "order07_payment_req_sec.h"
#include "order07_requisite_frames.h"

#include <orders/grid_columns.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/grid/filtered_grid.h>

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The issuer whose securities need the payee's KPP.
static constexpr char16_t kKppIssuer[] = u"MS0093900000";

// The requisite row and the lines are references to the caller's datasets and must outlive the
// dialog. The snapshot dataset is a child of the dialog and is destroyed with it.
TPaymentReqForm::TPaymentReqForm(TDataSet &requisites, TDataSet &lines, int docId, int payReqId,
                                 int lineCounter, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TPaymentReqForm>())
    , m_requisites(requisites)
    , m_lines(lines)
    , qrPayReqSecSave(new TMemoryDataSet(this))
    , m_docId(docId)
    , m_payReqId(payReqId)
    , m_lineCounter(lineCounter)
{
    ui->setupUi(pnBody());
    qrPayReqSecSave->setObjectName(u"qrPayReqSecSave"_s);
    // All three frames are bound to the same row, including the rouble or currency frame that
    // SetRoubleMode later hides.
    for (TFrameBaseTypeF *frame : std::initializer_list<TFrameBaseTypeF *>{
             ui->frmRubleRequisitions, ui->frmCurrencyReq, ui->frmAddInfo})
        frame->ds().SetDataSet(&m_requisites);

    // Hides every field first, so the keys stay out of the grid and the three columns below are
    // the visible ones.
    for (int i = 0; i < m_lines.FieldCount(); ++i)
        m_lines.Field(i)->Visible = false;
    const std::pair<const char16_t *, const char16_t *> columns[] = {
        {u"security_c", u"Код ценной бумаги"},
        {u"depo_acc_c", u"Номер счета депо"},
        {u"section_co", u"Раздел счета депо"}};
    QList<TPageGridColumn> order;
    for (const auto &[name, caption] : columns) {
        TField &field = m_lines.FieldByName(QString::fromUtf16(name));
        field.DisplayLabel = QString::fromUtf16(caption);
        field.Visible = true;
        order.append({field.FieldName(), 150});
    }
    ui->grdPaymentReq->AllowFilter = false;
    ui->grdPaymentReq->ShowFilterMenu = false;
    ui->grdPaymentReq->SetDataSet(&m_lines);
    // Room for the three columns.
    ui->grdPaymentReq->setMinimumWidth(480);
    PlaceGridColumns(*ui->grdPaymentReq, order);

    connect(ui->bt_Add, &QPushButton::clicked, this, &TPaymentReqForm::bt_AddClick);
    connect(ui->bt_Edit, &QPushButton::clicked, this, &TPaymentReqForm::bt_EditClick);
    connect(ui->bt_Del, &QPushButton::clicked, this, &TPaymentReqForm::bt_DelClick);
    connect(ui->grdPaymentReq, &QAbstractItemView::doubleClicked, this,
            &TPaymentReqForm::grdPaymentReqDblClick);
    FormCreate();
}

TPaymentReqForm::~TPaymentReqForm() = default;

TfrmRubleRequisitions *TPaymentReqForm::frmRubleRequisitions() const
{
    return ui->frmRubleRequisitions;
}
TfrmCurrencyReq *TPaymentReqForm::frmCurrencyReq() const
{
    return ui->frmCurrencyReq;
}
TfrmAddInfo *TPaymentReqForm::frmAddInfo() const
{
    return ui->frmAddInfo;
}
TFiltereddxDBGrid *TPaymentReqForm::grdPaymentReq() const
{
    return ui->grdPaymentReq;
}
QAbstractButton *TPaymentReqForm::bt_Add() const
{
    return ui->bt_Add;
}
QAbstractButton *TPaymentReqForm::bt_Edit() const
{
    return ui->bt_Edit;
}
QAbstractButton *TPaymentReqForm::bt_Del() const
{
    return ui->bt_Del;
}

// Call this before SetReadOnly, which appends its suffix to the title set here, and before
// SetDestination, whose layout and KPP check depend on m_rouble.
void TPaymentReqForm::SetRoubleMode(bool rouble)
{
    m_rouble = rouble;
    ui->frmRubleRequisitions->setVisible(rouble);
    ui->frmCurrencyReq->setVisible(!rouble);
    setWindowTitle(rouble ? u"Реквизиты в рублях"_s : u"Реквизиты в валюте"_s);
    if (rouble)
        ui->frmRubleRequisitions->edBankName()->setFocus();
    else
        ui->frmCurrencyReq->ceCurrencyCode()->setFocus();
    // The layout sizes the dialog to the visible frame.
    adjustSize();
}

// Works in one direction: false merely stores the flag, and controls disabled by an earlier call
// with true are not enabled again.
void TPaymentReqForm::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (!readOnly)
        return;
    setWindowTitle(windowTitle() + u" [Только просмотр]"_s);
    for (QAbstractButton *button : {ui->bt_Add, ui->bt_Edit, ui->bt_Del})
        button->setEnabled(false);
    SetOkEnabled(false);
    for (QWidget *frame : std::initializer_list<QWidget *>{
             ui->frmRubleRequisitions, ui->frmCurrencyReq, ui->frmAddInfo})
        SetReadOnlyRecursive(frame, true);
}

// The layout comes first because it decides whether the KPP edit is shown, and the requirement is
// then worked out for that edit.
void TPaymentReqForm::SetDestination(const QString &destination)
{
    m_destination = destination;
    LayoutAddInfo();
    RefreshKppRequirement();
}

// Only destination "05" in roubles splits add_info into a date and a KPP; in other cases the plain
// memo is shown. The split edits are filled from the row here and joined again in done().
void TPaymentReqForm::LayoutAddInfo()
{
    TfrmAddInfo &frame = *ui->frmAddInfo;
    const bool withDate = m_destination == u"05"_s && m_rouble;
    frame.edFixDate()->setVisible(withDate);
    frame.edKPP()->setVisible(withDate);
    frame.lbKPP()->setVisible(withDate);
    frame.mmAddInfo()->setVisible(!withDate);
    if (!withDate) {
        frame.lbAddInfo()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        frame.lbAddInfo()->setText(u"Дополнительная информация"_s);
        return;
    }
    frame.lbAddInfo()->setAlignment(Qt::AlignCenter);
    frame.lbAddInfo()->setText(u"Дополнительная информация\n(Дата фиксации реестра акционеров)"_s);
    // "dd.mm.yyyy", "КПП:", the KPP; a text that does not begin with a date gives today and
    // no KPP.
    const QString stored = m_requisites.FieldByName(u"add_info"_s).AsString();
    // For "05.03.2024КПП:123456789" the first 10 characters give the date, positions 10 to 13 hold
    // "КПП:", and mid(14) yields "123456789". The four characters of the label are skipped without
    // being compared.
    const QDate date = QDate::fromString(stored.left(10), u"dd.MM.yyyy"_s);
    frame.edFixDate()->setDate(date.isValid() ? date : QDate::currentDate());
    frame.edKPP()->setText(date.isValid() ? stored.mid(14) : QString());
    setTabOrder(frame.edFixDate(), frame.edKPP());
}

// Collects the security codes of all lines and asks whether at least one of them belongs to the
// issuer kKppIssuer. It has to run again after every change to the lines. In read-only or currency
// mode it leaves the previous result alone.
void TPaymentReqForm::RefreshKppRequirement()
{
    if (m_readOnly || !m_rouble)
        return;
    QStringList placeholders;
    QVariantMap args{{u"issuer"_s, QString::fromUtf16(kKppIssuer)}};
    {
        // The scan moves the dataset's current row, so controls are detached to stop the grid from
        // following it. The guard returns to the bookmarked row before attaching them again, also
        // on an early exit, and skips the jump when the bookmark is not valid, as may happen with
        // no lines.
        m_lines.DisableControls();
        const TBookmark mark = m_lines.GetBookmark();
        const auto restore = qScopeGuard([&] {
            if (m_lines.BookmarkValid(mark))
                m_lines.GotoBookmark(mark);
            m_lines.EnableControls();
        });
        for (m_lines.First(); !m_lines.Eof(); m_lines.Next()) {
            const QString code = m_lines.FieldByName(u"security_c"_s).AsString();
            if (code.isEmpty())
                continue;
            // One bound placeholder per code.
            const QString name = u"c"_s + QString::number(placeholders.size());
            placeholders << u':' + name;
            args.insert(name, code);
        }
    }
    bool required = false;
    // With no codes the list would be "in ()", which is not valid SQL in general, so the query is
    // skipped and the KPP is not required.
    if (!placeholders.isEmpty()) {
        TQuerySlot slot;
        required = !slot.Open(u"select security_c from securities where security_c in ("_s +
                                  placeholders.join(u", "_s) +
                                  u") and issuer_code = :issuer"_s,
                              args)
                        .IsEmpty();
    }
    m_kppRequired = required;
    SetComponentRequired(ui->frmAddInfo->edKPP(), required);
}

// Accepts the ASCII digits 0 to 9 only, whereas QChar::isDigit would also take digits of other
// scripts. Empty text returns true.
static bool reqFormDigitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Gathers all findings into one message and puts them to the user as a question. They are warnings
// rather than a barrier: answering No to "Исправить?" returns true and lets the dialog close with
// the data as typed.
bool TPaymentReqForm::ValidateRequisite()
{
    QString message;
    const auto required = [&message](const QLineEdit *edit, const QString &caption) {
        if (edit->text().trimmed().isEmpty())
            message += u"\r\nПоле «%1» должно быть заполнено"_s.arg(caption);
    };
    const auto digits = [&message](const QLineEdit *edit, const QString &caption) {
        // Empty text is left to the required check, so a blank field is not reported twice. The
        // text is not trimmed here, so a space inside or around a number counts as a wrong
        // character.
        if (!edit->text().isEmpty() && !reqFormDigitsOnly(edit->text()))
            message += u"\rПоле «%1» допускает ввод только числовых значений"_s.arg(caption);
    };
    if (m_rouble) {
        const TfrmRubleRequisitions &frame = *ui->frmRubleRequisitions;
        required(frame.edBankName(), u"Наименование банка"_s);
        required(frame.edBankBIC(), u"БИК банка"_s);
        required(frame.edBankCorr(), u"Корр./счет банка"_s);
        required(frame.edINN(), u"ИНН"_s);
        required(frame.edPayName(), u"Наименование"_s);
        required(frame.edPayAccoun(), u"Номер счета"_s);
        digits(frame.edBankBIC(), u"БИК банка"_s);
        digits(frame.edBankCorr(), u"Корр./счет банка"_s);
        digits(frame.edPayAccoun(), u"Номер счета"_s);
        // The KPP is asked for only where the user can see it (destination "05").
        const QLineEdit *kpp = ui->frmAddInfo->edKPP();
        // isVisibleTo(this) tells whether the edit would be seen when the dialog is shown, so the
        // answer does not depend on the dialog being on screen at that moment.
        if (m_kppRequired && kpp->isVisibleTo(this) && kpp->text().trimmed().isEmpty())
            message += u"\r\nПоле «КПП» должно быть заполнено (для ценных бумаг, у которых "
                       "эмитентом является MS0093900000)"_s;
    } else {
        const TfrmCurrencyReq &frame = *ui->frmCurrencyReq;
        if (frame.ceCurrencyCode()->text().trimmed().isEmpty())
            message += u"\r\nПоле «Код валюты» должно быть заполнено"_s;
        required(frame.edOwAcc(), u"Номер счета"_s);
        // Either number is enough; the message appears only when both are blank.
        if (frame.edOwnerInn()->text().trimmed().isEmpty() &&
            frame.edOwnerIin()->text().trimmed().isEmpty())
            message += u"\r\nХотя бы одно из полей ИНН и ИИН должно быть заполнено"_s;
        digits(frame.edOwBBic(), u"БИК банка (RUIG)"_s);
        digits(frame.edMdBBic(), u"БИК банка-посредника (RUIG)"_s);
    }
    if (message.isEmpty())
        return true;
    // Yes means the user wants to correct the data, so the result is inverted. The trim removes
    // the line breaks that each finding starts with.
    return !AskYes(message.trimmed() + u"\r\rИсправить?"_s, this);
}

// OK and Cancel both end here. Returning without calling the base method keeps the dialog open,
// while a Cancel passes straight through without validation.
void TPaymentReqForm::done(int result)
{
    // OK is disabled in read-only mode; nothing closes the dialog with it.
    if (result == Accepted && m_readOnly)
        return;
    if (result == Accepted && !m_readOnly && !ValidateRequisite())
        return;
    // Joins the date and KPP into the layout that LayoutAddInfo reads, for example
    // "05.03.2024КПП:123456789". It is written before the dialog closes because the row is posted
    // right after exec() returns. A row in browse state cannot take a value, so it is skipped.
    if (result == Accepted && !m_readOnly && m_rouble && m_destination == u"05"_s &&
        m_requisites.State() != TDataSetState::Browse) {
        const TfrmAddInfo &frame = *ui->frmAddInfo;
        m_requisites.FieldByName(u"add_info"_s)
            .SetValue(QString(frame.edFixDate()->date().toString(u"dd.MM.yyyy"_s) + u"КПП:"_s +
                              frame.edKPP()->text()));
    }
    TfrmBaseDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// The lines

void TPaymentReqForm::editLine(bool added)
{
    Q_UNUSED(added)
    EditPaymentReqSec(m_lines, m_readOnly, m_linesModified, m_destination, m_rouble);
    // The edited line may now name a different security, which can change whether the KPP is
    // required.
    RefreshKppRequirement();
}

void TPaymentReqForm::bt_AddClick()
{
    if (m_readOnly)
        return;
    m_lines.Append();
    m_lines.FieldByName(u"doc_id"_s).SetValue(m_docId);
    m_lines.FieldByName(u"pay_req_id"_s).SetValue(m_payReqId);
    // The keys are filled before the line dialog opens, tying the new line to this requisite. The
    // counter holds the last number given, so it is raised first: after 7 the line gets 8.
    m_lines.FieldByName(u"pay_req_sec_id"_s).SetValue(++m_lineCounter);
    editLine(true);
}

void TPaymentReqForm::bt_EditClick()
{
    if (m_lines.IsEmpty())
        return;
    // In read-only mode the line stays in browse state and the dialog is opened just to show it.
    if (!m_readOnly)
        m_lines.Edit();
    editLine(false);
}

void TPaymentReqForm::grdPaymentReqDblClick()
{
    // A double click follows the state of the edit button, so in read-only mode it does nothing.
    if (!m_lines.IsEmpty() && ui->bt_Edit->isEnabled())
        bt_EditClick();
}

void TPaymentReqForm::bt_DelClick()
{
    if (m_readOnly || m_lines.IsEmpty())
        return;
    m_lines.Delete();
    m_linesModified = true;
    RefreshKppRequirement();
}

// Takes the copy that RestoreSecLines puts back, so it must run before the user can change a line.
// Calling it again closes the old copy and starts a new one.
void TPaymentReqForm::SaveSecLines()
{
    qrPayReqSecSave->Close();
    // The columns of the lines, declared once.
    if (qrPayReqSecSave->FieldCount() == 0) {
        // The copy declares its fields in the same order as the lines. Both the comparison and the
        // restore match fields by index and rely on this.
        for (int i = 0; i < m_lines.FieldCount(); ++i) {
            const TField *field = m_lines.Field(i);
            qrPayReqSecSave->AddField(field->FieldName(), field->DataType(), field->Size());
        }
    }
    qrPayReqSecSave->Open();
    m_lines.DisableControls();
    const auto enable = qScopeGuard([this] { m_lines.EnableControls(); });
    for (m_lines.First(); !m_lines.Eof(); m_lines.Next()) {
        QList<QVariant> values;
        for (int i = 0; i < m_lines.FieldCount(); ++i)
            values << m_lines.Field(i)->Value();
        qrPayReqSecSave->AppendRecord(values);
    }
    // The scan ends past the last row, so the lines return to the first one, wherever they stood
    // before.
    m_lines.First();
}

// Compares by position, so the same rows in another order count as different. The row counts are
// compared first, which keeps the loop from reading past the end of the shorter set.
bool TPaymentReqForm::linesEqualSnapshot() const
{
    if (m_lines.RecordCount() != qrPayReqSecSave->RecordCount())
        return false;
    for (int row = 0; row < m_lines.RecordCount(); ++row)
        for (int i = 0; i < m_lines.FieldCount(); ++i)
            if (m_lines.RowValue(row, i) != qrPayReqSecSave->RowValue(row, i))
                return false;
    return true;
}

// Unchanged lines are left alone, so a Cancel without edits does not touch the dataset. Otherwise
// the lines are deleted and appended again from the copy, instead of being matched row by row.
void TPaymentReqForm::RestoreSecLines()
{
    if (linesEqualSnapshot())
        return;
    DeleteRequisiteLines(m_lines);
    m_lines.DisableControls();
    const auto enable = qScopeGuard([this] { m_lines.EnableControls(); });
    for (qrPayReqSecSave->First(); !qrPayReqSecSave->Eof(); qrPayReqSecSave->Next()) {
        m_lines.Append();
        for (int i = 0; i < qrPayReqSecSave->FieldCount(); ++i)
            m_lines.Field(i)->SetValue(qrPayReqSecSave->Field(i)->Value());
        m_lines.Post();
    }
}

// ---------------------------------------------------------------------------------------------
// Editing a requisite

static bool showPaymentReqForm(TDataSet &requisites, TDataSet &lines, int docId, int payReqId,
                               bool readOnly, const QString &destination, int &lineCounter,
                               bool &modified, bool rouble)
{
    TPaymentReqForm form(requisites, lines, docId, payReqId, lineCounter);
    // The snapshot precedes everything else, so it holds the lines as the caller passed them.
    form.SaveSecLines();
    form.SetRoubleMode(rouble);
    form.SetReadOnly(readOnly);
    form.SetDestination(destination);
    if (form.exec() == QDialog::Accepted) {
        // OK counts as a change even when nothing was typed, since the values are not compared.
        modified = true;
        if (requisites.State() != TDataSetState::Browse)
            requisites.Post();
        // The counter is handed back only after OK. After Cancel the lines added in the dialog are
        // gone, so the caller may give their numbers out again; max keeps the counter from going
        // down.
        lineCounter = std::max(lineCounter, form.LineCounter());
        return true;
    }
    if (readOnly)
        return false;
    if (requisites.State() == TDataSetState::Insert) {
        // Cancelling the insert discards the new row itself, but its lines are in a separate
        // dataset and have to be deleted explicitly.
        requisites.Cancel();
        DeleteRequisiteLines(lines);
        return false;
    }
    // The row was not posted while the dialog was open: cancelling its edit puts it back.
    if (requisites.State() != TDataSetState::Browse)
        requisites.Cancel();
    form.RestoreSecLines();
    return false;
}

// The requisite must already be in edit or insert state unless readOnly is set, because the dialog
// does not start an edit itself. On Cancel the state tells a new requisite, which is dropped with
// its lines, from an existing one, which is put back.
bool EditRoublePaymentRequisite(TDataSet &requisites, TDataSet &lines, int docId, int payReqId,
                                bool readOnly, const QString &destination, int &lineCounter,
                                bool &modified)
{
    return showPaymentReqForm(requisites, lines, docId, payReqId, readOnly, destination,
                              lineCounter, modified, true);
}

bool EditCurrencyPaymentRequisite(TDataSet &requisites, TDataSet &lines, int docId,
                                  int payReqId, bool readOnly, const QString &destination,
                                  int &lineCounter, bool &modified)
{
    return showPaymentReqForm(requisites, lines, docId, payReqId, readOnly, destination,
                              lineCounter, modified, false);
}

} // namespace tarn
