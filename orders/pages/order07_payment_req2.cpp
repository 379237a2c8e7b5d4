/*
 * Edits and checks one payment requisite of an order together with its security lines.
 * EditPaymentRequisite2 prepares the requisite dialog, has it take a snapshot of the requisite and
 * its lines, runs it, and then either posts the requisite or undoes what was done.
 * ValidateRequisite2 builds the same dialog without showing it, just to run its checks. The line
 * dialog edits the current line of the dataset it is given and narrows its lookups by group,
 * issuer and destination. Both dialogs judge input through one shared destination checker, whose
 * current destination or security group they switch before relying on it, and report into the
 * shared syntax checker.
 */
#include "order07_payment_req2.h"

#include "ui_order07_payment_req_form2.h"
#include "ui_order07_payment_req_sec2.h"

#include "order07_dest_rules.h"
#include "order07_payment_req2_frames.h"
#include "order_page_lookups.h"

#include <orders/edit_order_ruler.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/forms/directory_services.h>
#include <ui/forms/frame_base.h>
#include <ui/grid/filtered_grid.h>

#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An order whose "Receiver" parameter equals this code makes the line dialog list accounts through
// q_contrag instead of the accounts of clients.
const QString kDepositoryReceiver = u"QVT000000000"_s;
// For this destination the dictionary is settlements_centres, searched by bank_bic, instead of
// bank_props, searched by proper_cod, and CheckData also tests the first digits of pay_accoun.
const QString kSettlementDestination = u"09"_s;

QString req2FieldText(const TDataSet &dataSet, const QString &name)
{
    // A dataset without the field reads as empty text, so a caller can ask for rouble and currency
    // fields alike and needs no null test.
    const TField *field = dataSet.FindField(name);
    return field ? field->AsString().trimmed() : QString();
}

// Two parts of a rouble and a currency requisite joined, as the messages show them.
QString req2Joined(const TDataSet &row, const QString &currencyField, const QString &roubleField)
{
    // Meant for a pair of which one is empty: ow_b_swift empty and bank_bic "123456789" give
    // "123456789". Two filled values run together with no separator.
    return req2FieldText(row, currencyField) + req2FieldText(row, roubleField);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The line dialog

TPaymentReqSec2::TPaymentReqSec2(QWidget *parent)
    : TPaymentReqSec(parent)
    , ui2(std::make_unique<Ui::TPaymentReqSec2>())
{
    // The group and the issuer continue the grid of the base's rows.
    auto *grid = qobject_cast<QGridLayout *>(pnBody()->layout());
    // The base must have laid its body out as a grid with rows 3 and 4 free, apart from a spacer
    // that may stand in row 3.
    Q_ASSERT(grid);
    // A temporary parent for setupUi. The six widgets named below move into the base's grid, which
    // makes them children of the base's body, so they outlive the holder; a widget left in it
    // would be destroyed when the constructor ends.
    QWidget holder;
    ui2->setupUi(&holder);
    // The spacer occupies the row the group needs. removeItem does not delete it, so the same item
    // goes back in at row 5 across three columns, below the added rows.
    QLayoutItem *spacer = grid->itemAtPosition(3, 0);
    if (spacer)
        grid->removeItem(spacer);
    const QList<QList<QWidget *>> rows = {
        {ui2->lbSecType07, ui2->edSecType07, ui2->edSecType07Name},
        {ui2->lbIssuer, ui2->edIssuer, ui2->edIssuerName}};
    // Row 0, the group, lands in grid row 3 and row 1, the issuer, in grid row 4; label, code and
    // name keep columns 0 to 2.
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < 3; ++column) {
            ui2->layPayReqSec2->removeWidget(rows[row][column]);
            grid->addWidget(rows[row][column], 3 + row, column);
        }
    if (spacer)
        grid->addItem(spacer, 5, 0, 1, 3);
    for (QLineEdit *name : {ui2->edSecType07Name, ui2->edIssuerName})
        name->setMinimumWidth(260);
    for (TDBCodeEdit *code : {ui2->edSecType07, ui2->edIssuer})
        code->setMinimumWidth(150);
    setWindowTitle(u"Бумага/Счет/Раздел"_s);
    SetupCodeLookup(*ui2->edIssuer, u"select person_code, short_name from issuers"_s,
                    u"person_code"_s, u"short_name"_s, u"Эмитенты"_s, ui2->edIssuerName);
    SetupCodeLookup(*ui2->edSecType07,
                    u"select issue_type, issue_name from security_type_07 order by 1"_s,
                    u"issue_type"_s, u"issue_name"_s, u"Группы ц/б для выплаты доходов"_s,
                    ui2->edSecType07Name);
    Binder().BindControl(ui2->edSecType07, u"sec_type_07"_s);
    Binder().BindControl(ui2->edIssuer, u"issuer_code"_s);
    // The account, its section, the security, its group, the issuer.
    setTabOrder(ceDepoAccCode(), ceSection());
    setTabOrder(ceSection(), edSecCode());
    setTabOrder(edSecCode(), ui2->edSecType07);
    setTabOrder(ui2->edSecType07, ui2->edIssuer);

    connect(edSecCode(), &TCustomCodeEdit::codeChanged, this, [this] { securityChanged(); });
    connect(ui2->edIssuer, &TCustomCodeEdit::codeChanged, this, [this] { issuerChanged(); });
    // The group is handled when its edit is left, not at each keystroke, because groupLeft can
    // clear values of the line by the group's rules and a half-typed code must not cause that.
    connect(ui2->edSecType07, &QLineEdit::editingFinished, this, [this] { groupLeft(); });
    FormCreate();
}

// Defined here, where the generated Ui class is complete, as the unique_ptr needs that to delete
// it.
TPaymentReqSec2::~TPaymentReqSec2() = default;

TDBCodeEdit *TPaymentReqSec2::edSecType07() const { return ui2->edSecType07; }
TDBCodeEdit *TPaymentReqSec2::edIssuer() const { return ui2->edIssuer; }

// The base receives the dataset, the currency side, the destination and the read-only state first.
// The default group is written before the securities lookup is built and the edits are marked,
// since both of those steps read the group edit.
void TPaymentReqSec2::SetData(TDataSet *lines, bool rouble, const QString &destination,
                              bool readOnly)
{
    TPaymentReqSec::SetData(lines, rouble, destination, readOnly);
    m_line = lines;
    for (TDBCodeEdit *edit : {ui2->edSecType07, ui2->edIssuer})
        edit->SetReadOnly(readOnly);
    // The groups the destination admits; all of them, used or not, for a stored line shown.
    QString groups = u"select st.issue_type, st.issue_name from security_type_07 st inner join "
                     "range_bank_kinds rb on st.issue_type = rb.security_kind where "
                     "rb.destination = :dest"_s;
    if (!readOnly)
        groups += u" and st.in_use = 'Y' and rb.in_use = 'Y'"_s;
    ui2->edSecType07->SetSQLText(groups + u" order by 1"_s, {{u"dest"_s, destination}});
    if (!readOnly) {
        // A default is given only to an empty group whose edit is enabled, so a stored group is
        // not replaced. DefaultSecurityKind answers only for a destination with a single group in
        // use; with two it returns empty text and the field stays empty.
        if (lines && ui2->edSecType07->isEnabled() &&
            req2FieldText(*lines, u"sec_type_07"_s).isEmpty()) {
            const QString kind = DefaultSecurityKind(destination);
            if (!kind.isEmpty())
                lines->FieldByName(u"sec_type_07"_s).SetValue(kind);
        }
        const TParamStore *params = GetEditedOrderParams();
        // Without parameters of an edited order this is false, and the accounts of clients are
        // listed.
        const bool ownAccounts =
            params && params->GetStr(u"Receiver"_s) == kDepositoryReceiver;
        ceDepoAccCode()->SetSQLText(
            ownAccounts
                ? u"SELECT a.account_code, p.short_name FROM persons p INNER JOIN (q_contrag "
                  "INNER JOIN accounts a ON q_contrag.person_code = a.person_code) ON "
                  "p.person_code = a.person_code order by p.person_code"_s
                : u"SELECT a.account_code, p.short_name FROM persons p INNER JOIN accounts a "
                  "ON p.person_code = a.person_code where p.is_client = 'Y' order by "
                  "p.person_code"_s);
    }
    setSecuritiesLookup();
    MarkEdits();
    adjustSize();
}

void TPaymentReqSec2::MarkEdits()
{
    // The checker is shared and may still hold the group of another line. MarkControl takes the
    // issuer and security-code rules from it, so the group in the edit has to be made current
    // first.
    CheckerToDest().SetSecurityKind(ui2->edSecType07->text().trimmed());
    // MarkControl makes an edit writable unless its rule is "N", which would undo the read-only
    // state set by SetData.
    if (m_readOnly)
        return;
    MarkControl(edSecCode(), u"security_c"_s);
    MarkControl(ui2->edSecType07, u"sec_type_07"_s);
    MarkControl(ui2->edIssuer, u"issuer_code"_s);
    MarkControl(ceDepoAccCode(), u"depo_acc_c"_s);
    MarkControl(ceSection(), u"section_co"_s);
}

void TPaymentReqSec2::setSecuritiesLookup()
{
    // The securities of the requisite's currency, of the group (or the destination's used
    // groups) and of the issuer; every value bound. The columns are the shared lookup's.
    QString sql = u"select security_c, short_name, state_regi, issuer_code, sec_type_07, "
                  "isin_code, qvt_dcc_bridge from securities where "_s +
                  (m_rouble ? u"face_currency in ('RUB', 'RUR')"_s
                            : u"face_currency not in ('RUB', 'RUR')"_s);
    // Each value goes into the map in the same branch that adds its placeholder, so text and map
    // hold the same names. With group "G1" and no issuer the condition ends in sec_type_07 = :grp
    // and the map holds only grp; with neither, it holds only dest.
    QVariantMap args;
    const QString group = ui2->edSecType07->text().trimmed();
    const QString issuer = ui2->edIssuer->text().trimmed();
    if (!group.isEmpty()) {
        sql += u" and sec_type_07 = :grp"_s;
        args.insert(u"grp"_s, group);
    } else {
        sql += u" and sec_type_07 in (select rb.security_kind from range_bank_kinds rb where "
               "rb.destination = :dest and rb.in_use = 'Y')"_s;
        args.insert(u"dest"_s, m_destination);
    }
    if (!issuer.isEmpty()) {
        sql += u" and issuer_code = :iss"_s;
        args.insert(u"iss"_s, issuer);
    }
    edSecCode()->SetSQLText(sql + u" order by security_c"_s, args);
    // The issuer list follows the group alone, not the currency or the destination. Emptying the
    // group brings back the full list.
    if (group.isEmpty())
        ui2->edIssuer->SetSQLText(u"select person_code, short_name from issuers"_s);
    else
        ui2->edIssuer->SetSQLText(
            u"select distinct i.person_code, i.short_name from issuers i inner join securities "
            "s on i.person_code = s.issuer_code where s.sec_type_07 = :grp"_s,
            {{u"grp"_s, group}});
}

void TPaymentReqSec2::securityChanged()
{
    // A line in Browse state is not being edited, so a code that changes then must not write to
    // it.
    if (m_readOnly || !m_line || m_line->State() == TDataSetState::Browse)
        return;
    const QString code = edSecCode()->text().trimmed();
    // Emptying the security leaves the group and the issuer as they are; only a code that
    // securities does not have blanks them.
    if (code.isEmpty())
        return;
    TRecordSnapshot security;
    const bool found = GetSQLRecordFmt(
        u"select sec_type_07, issuer_code from securities where security_c = :code"_s,
        {{u"code"_s, code}}, security);
    const TCheckerToDest &checker = CheckerToDest();
    // For a security of group "G1" and issuer "I1" with the issuer rule at "N", the group is
    // written and the issuer is skipped. An unknown code writes null to both whatever the rules
    // say, because an empty value cannot break an "N".
    for (const QString &name : {u"sec_type_07"_s, u"issuer_code"_s}) {
        if (found && checker.RuleOfField(name) == u"N"_s)
            continue;
        m_line->FieldByName(name).SetValue(found ? GetVarFieldValue(security, name)
                                                 : QVariant());
    }
    // The group may have changed, and with it the rules for the issuer and the security code, so
    // the marks are renewed.
    MarkEdits();
}

void TPaymentReqSec2::issuerChanged()
{
    // Under issuer rule "O" a given issuer can make the group required and an emptied one lifts
    // that, so the group's mark has to follow the issuer's text.
    RefreshSecTypeRequired(ui2->edSecType07, ui2->edIssuer->text());
    setSecuritiesLookup();
}

void TPaymentReqSec2::groupLeft()
{
    // MarkEdits comes first because it makes the edit's group current in the checker, and the
    // clearing below goes by that group's rules. The lookup is rebuilt last: an issuer that was
    // just cleared must no longer narrow the securities.
    MarkEdits();
    if (!m_readOnly && m_line && m_line->State() != TDataSetState::Browse)
        CheckerToDest().ClearForbiddenOfKind(*m_line);
    setSecuritiesLookup();
}

// Every destination check stands to the left of "&& ok", so it runs even after an earlier one has
// failed and the user gets all findings in one pass. Swapping the operands would stop the checks
// at the first error.
bool TPaymentReqSec2::CheckData()
{
    bool ok = true;
    TCheckerToDest &checker = CheckerToDest();
    const QString account = ceDepoAccCode()->text().trimmed();
    // This holds whatever the destination's rules are: section "01" with no account is an error
    // even where both may be left empty.
    if (!ceSection()->text().trimmed().isEmpty() && account.isEmpty()) {
        SyntaxChecker().AddError(
            lvError, u"Заполение раздела счета допускается только при заполнении номера счета"_s,
            ceDepoAccCode(), -1);
        ok = false;
    }
    // CheckIssuer and CheckSecurity depend on the current group, and the text in the edit may not
    // have reached the checker yet.
    checker.SetSecurityKind(ui2->edSecType07->text().trimmed());
    ok = checker.CheckIssuer(ui2->edIssuer->text().trimmed(), ui2->edIssuer) && ok;
    ok = checker.CheckSecurityKind(ui2->edSecType07->text().trimmed(), ui2->edSecType07) && ok;
    ok = checker.CheckSecurity(edSecCode()->text().trimmed(), edSecCode()) && ok;
    ok = checker.CheckDepoAccount(account, ceDepoAccCode()) && ok;
    ok = checker.CheckSection(ceSection()->text().trimmed(), ceSection()) && ok;
    ok = checker.CheckCodeWord(account, ceDepoAccCode()) && ok;
    ok = CheckSecurityGroupIssuer(edSecCode()->text().trimmed(),
                                  ui2->edSecType07->text().trimmed(),
                                  ui2->edIssuer->text().trimmed(), ui2->edSecType07,
                                  edSecCode()) &&
         ok;
    ok = CheckDepoAccountEdit(ceDepoAccCode()) && ok;
    // Unlike the checks above, the base's own check is skipped once something has failed.
    return ok && TfrmBaseDialog::CheckData();
}

// ---------------------------------------------------------------------------------------------
// The requisite dialog

TPaymentReqForm2::TPaymentReqForm2(TDataSet &requisites, TDataSet &lines, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TPaymentReqForm2>())
    , m_requisites(requisites)
    , m_lines(lines)
{
    ui->setupUi(pnBody());
    SetHelpFile(u"BANK_REQV"_s);
    const TDirectoryServices &directories = DirectoryServices();
    // The frames are made as a pair or not at all. The methods below therefore test each frame for
    // null before using it.
    if (directories.CreateRubleRequisitesFrame && directories.CreateCurrencyRequisitesFrame) {
        m_rubleFrame = directories.CreateRubleRequisitesFrame(ui->pnRequisites);
        m_currencyFrame = directories.CreateCurrencyRequisitesFrame(ui->pnRequisites);
    }
    for (TFrameBaseTypeF *frame : {m_rubleFrame, m_currencyFrame}) {
        if (!frame)
            continue;
        ui->layRequisites2->addWidget(frame);
        // Both frames work on the same requisite row; SetMode decides which of them is visible.
        frame->SetDataSet(&m_requisites);
    }
    ui->frmAddInfo->ds().SetDataSet(&m_requisites);
    connect(ui->btPastFromDict, &QPushButton::clicked, this,
            &TPaymentReqForm2::btPastFromDictClick);
    // The edit serves only as a picker. Clearing it lets the same code be picked again as a new
    // change, and the test for empty text ignores the change that the clearing itself may signal.
    connect(ui->edDict, &TCustomCodeEdit::codeChanged, this, [this] {
        const QString code = ui->edDict->text();
        if (code.isEmpty())
            return;
        ChooseFromDictionary(code);
        ui->edDict->clear();
    });
    FormCreate();
}

TPaymentReqForm2::~TPaymentReqForm2() = default;

TfrmPayReqSec2 *TPaymentReqForm2::frmPayReqSec() const { return ui->frmPayReqSec; }
TfrmAddInfo2 *TPaymentReqForm2::frmAddInfo() const { return ui->frmAddInfo; }
QAbstractButton *TPaymentReqForm2::btPastFromDict() const { return ui->btPastFromDict; }
TCodeEdit *TPaymentReqForm2::edDict() const { return ui->edDict; }
int TPaymentReqForm2::LineCounter() const { return ui->frmPayReqSec->LineCounter(); }
bool TPaymentReqForm2::LinesModified() const { return ui->frmPayReqSec->IsModified(); }
QString TPaymentReqForm2::DestinationName() const { return ui->edDestName->text(); }

TFrameBaseTypeF *TPaymentReqForm2::RequisitesFrame() const
{
    // Mode 0 means rouble and any other value currency. The result can be null, so callers test
    // it.
    return m_mode == 0 ? m_rubleFrame : m_currencyFrame;
}

void TPaymentReqForm2::fitToContents()
{
    // The scroll box shows its contents whole while the screen has room for them.
    const QSize wanted = ui->pnScroll->sizeHint();
    // This size is used when there is no primary screen. With 1920x1040 available the room is
    // 1632x884; contents of 1200x1000 are then cut to 1200x884, since boundedTo limits width and
    // height separately, and the rest is scrolled.
    QSize room(1600, 900);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        room = screen->availableSize() * 0.85;
    ui->sbReqForm->setMinimumSize(wanted.boundedTo(room) + QSize(4, 4));
    adjustSize();
}

void TPaymentReqForm2::SetMode(int mode)
{
    m_mode = mode;
    if (m_rubleFrame)
        m_rubleFrame->setVisible(mode == 0);
    if (m_currencyFrame)
        m_currencyFrame->setVisible(mode != 0);
    // The title is written afresh, so a call after SetReadOnly would lose the view-only suffix.
    setWindowTitle(mode == 0 ? u"Реквизиты в рублях"_s : u"Реквизиты в валюте"_s);
    ui->frmPayReqSec->SetRouble(mode == 0);
    fitToContents();
}

void TPaymentReqForm2::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Passing false only stores the flag. It does not unlock what an earlier call with true has
    // locked.
    if (!readOnly)
        return;
    setWindowTitle(windowTitle() + u" [Только просмотр]"_s);
    SetOkEnabled(false);
    for (TFrameBaseTypeF *frame : {m_rubleFrame, m_currencyFrame})
        if (frame)
            frame->SetReadOnly(true);
    SetReadOnlyRecursive(ui->frmAddInfo, true);
    ui->frmPayReqSec->SetLinesReadOnly(true);
    ui->pnDict->hide();
}

void TPaymentReqForm2::SetDestination(const QString &destination)
{
    m_destination = destination;
    ui->frmAddInfo->SetDestination(destination);
    ui->frmPayReqSec->SetDestination(destination);
    ui->edDestCode->setText(destination);
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(
        u"select destination_name from o_dest_types where dest_type_id = :dest"_s,
        {{u"dest"_s, destination}});
    QPalette palette = ui->edDestName->palette();
    QFont font = ui->edDestName->font();
    // An unknown destination is a warning here, not a refusal: the dialog stays usable. The known
    // case resets palette and font so that an earlier warning's colours do not remain.
    if (!row.IsEmpty()) {
        ui->edDestName->setText(row.GetStr(u"destination_name"_s));
        palette = QPalette();
        font.setBold(false);
        // The choice is limited to the currencies range_bank_cur gives the destination, less RUB,
        // which CheckData rejects in a currency requisite. For an unknown destination the list is
        // left as it was.
        if (m_currencyFrame) {
            if (auto *currency = qobject_cast<TCustomCodeEdit *>(
                    FindComponentByField(m_currencyFrame, u"currency_c"_s)))
                currency->SetSQLText(
                    u"select c.currency_code, c.name from currencies c inner join "
                    "range_bank_cur rb on c.currency_code = rb.currency_code where "
                    "rb.destination = :dest and rb.currency_code <> 'RUB' order by "
                    "c.currency_code"_s,
                    {{u"dest"_s, destination}});
        }
    } else {
        ui->edDestName->setText(
            u"Назначение не определено, поручение может быть не исполнено"_s);
        palette.setColor(QPalette::Base, Qt::red);
        palette.setColor(QPalette::Text, Qt::yellow);
        font.setBold(true);
    }
    ui->edDestName->setPalette(palette);
    ui->edDestName->setFont(font);
    fitToContents();
}

void TPaymentReqForm2::SetData(int docId, int payReqId, int lineCounter)
{
    m_docId = docId;
    m_payReqId = payReqId;
    TfrmPayReqSec2 &frame = *ui->frmPayReqSec;
    frame.SetData(&m_lines, docId, payReqId);
    frame.SetLineCounter(lineCounter);
    frame.SetLinesReadOnly(m_readOnly);
    // The frame was told the destination and the currency side before it had its lines, so both
    // are passed again now that it has them.
    frame.SetDestination(m_destination);
    frame.SetRouble(m_mode == 0);
    setupDictionary();
    fitToContents();
}

// The layout matters to RestoreData: index 0 is the requisite and the lines follow from index 1,
// so three lines give four entries. Only the lines the dataset shows at this moment are saved.
void TPaymentReqForm2::GetData()
{
    m_saved.clear();
    m_saved.append(SaveRecordValues(m_requisites));
    m_lines.DisableControls();
    // Controls are enabled again on every way out, an exception included. The guard acts after
    // First below, so they come back with the cursor on the first line.
    const auto enable = qScopeGuard([this] { m_lines.EnableControls(); });
    for (m_lines.First(); !m_lines.Eof(); m_lines.Next())
        m_saved.append(SaveRecordValues(m_lines));
    m_lines.First();
}

void TPaymentReqForm2::RestoreData()
{
    // Without a snapshot nothing may be touched, because the lines are deleted below before they
    // are rebuilt from it.
    if (m_saved.isEmpty())
        return;
    RestoreRecordChanges(m_requisites, m_saved.first());
    // Lines are not compared one by one. Dropping the current ones and appending the saved ones
    // removes added lines, brings back deleted ones and undoes changes in one go.
    DeleteRequisiteLines(m_lines);
    m_lines.DisableControls();
    const auto enable = qScopeGuard([this] { m_lines.EnableControls(); });
    for (qsizetype i = 1; i < m_saved.size(); ++i) {
        m_lines.Append();
        RestoreRecord(m_lines, m_saved.at(i));
        m_lines.Post();
    }
}

void TPaymentReqForm2::setupDictionary()
{
    TCodeEdit &dict = *ui->edDict;
    TCodeEditColumns &columns = dict.Columns();
    columns.Clear();
    if (m_destination == kSettlementDestination) {
        ui->btPastFromDict->setText(u"Выбрать РЦ из справочника"_s);
        dict.SetCaptionDialog(u"Расчетные центры ОРЦБ"_s);
        columns.Add({u"bank_name"_s, u"Название банка"_s, -30});
        columns.Add({u"bank_city"_s, u"Город Банка получателя"_s, -30});
        columns.Add({u"bank_bic"_s, u"БИК"_s, -20});
        columns.Add({u"bank_corr"_s, u"Счет № (корреспондентский)"_s, -20});
        dict.SetSQLText(u"select * from settlements_centres"_s);
        // The settlement centre's name, city and correspondent account come only from the
        // directory (or by the BIC): the frame's own checks of them go, the rest stay applied.
        if (m_rubleFrame && m_mode == 0) {
            // The removed checks and locked edits are not restored here, so a dialog prepared for
            // this destination should not be switched to another one.
            const QStringList fromDirectory{u"bank_name"_s, u"bank_city"_s, u"bank_corr"_s};
            for (const QString &name : fromDirectory)
                m_rubleFrame->GetChecks().RemoveChecks(name);
            m_rubleFrame->ApplyChecks();
            for (const QString &name : fromDirectory)
                if (QWidget *edit = FindComponentByField(m_rubleFrame, name))
                    SetComponentState(edit, true, false, true);
            // The unique connection keeps a second SetData from making bicLeft run twice for one
            // edit. Qt supports this for a member function, not for a lambda.
            if (auto *bic = qobject_cast<QLineEdit *>(
                    FindComponentByField(m_rubleFrame, u"bank_bic"_s)))
                connect(bic, &QLineEdit::editingFinished, this, &TPaymentReqForm2::bicLeft,
                        Qt::UniqueConnection);
        }
        return;
    }
    ui->btPastFromDict->setText(u"Выбрать платежные реквизиты из справочника"_s);
    dict.SetCaptionDialog(u"Участники расчетов. Платежные реквизиты"_s);
    columns.Add({u"proper_cod"_s, u"Код реквизитов"_s, -30});
    columns.Add({u"bank_nm"_s, u"Название банка"_s, -30});
    columns.Add({u"currency_c"_s, u"Код валюты"_s, -10});
    // Rouble rows keep bank code and account in bank_bic and pay_accoun, currency rows in
    // ow_b_swift and ow_acc, so the columns have to agree with the prop_curr filter below.
    columns.Add({m_mode == 0 ? u"bank_bic"_s : u"ow_b_swift"_s, u"BIC"_s, -30});
    columns.Add({m_mode == 0 ? u"pay_accoun"_s : u"ow_acc"_s, u"Счет"_s, -40});
    // bank_nm is computed for display: bank_name for prop_curr "R", otherwise the two name parts
    // joined by a space. copyRow passes it over unless the requisite has a field of that name.
    QString sql = u"select bp.*, CASE WHEN bp.prop_curr = 'R' THEN bp.bank_name ELSE "
                  "(bp.ow_bn_n1 || ' ' || bp.ow_bn_n2) END as bank_nm from trzt_contragents tc "
                  "inner join bank_props bp on (tc.trzt_contragent_id = bp.person_id and "
                  "bp.person_type = 'DO') where bp.prop_curr = :curr"_s;
    QVariantMap args{{u"curr"_s, m_mode == 0 ? u"R"_s : u"C"_s}};
    // Without an initiator the list holds the requisites of all persons that match the currency
    // side.
    if (!m_initiator.isEmpty()) {
        sql += u" and tc.person_code = :init"_s;
        args.insert(u"init"_s, m_initiator);
    }
    dict.SetSQLText(sql, args);
}

void TPaymentReqForm2::btPastFromDictClick()
{
    ui->edDict->ShowSelectDialog();
}

bool TPaymentReqForm2::frameHoldsData() const
{
    const TFrameBaseTypeF *frame = RequisitesFrame();
    // A missing frame counts as holding no data, so no question is asked for it.
    return frame && !IsRequisitionFrameEmpty(frame);
}

void TPaymentReqForm2::copyRow(const TRecordSnapshot &row, const QStringList &except)
{
    // The row is left in its edit or insert state; posting or cancelling it is up to
    // EditPaymentRequisite2.
    if (m_requisites.State() == TDataSetState::Browse)
        m_requisites.Edit();
    for (int i = 0; i < row.Count(); ++i) {
        // Names are lowered before the comparison, so except must be given in lower case: "DOC_ID"
        // becomes "doc_id" and is skipped. Columns the requisite lacks are passed over, while an
        // empty value in the row does overwrite a filled field.
        const QString name = row.Names().at(i).toLower();
        if (except.contains(name))
            continue;
        if (TField *field = m_requisites.FindField(name))
            field->SetValue(row.Value(i));
    }
}

bool TPaymentReqForm2::ChooseFromDictionary(const QString &code)
{
    if (m_readOnly)
        return false;
    TSqlDataSet &lookup = ui->edDict->GetLookupDataSet();
    if (!ui->edDict->OpenLookup())
        return false;
    // The key has to match the dictionary that setupDictionary chose for the destination.
    const QString codeField = m_destination == kSettlementDestination ? u"bank_bic"_s
                                                                      : u"proper_cod"_s;
    if (!lookup.Locate(codeField, code))
        return false;
    // The question comes only when the code has been found and the visible frame is filled.
    // Declining leaves the requisite unchanged.
    if (frameHoldsData() &&
        !AskYes(u"Данные, введенные вручную, при выборе реквизитов из cправочника не "
                "сохранятся.\rПродолжить?"_s,
                this))
        return false;
    // doc_id and pay_req_id tie the requisite to its order, so values from the dictionary row
    // would detach it; prop_curr likewise stays the requisite's own.
    copyRow(SaveRecordToVariant(lookup), {u"doc_id"_s, u"pay_req_id"_s, u"prop_curr"_s});
    return true;
}

void TPaymentReqForm2::bicLeft()
{
    if (m_readOnly || m_destination != kSettlementDestination)
        return;
    // The BIC is taken from the dataset, not from the edit, so it is the stored value that counts.
    const QString bic = req2FieldText(m_requisites, u"bank_bic"_s);
    TRecordSnapshot centre;
    // A BIC no settlement centre has leaves the requisite as it is.
    if (bic.isEmpty() || !GetSQLRecordFmt(u"select * from settlements_centres where bank_bic = "
                                          ":bic"_s,
                                          {{u"bic"_s, bic}}, centre))
        return;
    // No question is asked here, unlike in ChooseFromDictionary: a BIC that is found overwrites
    // the centre's other fields at once. The BIC itself was the search key and is left alone.
    copyRow(centre, {u"bank_bic"_s});
}

void TPaymentReqForm2::UpdateData()
{
    ui->frmAddInfo->UpdateData();
}

void TPaymentReqForm2::CheckBeforeSave(QString &errorText)
{
    if (TFrameBaseTypeF *frame = RequisitesFrame())
        frame->CheckBeforeSave(errorText);
    ui->frmPayReqSec->CheckBeforeSave(errorText);
    ui->frmAddInfo->CheckBeforeSave(errorText);
    // Each part is handed the same text in turn; trimming removes blanks and line breaks at its
    // ends, so text made only of those becomes empty.
    errorText = errorText.trimmed();
}

bool TPaymentReqForm2::CheckData()
{
    // Switches the shared checker to this dialog's destination before any part check runs, since
    // it may hold the destination of another requisite.
    TCheckerToDest &checker = GetCheckerToDest(m_destination);
    QWidget *grid = ui->frmPayReqSec->grdPaySec();
    bool ok = checker.CheckRequisiteLines(m_requisites, m_lines, grid);
    ok = TfrmBaseDialog::CheckData() && ok;
    ok = ui->frmPayReqSec->CheckData() && ok;
    ok = ui->frmAddInfo->CheckData() && ok;
    if (TFrameBaseTypeF *frame = RequisitesFrame())
        ok = frame->CheckData() && ok;
    TOrderSyntaxChecker &syntax = SyntaxChecker();
    if (m_lines.IsEmpty()) {
        syntax.AddError(lvError,
                        u"Для банковских реквизитов %1, %2 не указана область применения/номер "
                        "счета депо"_s.arg(req2Joined(m_requisites, u"ow_b_swift"_s,
                                                      u"bank_bic"_s),
                                           req2Joined(m_requisites, u"ow_acc"_s,
                                                      u"pay_accoun"_s)),
                        grid, -1);
        ok = false;
    }
    // Two lines are an error for this destination and one is accepted; none has already been
    // reported above.
    if (m_destination == u"08"_s && m_lines.RecordCount() > 1) {
        syntax.AddError(lvError,
                        u"Для %1 \"Назначения\" допустим только один блок области применения"_s
                            .arg(m_destination),
                        grid, -1);
        ok = false;
    }
    const QString currency = req2FieldText(m_requisites, u"currency_c"_s);
    QWidget *currencyEdit =
        RequisitesFrame() ? FindComponentByField(RequisitesFrame(), u"currency_c"_s) : nullptr;
    // The two currency findings exclude each other, so RUB in a currency requisite gives one
    // message, not two. A rouble requisite is asked about with an empty currency, because the
    // rouble flag alone decides there.
    if (m_mode != 0 && currency == u"RUB"_s) {
        syntax.AddError(lvError,
                        u"Недопустимо использовать валюту \"RUB\" в валютных реквизитах"_s,
                        currencyEdit, -1);
        ok = false;
    } else if (!IsCurrencyAllowed(m_destination, m_mode == 0,
                                  m_mode == 0 ? QString() : currency)) {
        syntax.AddError(lvError,
                        u"Для назначения \"%1\" не допускается указания валюты \"%2\""_s.arg(
                            m_destination, currency),
                        currencyEdit, -1);
        ok = false;
    }
    if (m_destination == kSettlementDestination) {
        // Only the first five characters are compared: "12345678901234567890" gives "12345". A
        // shorter account is passed whole.
        const QString prefix = req2FieldText(m_requisites, u"pay_accoun"_s).left(5);
        if (!IsBalanceAccountAllowed(prefix)) {
            syntax.AddError(
                lvError, u"Недопустимый номер балансового счета \"%1\""_s.arg(prefix),
                RequisitesFrame() ? FindComponentByField(RequisitesFrame(), u"pay_accoun"_s)
                                  : nullptr,
                -1);
            ok = false;
        }
    }
    return ok;
}

bool TPaymentReqForm2::Validate()
{
    return CheckData();
}

void TPaymentReqForm2::FormShow()
{
    TfrmBaseDialog::FormShow();
    // The constructor could only set a general topic, as the mode was not known then.
    SetHelpFile(m_mode == 0 ? u"RUB_REQV"_s : u"CUR_REQV"_s);
}

void TPaymentReqForm2::done(int result)
{
    // Accepting a read-only dialog does nothing and it stays open, even if the request does not
    // come from the disabled OK button. Only rejecting closes it.
    if (result == Accepted && m_readOnly)
        return;
    // The one-corporate-action rule starts afresh with the next check.
    CheckerToDest().ResetRegisterSpecif();
    TfrmBaseDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// Editing and checking a requisite

bool EditPaymentRequisite2(int mode, int payReqId, TDataSet &requisites, TParamStore &params,
                           bool &modified, int &lineCounter, TDataSet &lines)
{
    TPaymentReqForm2 form(requisites, lines);
    if (!form.Available()) {
        ShowWarning(u"Формы банковских реквизитов справочников недоступны: реквизиты не могут "
                    "быть изменены"_s);
        // A requisite just added is not kept without its fields.
        if (requisites.State() != TDataSetState::Browse)
            requisites.Cancel();
        return false;
    }
    const bool readOnly = params.GetBool(u"ReadOnly"_s);
    // The order counts. SetMode writes the title that SetReadOnly extends; SetData builds the
    // dictionary from the mode, destination and initiator and passes the read-only flag to the
    // lines. GetData comes last before exec, so the snapshot holds the state before the user's
    // changes.
    form.SetMode(mode);
    form.SetReadOnly(readOnly);
    form.SetDestination(params.GetStr(u"Destination"_s));
    form.SetInitiator(params.GetStr(u"Initiator"_s));
    form.SetData(params.GetInt(u"DocId"_s), payReqId, lineCounter);
    form.GetData();
    if (form.exec() == QDialog::Accepted) {
        if (requisites.State() != TDataSetState::Browse) {
            // A new requisite is a change even with nothing typed; an opened one only when a
            // field was set.
            if (requisites.State() == TDataSetState::Insert || requisites.Modified())
                modified = true;
            // Posting happens even when no field was set, as the row must leave its edit state.
            // modified is only ever raised here, so a change noted earlier by the caller is kept.
            requisites.Post();
        }
        modified = modified || form.LinesModified();
        lineCounter = std::max(lineCounter, form.LineCounter());
        return true;
    }
    // Numbers given to lines that were dropped are not given again.
    lineCounter = std::max(lineCounter, form.LineCounter());
    // The dialog was opened only for viewing, so there is nothing to put back.
    if (readOnly)
        return false;
    // Cancel drops just the new requisite. Its lines live in another dataset and would be left
    // behind without an owner, so they are deleted separately.
    if (requisites.State() == TDataSetState::Insert) {
        requisites.Cancel();
        DeleteRequisiteLines(lines);
        return false;
    }
    // Cancelling the requisite does not undo changes to its lines, so the snapshot is put back
    // first; after that a requisite still being edited is taken out of that state.
    form.RestoreData();
    if (requisites.State() != TDataSetState::Browse)
        requisites.Cancel();
    return false;
}

bool ValidateRequisite2(int mode, const QString &destination, int docId, TDataSet &lines,
                        TDataSet &requisites, int payReqId, QWidget *errorControl)
{
    TPaymentReqForm2 form(requisites, lines);
    // Without the requisite frames there is nothing to check with, and the requisite counts as
    // valid.
    if (!form.Available())
        return true;
    form.SetMode(mode);
    form.SetDestination(destination);
    // The line counter can be 0 because this dialog is never shown and its number is not handed
    // back.
    form.SetData(docId, payReqId, 0);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // Marks where this dialog's findings begin. With three findings already listed and two added,
    // from is 3 and only entries 3 and 4 are pointed at errorControl; the earlier ones keep their
    // own controls.
    const int from = checker.Results().Count();
    const bool ok = form.Validate();
    // The dialog's controls go with it: its findings point at errorControl.
    if (errorControl)
        checker.RebindErrors(from, errorControl, -1);
    return ok;
}

} // namespace tarn
