/*
 * Runs the dialogs that create transit documents. The base class owns what they share: the
 * outgoing number, the group with its type list, the refusal of incomplete input and the save
 * transaction. Each descendant builds its controls, hands the number and type boxes to the base,
 * and supplies CheckInput and SaveNewDocument. The registered factories make a dialog, then set
 * its group and, for the general one, its document kind; an accepted OK leads through CheckInput
 * and SaveData to a documents row and a tranzit_docs row that share one id. In the general dialog,
 * type, group, kind and recipient together decide whether a format version is needed and which one
 * is selected.
 */
#include "new_tranzit_forms.h"

#include "new_file_doc_form.h"
#include "ui_new_rzq_doc_form.h"
#include "ui_new_tranzit_form.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/system_params.h>
#include <documents/manager/doc_numbers.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>
#include <shell/main_window.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <xml/doc_versions.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Drawing and returning a number must name the same counter. Both transit dialogs use it, so their
// documents share one number sequence.
static constexpr char16_t kTranzitCounter[] = u"TRZT_NUM";

// The active transit types of the group; the codes are constants of GetTranzitGroupCodes.
static QString newTranzitTypeSql(TTranzitGroup group)
{
    // The codes are pasted into the statement as they come, so they must already form a quoted,
    // comma-separated SQL list.
    QString codes = GetTranzitGroupCodes(group);
    // A group without codes would give "in ()", which is a syntax error; a list holding one empty
    // literal keeps the statement valid.
    if (codes.isEmpty())
        codes = u"''"_s;
    // The order matters beyond display: SetTranzitGroup preselects the first record, which is
    // therefore the lowest type id.
    return u"select oc.order_type_id, oc.order_name from order_codes oc inner join "
           "order_descriptors od on oc.order_type_id = od.order_type_id where od.isactive = 'Y' "
           "and oc.doc_type = 'TRANZIT' and od.order_type_id in ("_s +
           codes + u") order by oc.order_type_id"_s;
}

// Sets up the type box for both dialogs. The memo that receives the type's name is more than
// display in TfrmNewTranzit, whose save may store its text as doc_code.
static void newTranzitSetupType(TCodeEdit &edit, QPlainTextEdit *memo)
{
    SetupCodeNameLookup(edit, u"order_type_id"_s, u"order_name"_s, u"Транзитный документ"_s,
                        nullptr, u"Наименование"_s);
    edit.SetCaptionCode(u"Тип"_s);
    edit.SetNameMemo(memo);
    edit.SetNameNotFoundStr(u"Код не найден"_s);
}

// ---------------------------------------------------------------------------------------------

TfrmBaseNewTranzit::TfrmBaseNewTranzit(QWidget *parent)
    : TfrmBaseDialog(parent)
{
    SetOkPermission(u"CREATE"_s);
}

TfrmBaseNewTranzit::~TfrmBaseNewTranzit() = default;

// Needs SetHeadControls to have run: the number is written through m_head, whose pointers are null
// until then.
void TfrmBaseNewTranzit::InitData()
{
    TfrmBaseDialog::InitData();
    m_newDocId = -1;
    m_head.Number->setText(DocCounters().NextValue(QString::fromUtf16(kTranzitCounter)));
}

void TfrmBaseNewTranzit::SetTranzitGroup(TTranzitGroup group)
{
    // The group has to be stored before the type list is touched. Preselecting a type fires
    // codeChanged, and TfrmNewTranzit's handler asks TranzitGroup() for the schema family and the
    // default version.
    m_group = group;
    m_head.Type->SetSQLText(newTranzitTypeSql(group));
    m_head.Type->SelectFirstRecord();
    setWindowTitle(CaptionOf(group));
}

QString TfrmBaseNewTranzit::CaptionOf(TTranzitGroup group) const
{
    return u"Подготовка "_s + GetTranzitGroupName(group, true);
}

// A refused OK does not end exec(), because done() then returns without reaching the base class;
// the result is true only after an accepted close.
bool TfrmBaseNewTranzit::Execute()
{
    return exec() == Accepted;
}

// What goes back is the text now in the number box, not a separately remembered value.
void TfrmBaseNewTranzit::ReturnNumber()
{
    DocCounters().ReturnValue(QString::fromUtf16(kTranzitCounter), m_head.Number->text());
}

void TfrmBaseNewTranzit::done(int result)
{
    // Only OK is checked, so a half-filled dialog can still be cancelled. The reasons are gathered
    // first and shown together: a missing sender and a wrong type give one warning with two " - "
    // lines below the heading.
    if (result == Accepted) {
        const QStringList reasons = CheckInput();
        if (!reasons.isEmpty()) {
            ShowWarning(u"Операция неприменима, по причине: \r\n"_s + reasons.join(u"\r\n"_s) +
                        u"\r\n"_s);
            // Leaving without the base call keeps the dialog open with the input intact.
            return;
        }
    }
    TfrmBaseDialog::done(result);
}

void TfrmBaseNewTranzit::SaveData()
{
    // An exception from SaveNewDocument leaves this scope before Commit, so a documents row
    // already inserted is rolled back along with the rest.
    TTransactionScope transaction;
    const int docId = SaveNewDocument();
    transaction.Commit();
    // Set only after the commit, so NewDocId() stays -1 when the save or the commit throws.
    m_newDocId = docId;
}

// To be called inside the transaction SaveData opens. The document starts in the status dsEdit,
// and its date is stored with the time 00:00 because the dialog asks for a day only.
int TfrmBaseNewTranzit::InsertTranzitDocument(const QDate &date) const
{
    return InsertDocument(TDocType::dtTranzit, m_head.Number->text(), TDocStatus::dsEdit,
                          QDateTime(date, QTime(0, 0)));
}

// ---------------------------------------------------------------------------------------------

TfrmNewTranzit::TfrmNewTranzit(QWidget *parent)
    : TfrmBaseNewTranzit(parent)
    , ui(std::make_unique<Ui::TfrmNewTranzit>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Подготовка транзитного документа"_s);
    // Must come before anything that draws the number or sets the group, since the base class
    // reaches both boxes only through these pointers.
    SetHeadControls({ui->ed_contr_d_id, ui->ed_ORDER_T_ID});
    newTranzitSetupType(*ui->ed_ORDER_T_ID, ui->Memo1);
    SetupCodeNameLookup(*ui->ed_contrag_c, u"person_code"_s, u"short_name"_s,
                        u"Возможные отправители"_s, ui->ed_contrag_c_name);
    ui->ed_contrag_c->SetNameNotFoundStr(u"Отправитель не найден"_s);
    ui->ed_contrag_c->SetSQLText(u"select * from persons"_s);
    SetupCodeNameLookup(*ui->ceRecipientCode, u"person_code"_s, u"short_name"_s,
                        u"Возможные получатели"_s, ui->edtRecipientCodeName);
    ui->ceRecipientCode->SetNameNotFoundStr(u"Получатель не найден"_s);
    SetComponentsRequired({ui->ed_contr_d_id, ui->ed_createdate, ui->ed_ORDER_T_ID}, true);
    // The type's lookup fires on every change, the preselection included.
    connect(ui->ed_ORDER_T_ID, &TCodeEdit::codeChanged, this,
            [this](TChangeCircumstances) { ed_ORDER_T_IDCodeChange(); });
    connect(ui->ceRecipientCode, &TCodeEdit::codeChanged, this,
            [this](TChangeCircumstances) { ceRecipientCodeCodeChange(); });
    ui->ed_contrag_c->installEventFilter(this);
    ui->ceRecipientCode->installEventFilter(this);
    FormCreate();
}

TfrmNewTranzit::~TfrmNewTranzit() = default;

void TfrmNewTranzit::InitData()
{
    TfrmBaseNewTranzit::InitData();
    ui->ed_createdate->SetDate(QDate::currentDate());
    ui->ed_contrag_c->SetCode(GetOwnCode());
    ui->ed_contr_d_id->setFocus();
    // Starts without a version; the type's change handler turns it on once a type that needs one
    // is selected.
    SetVersioned(false);
}

bool TfrmNewTranzit::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->ed_contrag_c || watched == ui->ceRecipientCode) &&
        event->type() == QEvent::FocusIn)
        ed_contrag_cEnter();
    // The focus event is only observed; the base class still gets it and decides whether it is
    // consumed.
    return TfrmBaseNewTranzit::eventFilter(watched, event);
}

void TfrmNewTranzit::ed_contrag_cEnter()
{
    SetupContragentCodeEdit(*ui->ed_contrag_c, QString::fromUtf16(kDepositoryParticipantCode));
}

// The base call comes first because it stores the group and fills the type list that the rest
// depends on. For a REPO request both parties are then set by the program and locked; another
// group opens them again.
void TfrmNewTranzit::SetTranzitGroup(TTranzitGroup group)
{
    TfrmBaseNewTranzit::SetTranzitGroup(group);
    const bool repo = group == TTranzitGroup::tgRepoRequest;
    if (repo) {
        ui->ed_contrag_c->SetCode(GetOwnCode());
        ui->ceRecipientCode->SetCode(GetControlVar(u"SYS"_s, u"ORGANIZER_CODE"_s,
                                                   u"Код организатора торгов"_s,
                                                   u"QVT000MOS000"_s, true));
    }
    SetComponentState(ui->ed_contrag_c, !repo, !repo, false);
    SetComponentState(ui->ceRecipientCode, !repo, !repo, false);
    // Run explicitly after the parties are set, so the recipient list and the version fit the
    // final group and recipient even if the preselection did not change the type code.
    ed_ORDER_T_IDCodeChange();
}

void TfrmNewTranzit::SetDocKind(TDocTypeExt kind)
{
    TfrmBaseNewTranzit::SetDocKind(kind);
    // The kind decides the schema family, the recipient's version column and the default version.
    // SetTranzitGroup has already worked these out for the initial dteOrder, so only dteRCI needs
    // them worked out again.
    if (kind == TDocTypeExt::dteRCI)
        ed_ORDER_T_IDCodeChange();
}

// Brings the version box and the recipient list in line with the type. The order is fixed:
// SetVersioned refills the box and leaves it unselected, the recipient's lookup is replaced, and
// only then can the version be chosen from that recipient.
void TfrmNewTranzit::ed_ORDER_T_IDCodeChange()
{
    const QString type = ui->ed_ORDER_T_ID->text();
    bool versioned = false;
    // The whole code must match: "4RESTR02" needs a version, "4RESTR03" does not.
    for (const char16_t *code : {u"4RESTR01", u"4RESTR02", u"4RESTR08", u"2200"})
        versioned = versioned || type == QStringView(code);
    SetVersioned(versioned);
    // Registrar documents may also go to the own organisation, which the union adds. Its two empty
    // version columns keep both halves of the union alike, and they make SelectDocVersion fall
    // back to the default.
    if (IsRegistrarDocType(type))
        ui->ceRecipientCode->SetSQLText(
            u"select person_code, short_name, version, mfun_version from q_registrators "
            "where sedparticipant = 'Y' union select person_code, short_name, '' as version, "
            "'' as mfun_version from q_persons where person_code = "
            "(select own_code from q_own_code)"_s);
    else
        ui->ceRecipientCode->SetSQLText(u"select * from q_deponents"_s);
    ceRecipientCodeCodeChange();
}

// The group is tested before the kind, so a REPO request keeps its own family even when the kind
// is dteRCI.
QString TfrmNewTranzit::schemaType() const
{
    if (TranzitGroup() == TTranzitGroup::tgRepoRequest)
        return u"CREDI_DEAL"_s;
    return DocKind() == TDocTypeExt::dteRCI ? u"PARTAD_RCI"_s : u"PARTAD"_s;
}

void TfrmNewTranzit::SetVersioned(bool versioned)
{
    m_versioned = versioned;
    ui->cbDocVersion->setVisible(versioned);
    ui->Label4->setVisible(versioned);
    // The box keeps its old items here; that does no harm because CheckInput and SaveNewDocument
    // look at it only while m_versioned is true.
    if (!versioned) {
        SetComponentState(ui->cbDocVersion, false, false, false);
        return;
    }
    QStringList versions;
    GetOrderTypeSchemaVersions(ui->ed_ORDER_T_ID->text(), versions, schemaType());
    ui->cbDocVersion->clear();
    ui->cbDocVersion->addItems(versions);
    // Nothing is selected until SelectDocVersion finds a match, and CheckInput refuses a versioned
    // type in that state.
    ui->cbDocVersion->setCurrentIndex(-1);
    if (TranzitGroup() == TTranzitGroup::tgRepoRequest) {
        // The REPO request has one format: chosen by the program, never shown.
        SetComponentState(ui->cbDocVersion, false, true, false);
        ui->cbDocVersion->setVisible(false);
        ui->Label4->setVisible(false);
    } else {
        SetComponentState(ui->cbDocVersion, true, true, false);
    }
}

// Reads the version from the recipient's row in the lookup: mfun_version for dteRCI, version
// otherwise. An unknown recipient, a lookup that does not open or a list without that column gives
// an empty string, which SelectDocVersion replaces by a default.
QString TfrmNewTranzit::GetRecipientVersion()
{
    TCodeEdit &recipient = *ui->ceRecipientCode;
    if (!recipient.Found() || !recipient.OpenLookup())
        return {};
    TSqlDataSet &rows = recipient.GetLookupDataSet();
    const QString column =
        DocKind() == TDocTypeExt::dteRCI ? u"mfun_version"_s : u"version"_s;
    const TField *field = rows.FindField(column);
    return field ? field->AsString() : QString();
}

void TfrmNewTranzit::SelectDocVersion(const QString &version)
{
    QString text = version;
    if (text.isEmpty()) {
        if (TranzitGroup() == TTranzitGroup::tgRepoRequest)
            text = u"1.0"_s;
        else if (DocKind() == TDocTypeExt::dteRCI)
            text = u"FRCI_08_02"_s;
        else
            text = u"1.2"_s;
    }
    // findText answers -1 for a version the box lacks, which clears the selection. For example, an
    // empty version with dteRCI becomes "FRCI_08_02"; if the box holds only "1.2", nothing is
    // selected and OK is refused.
    ui->cbDocVersion->setCurrentIndex(ui->cbDocVersion->findText(text, Qt::MatchExactly));
}

void TfrmNewTranzit::ceRecipientCodeCodeChange()
{
    if (m_versioned)
        SelectDocVersion(GetRecipientVersion());
}

QStringList TfrmNewTranzit::CheckInput() const
{
    QStringList reasons;
    if (ui->ed_contrag_c->text().trimmed().isEmpty())
        reasons << u" - Не указан отправитель документа"_s;
    if (ui->ceRecipientCode->text().trimmed().isEmpty())
        reasons << u" - Не указан получатель документа"_s;
    if (m_versioned && ui->cbDocVersion->currentIndex() < 0)
        reasons << u" - Не указана версия документа"_s;
    // Found() refers to the group's own list, so a type code typed by hand from outside that list
    // is refused.
    if (!ui->ed_ORDER_T_ID->Found())
        reasons << u" - Неправильный код операции"_s;
    return reasons;
}

int TfrmNewTranzit::SaveNewDocument()
{
    const QString type = ui->ed_ORDER_T_ID->text();
    // Comes first because the tranzit_docs row needs its id. If a later step throws, the
    // transaction in SaveData takes this row back too.
    const int docId = InsertTranzitDocument(ui->ed_createdate->Date());
    // Refuses a type that another workstation made inactive meanwhile.
    const int orderDescId = GetActiveOrderDescId(type);
    // Both stay null, and are bound as NULL, for a type without a version.
    QVariant docVersionId;
    QVariant docCode;
    if (m_versioned) {
        docVersionId = GetDocVersionId(orderDescId, ui->cbDocVersion->currentText());
        const QString name = ui->Memo1->toPlainText();
        // Only these two types under dteRCI store the type's name as doc_code; "4RESTR08" under
        // dteRCI gets a version id but a null doc_code.
        if (DocKind() == TDocTypeExt::dteRCI && (type == u"4RESTR01"_s || type == u"4RESTR02"_s) &&
            !name.isEmpty())
            docCode = name;
    }
    // The delivery limit is today's date at 00:00, whatever creation date was entered, and each
    // document gets a conversation id of its own.
    ExecSQLFmt(u"insert into tranzit_docs (doc_id, originator_code, store_in_qvt, encrypted, "
               "delivery_timed_out, max_delivery_time, order_desc_id, is_current, "
               "conversation_id, recipient_code, doc_version_id, doc_code) values (:doc_id, "
               ":originator, 'Y', 'N', 'Y', :max_delivery, :order_desc_id, 'Y', :conversation, "
               ":recipient, :doc_version_id, :doc_code)"_s,
               {{u"doc_id"_s, docId},
                {u"originator"_s, ui->ed_contrag_c->text()},
                {u"max_delivery"_s, QDateTime(QDate::currentDate(), QTime(0, 0))},
                {u"order_desc_id"_s, orderDescId},
                {u"conversation"_s, CreateGUIDString()},
                {u"recipient"_s, ui->ceRecipientCode->text()},
                {u"doc_version_id"_s, docVersionId},
                {u"doc_code"_s, docCode}});
    return docId;
}

// ---------------------------------------------------------------------------------------------

// The participant that is the RZQ bank's distribution centre; empty unless exactly one is.
static QString newRzqDistributionCentre()
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select tc.person_code from tranzit_contragents tc inner join distribution_centers dc "
        "on dc.person_code = tc.person_code where dc.distribution_center = 'RZQ'"_s);
    return query.RecordCount() == 1 ? query.GetStr(u"person_code"_s) : QString();
}

TfrmNewRZQDoc::TfrmNewRZQDoc(QWidget *parent)
    : TfrmBaseNewTranzit(parent)
    , ui(std::make_unique<Ui::TfrmNewRZQDoc>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Подготовка распоряжения в депозитарий"_s);
    SetHeadControls({ui->ed_contr_d_id, ui->ed_ORDER_T_ID});
    newTranzitSetupType(*ui->ed_ORDER_T_ID, ui->Memo1);
    SetupCodeNameLookup(*ui->_RECIPIENT_CODE, u"person_code"_s, u"name"_s,
                        u"Возможные получатели (участники транзита)"_s,
                        ui->RECIPIENT_CODE_name);
    ui->_RECIPIENT_CODE->SetNameNotFoundStr(u"Получатель не найден"_s);
    ui->_RECIPIENT_CODE->SetSQLText(
        u"select person_code, name from tranzit_contragents order by person_code"_s);
    SetupCodeNameLookup(*ui->_depositary_code, u"person_code"_s, u"name"_s,
                        u"Возможные конечные получатели"_s, ui->Edit1);
    ui->_depositary_code->SetNameNotFoundStr(u"Конечный получатель не найден"_s);
    // Only the participants that are distribution centres.
    ui->_depositary_code->SetSQLText(
        u"select tc.person_code, tc.name from tranzit_contragents tc inner join "
        "distribution_centers dc on dc.person_code = tc.person_code"_s);
    SetComponentsRequired({ui->ed_contr_d_id, ui->ed_createdate, ui->ed_ORDER_T_ID,
                           ui->_RECIPIENT_CODE, ui->_depositary_code},
                          true);
    FormCreate();
}

TfrmNewRZQDoc::~TfrmNewRZQDoc() = default;

// SetTranzitGroup sets the title from CaptionOf, so without this override the constructor's title
// would be replaced by the general wording.
QString TfrmNewRZQDoc::CaptionOf(TTranzitGroup) const
{
    return u"Подготовка распоряжения в депозитарий"_s;
}

void TfrmNewRZQDoc::InitData()
{
    TfrmBaseNewTranzit::InitData();
    ui->ed_createdate->SetDate(QDate::currentDate());
    const QString centre = newRzqDistributionCentre();
    // Both parties start as the same centre. If no participant or several qualify, both boxes stay
    // empty and CheckInput refuses OK until they are filled.
    ui->_depositary_code->SetCode(centre);
    ui->_RECIPIENT_CODE->SetCode(centre);
    ui->ed_contr_d_id->setFocus();
}

QStringList TfrmNewRZQDoc::CheckInput() const
{
    QStringList reasons;
    if (ui->_RECIPIENT_CODE->text().trimmed().isEmpty())
        reasons << u" - Не указан получатель поручения"_s;
    if (ui->_depositary_code->text().trimmed().isEmpty())
        reasons << u" - Не указан конечный получатель поручения"_s;
    if (!ui->ed_ORDER_T_ID->Found())
        reasons << u" - Неправильный код операции"_s;
    return reasons;
}

// Works in the same order as the general dialog: the documents row for the id, then the active
// descriptor, then the tranzit_docs row. This dialog has no sender box, so the originator is the
// own code.
int TfrmNewRZQDoc::SaveNewDocument()
{
    const int docId = InsertTranzitDocument(ui->ed_createdate->Date());
    const int orderDescId = GetActiveOrderDescId(ui->ed_ORDER_T_ID->text());
    // The delivery limit is a date, bound as one (it was once written as the locale's text).
    ExecSQLFmt(u"insert into tranzit_docs (doc_id, originator_code, recipient_code, "
               "store_in_qvt, encrypted, delivery_timed_out, max_delivery_time, order_desc_id, "
               "is_current, conversation_id, depositary_code) values (:doc_id, :originator, "
               ":recipient, 'Y', 'N', 'Y', :max_delivery, :order_desc_id, 'Y', :conversation, "
               ":depositary)"_s,
               {{u"doc_id"_s, docId},
                {u"originator"_s, GetOwnCode()},
                {u"recipient"_s, ui->_RECIPIENT_CODE->text()},
                {u"max_delivery"_s, QDateTime(QDate::currentDate(), QTime(0, 0))},
                {u"order_desc_id"_s, orderDescId},
                {u"conversation"_s, CreateGUIDString()},
                {u"depositary"_s, ui->_depositary_code->text()}});
    return docId;
}

// ---------------------------------------------------------------------------------------------

static TTranzitGroup newTranzitGroupOf(int tranzitKind)
{
    // The cast is valid only within this range: -1 throws, 0 passes. The upper bound relies on
    // tgRepoRequest being the last group; one added after it would be refused until the bound is
    // moved.
    if (tranzitKind < 0 || tranzitKind > static_cast<int>(TTranzitGroup::tgRepoRequest))
        throw EArgumentError(u"Неизвестная группа транзитных документов"_s);
    return static_cast<TTranzitGroup>(tranzitKind);
}

void RegisterNewTranzitDialogs()
{
    // The program entry may run more than once in one process (its tests): once is enough.
    TNewDocDialogs &dialogs = NewDocDialogs();
    if (!dialogs.Find(TNewDocDialogKind::Tranzit))
        dialogs.Register(TNewDocDialogKind::Tranzit, [](const TNewDocRequest &request) {
            // Each request makes a new dialog. The main form is its Qt parent, but the caller owns
            // it through the returned pointer and destroys it.
            auto dialog = std::make_unique<TfrmNewTranzit>(MainForm());
            // The group goes first: it fills the type list, and SetDocKind then reworks the
            // version for the type already selected.
            dialog->SetTranzitGroup(newTranzitGroupOf(request.TranzitKind));
            // The dialog tells only two kinds apart, so every kind other than dteRCI is treated as
            // dteOrder.
            dialog->SetDocKind(request.Kind == TDocTypeExt::dteRCI ? TDocTypeExt::dteRCI
                                                                    : TDocTypeExt::dteOrder);
            return std::unique_ptr<INewDocDialog>(std::move(dialog));
        });
    if (!dialogs.Find(TNewDocDialogKind::RZQDoc))
        dialogs.Register(TNewDocDialogKind::RZQDoc, [](const TNewDocRequest &) {
            auto dialog = std::make_unique<TfrmNewRZQDoc>(MainForm());
            // The group is fixed here, so the request's own TranzitKind is not consulted.
            dialog->SetTranzitGroup(TTranzitGroup::tgRZQ);
            return std::unique_ptr<INewDocDialog>(std::move(dialog));
        });
    if (!dialogs.Find(TNewDocDialogKind::FilesDoc))
        dialogs.Register(TNewDocDialogKind::FilesDoc, [](const TNewDocRequest &) {
            return std::unique_ptr<INewDocDialog>(std::make_unique<TfrmNewFileDoc>(MainForm()));
        });
}

} // namespace tarn
