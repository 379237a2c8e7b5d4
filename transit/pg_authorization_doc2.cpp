/*
 * Edits one party of a transit document, a single row plus its identity documents, inside a
 * collapsible block. Open loads both datasets and binds the controls, and after that the row's
 * state decides what the handlers may do: most writes need it to be in edit state. Picking another
 * person code either replaces the party's data and documents with those of the contragents
 * directory or puts the old code back. Changes to the address or the kind of person flow back into
 * the required-field checks and the OGRN lock. Save writes the row and then the documents, and
 * reopens the row for editing.
 */
#include "pg_authorization_doc2.h"

#include "pg_party_row.h"
#include "ui_pg_authorization_doc2.h"

#include <directories/lists/person_reg_docs.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Longest party name kept, in UTF-16 units as QString counts them; mNameChange cuts longer text.
static constexpr int kPartyNameLength = 254;

// One of the two firm_or_person values that kind() recognises. Open gives it to a row it starts,
// so a new party begins as a legal entity.
static const QString &partyLegal()
{
    static const QString value = u"LEGL"_s;
    return value;
}
static const QString &partyIndividual()
{
    static const QString value = u"INDV"_s;
    return value;
}

// Sets up everything that does not depend on the party. Bindings to prefixed fields wait for Open,
// because the person type is not known here.
TfrmPg_AuthorizationDoc2::TfrmPg_AuthorizationDoc2(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmPg_AuthorizationDoc2>())
    , m_personDtl(new TQVTADOClientDataSet(this))
    , m_personRegDocs(new TQVTADOClientDataSet(this))
    , m_kinds(new QButtonGroup(this))
{
    ui->setupUi(this);
    ui->pnlHeader->SetContent(ui->pnlAll);
    ui->pnlHeader->SetOpen(false);

    SetupPartyCodeLookup(*ui->edPersonCode);
    SetupAccountTypeLookup(*ui->edAccountType, ui->edAccountTypeName, u"Тип счета"_s);
    TDBCodeEdit &account = *ui->edAccNumber;
    account.Columns().Clear();
    account.Columns().Add({u"account_code"_s, u"Код счета"_s, -60});
    account.Columns().Add({u"account_type"_s, u"Тип счета"_s, -40});
    account.SetCaptionDialog(u"Cчета контрагента"_s);
    TDBCodeEdit &country = *ui->edCountry;
    country.Columns().Clear();
    country.Columns().Add({u"country_code"_s, u"Код"_s, -20});
    country.Columns().Add({u"russian_name"_s, u"Наименование"_s, -80});
    country.SetNameEdit(ui->edCountryName);
    country.SetCaptionDialog(u"Страны"_s);
    country.SetNameNotFoundStr(u"Страна не определена"_s);
    country.SetSQLText(u"select country_code, russian_name from countries order by country_code"_s);

    // The labels of the details line up with those above them, and so do the code boxes.
    int labelWidth = 0;
    // The first pass finds the widest label and the second gives that width to all four, so the
    // boxes start at the same x even though the labels are in different layouts.
    for (const QLabel *label : {ui->lbPersonCode, ui->lbAccountType, ui->lbCountry, ui->lbAddress})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : {ui->lbPersonCode, ui->lbAccountType, ui->lbCountry, ui->lbAddress})
        label->setMinimumWidth(labelWidth);
    ui->layType->setColumnStretch(2, 1);

    m_kinds->addButton(ui->rbLegal);
    m_kinds->addButton(ui->rbIndividual);
    // These three columns carry no party prefix, so one binding serves every person type. The
    // prefixed ones are bound again on each Open.
    ds().Bind(ui->edIndex, u"postal_index"_s);
    ds().Bind(ui->edOGRN, u"ogrn"_s);
    ds().BindControl(ui->edAccNumber, u"account_number"_s);

    // Opening or closing changes the size hint, so the parent layout has to be told before the
    // window is repainted and the page hears of it.
    connect(ui->pnlHeader, &TCollapsibleHeader::Toggled, this, [this](bool open) {
        updateGeometry();
        if (QWidget *form = QApplication::activeWindow())
            form->update();
        Q_EMIT OpenChanged(open);
    });
    // Only a change of the code's text can mean a new person; other circumstances are ignored so
    // that they do not trigger the directory question.
    connect(ui->edPersonCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccDueToFastFind)
                    edPersonCodeCodeChange();
            });
    connect(ui->edAccNumber, &TCustomCodeEdit::codeChanged, this,
            &TfrmPg_AuthorizationDoc2::edAccNumberCodeChange);
    connect(ui->rbLegal, &QRadioButton::clicked, this, [this] { rgPersonTypeClick(partyLegal()); });
    connect(ui->rbIndividual, &QRadioButton::clicked, this,
            [this] { rgPersonTypeClick(partyIndividual()); });
    // These three boxes together decide whether country and address are required. The cast gives
    // the braced list a single element type, which its deduction needs.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->edCountry), ui->edAddress, ui->edIndex})
        connect(edit, &QLineEdit::textChanged, this, &TfrmPg_AuthorizationDoc2::edCountryChange);
    connect(ui->mName, &QPlainTextEdit::textChanged, this, &TfrmPg_AuthorizationDoc2::mNameChange);
    // The filter restricts typing in the index, blocks Enter in the name and prepares the account
    // query on focus; see eventFilter.
    ui->edIndex->installEventFilter(this);
    ui->mName->installEventFilter(this);
    ui->edAccNumber->installEventFilter(this);
}

TfrmPg_AuthorizationDoc2::~TfrmPg_AuthorizationDoc2() = default;

TCollapsibleHeader *TfrmPg_AuthorizationDoc2::pnlHideShow() const
{
    return ui->pnlHeader;
}
QWidget *TfrmPg_AuthorizationDoc2::pnlAll() const
{
    return ui->pnlAll;
}
QGroupBox *TfrmPg_AuthorizationDoc2::rgbType() const
{
    return ui->rgbType;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc2::edPersonCode() const
{
    return ui->edPersonCode;
}
QPlainTextEdit *TfrmPg_AuthorizationDoc2::mName() const
{
    return ui->mName;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc2::edAccountType() const
{
    return ui->edAccountType;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc2::edAccNumber() const
{
    return ui->edAccNumber;
}
QGroupBox *TfrmPg_AuthorizationDoc2::rgPersonType() const
{
    return ui->rgPersonType;
}
QRadioButton *TfrmPg_AuthorizationDoc2::rbLegal() const
{
    return ui->rbLegal;
}
QRadioButton *TfrmPg_AuthorizationDoc2::rbIndividual() const
{
    return ui->rbIndividual;
}
TfrmPersonRegDocs *TfrmPg_AuthorizationDoc2::frmPersonRegDocs() const
{
    return ui->frmPersonRegDocs;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc2::edCountry() const
{
    return ui->edCountry;
}
QLineEdit *TfrmPg_AuthorizationDoc2::edAddress() const
{
    return ui->edAddress;
}
QLineEdit *TfrmPg_AuthorizationDoc2::edIndex() const
{
    return ui->edIndex;
}
QLineEdit *TfrmPg_AuthorizationDoc2::edOGRN() const
{
    return ui->edOGRN;
}

// The prefixed name of a column the page's rules tell apart by party.
QString TfrmPg_AuthorizationDoc2::field(const char16_t *suffix) const
{
    // With person type R the suffix _country gives R_country. Until Open has set m_personType the
    // name comes out without a prefix.
    return m_personType + QStringView(suffix);
}

// Can be called again for another document or party: it resets the remembered state, rebinds the
// fields and reloads both datasets. The person type must be set before the first call of field(),
// and the remembered code before the dataset reaches the controls.
void TfrmPg_AuthorizationDoc2::Open(int tranzitDocId, bool readOnly, const QString &personType)
{
    CheckPartyPersonType(u"TfrmPg_AuthorizationDoc2"_s, personType);
    SkipNextCodeChange = false;
    m_rememberedPersonCode.clear();
    ui->pnlHeader->SetOpen(false);
    m_personType = personType;
    m_readOnly = readOnly;
    ReadOnlyMode = readOnly;

    ds().BindControl(ui->edPersonCode, field(u"_person_code"));
    ds().BindControl(ui->edCountry, field(u"_country"));
    ds().BindControl(ui->edAccountType, field(u"_account_type"));
    ds().Bind(ui->edAddress, field(u"_address"));
    ds().Bind(ui->mName, field(u"_person_name"));

    TQVTADOClientDataSet &party = *m_personDtl;
    // The first list holds the columns this frame reads under the party's prefix, such as
    // S_person_code. Those of the second list that it uses, such as ogrn and postal_index, are
    // read by their plain names.
    OpenPartyRow(party, tranzitDocId, personType,
                 {u"person_code"_s, u"account_type"_s, u"person_name"_s, u"country"_s,
                  u"address"_s},
                 {u"tranzit_doc_id"_s, u"person_dtl_id"_s, u"person_type"_s,
                  u"account_number"_s, u"depo_account"_s, u"firm_or_person"_s, u"reg_org"_s,
                  u"reg_num"_s, u"date_of_incorporation"_s, u"date_of_registration"_s,
                  u"reg_doc_type"_s, u"doc_type"_s, u"doc_part"_s, u"doc_num"_s, u"ogrn"_s,
                  u"who_r_out"_s, u"rat_o_date"_s, u"postal_index"_s});
    // An editable frame without a stored party starts one at once, so that person_dtl_id exists
    // before the documents are linked to it. A read-only frame stays empty.
    if (party.IsEmpty() && !readOnly) {
        AppendPartyRow(party, tranzitDocId, personType);
        party.FieldByName(u"firm_or_person"_s).SetValue(partyLegal());
        party.Post();
    }
    // Most handlers check rowEditing(), so the row is kept in edit state for as long as the frame
    // is editable.
    if (!party.IsEmpty() && !readOnly)
        party.Edit();
    // Stays 0 when a read-only frame has no party, and the document query below then runs with
    // person_id = 0.
    const int personDtlId = party.IsEmpty() ? 0 : party.FieldByName(u"person_dtl_id"_s).AsInteger();
    // Taken before SetDataSet fills the code box, so that PersonCodeChanged sees an equal code and
    // does not treat the stored person as a new choice.
    m_rememberedPersonCode =
        party.IsEmpty() ? QString() : party.FieldByName(field(u"_person_code")).AsString();
    m_indexList.clear();
    m_indexList.SetIndex(u"person_dtl_id"_s, personDtlId);

    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    // The list receives a pointer to the member, which is refilled on each Open and lives as long
    // as the frame.
    docs.SetIndexList(&m_indexList);
    docs.SetPersonType(personType);
    // A row without a recognised kind gets the document list of an individual. rgPersonTypeChange
    // leaves that choice alone while the kind is empty.
    docs.SetPersonKind(kind().isEmpty() ? partyIndividual() : kind());

    TQVTADOClientDataSet &documents = *m_personRegDocs;
    documents.Close();
    // The query below returns person_id under the alias person_dtl_id; this pair names the column
    // and its alias.
    documents.RenamedFields = {u"person_id"_s, u"person_dtl_id"_s};
    documents.SetUpdateTable(u"person_reg_docs"_s);
    documents.Params().Clear();
    documents.SetParam(u"person_type"_s, personType);
    documents.SetParam(u"person_dtl_id"_s, personDtlId);
    documents.OpenSQL(u"select person_reg_doc_id, person_id as person_dtl_id, person_type, "
                      "doc_type, doc_num, doc_ser, doc_date, org, doc_place, doc_type_name "
                      "from person_reg_docs "
                      "where person_type = :person_type and person_id = :person_dtl_id"_s,
                      DU()->Connection(), {u"person_reg_doc_id"_s});
    documents.SetReadOnly(readOnly);
    docs.SetDataSet(&documents);
    docs.SetReadOnly(readOnly);

    SetDataSet(&party);
    // The OGRN box is absent from this list because its state also depends on the kind of person;
    // lockOgrn sets it.
    SetControlsReadOnly({ui->edPersonCode, ui->edCountry, ui->edIndex, ui->edAccountType,
                         ui->edAddress, ui->edAccNumber, ui->mName},
                        readOnly);
    ui->rgPersonType->setEnabled(!readOnly);

    static const QMap<QString, QString> captions{
        {u"S"_s, u" Зарегистрированное лицо, передающее ценные бумаги "_s},
        {u"R"_s, u" Лицо, на счет которого должны быть зачислены ценные бумаги "_s},
        {u"D"_s, u" Зарегистрированное лицо, по счету которого запрашивается отчет "_s},
        {u"C"_s, u" Контрагент "_s}};
    SetCaption(captions.value(personType));
    // The radio buttons are not bound to the row, so they are set from it here, after the dataset
    // is in place.
    rgPersonTypeChange();
    // Checks outlive a single Open, so the test keeps a second call for the same person type from
    // adding the rule twice.
    if (!GetChecks().HasCheck(field(u"_account_type"), TCheckKind::ckRequired))
        GetChecks().AddCheck(field(u"_account_type"), u"Тип счета"_s, TCheckKind::ckRequired);
    ApplyChecks();
    lockOgrn();
}

void TfrmPg_AuthorizationDoc2::SetCaption(const QString &text)
{
    // The captions in Open have a space at each end; they are trimmed here, so Caption() returns
    // them without it.
    ui->pnlHeader->SetCaption(text.trimmed());
}

QString TfrmPg_AuthorizationDoc2::Caption() const
{
    return ui->pnlHeader->Caption();
}

// Brings the required fields in line with what the boxes show now. It runs on each change of the
// address boxes, so it must give the same result however often it is called.
void TfrmPg_AuthorizationDoc2::RebuildChecks()
{
    TCheckCollection &checks = GetChecks();
    if (!checks.HasCheck(field(u"_person_name"), TCheckKind::ckRequired))
        checks.AddCheck(field(u"_person_name"), u"Наименование зарегистрированного лица"_s,
                        TCheckKind::ckRequired);
    if (!checks.HasCheck(field(u"_account_type"), TCheckKind::ckRequired))
        checks.AddCheck(field(u"_account_type"), u"Тип счета"_s, TCheckKind::ckRequired);
    // Dropped first and added again only if needed: repeated calls do not pile up rules, and
    // emptying the address lifts them.
    checks.RemoveChecks(field(u"_country"));
    checks.RemoveChecks(field(u"_address"));
    const bool anyAddress = !ui->edIndex->text().isEmpty() || !ui->edCountry->text().isEmpty() ||
                            !ui->edAddress->text().isEmpty();
    // An address is all or nothing. With only the index typed, country and address both become
    // required; with all three boxes empty neither is.
    if (anyAddress) {
        checks.AddCheck(field(u"_country"), u"Страна"_s, TCheckKind::ckRequired);
        checks.AddCheck(field(u"_address"), u"Адрес"_s, TCheckKind::ckRequired);
    }
    ApplyChecks();
    lockOgrn();
}

// Posts and applies the party before its documents, which refer to it by person_dtl_id. If either
// step throws, the documents' modified mark is not cleared and the row is not reopened.
void TfrmPg_AuthorizationDoc2::Save()
{
    for (TQVTADOClientDataSet *rows : {m_personDtl, m_personRegDocs}) {
        if (!rows->Active())
            continue;
        if (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert)
            rows->Post();
        rows->ApplyUpdates();
    }
    ui->frmPersonRegDocs->ClearModified();
    // Post ended the edit state. Without this the next click on a kind would be reverted and a
    // chosen account would no longer set its type.
    if (!m_readOnly && m_personDtl->Active() && !m_personDtl->IsEmpty())
        m_personDtl->Edit();
}

bool TfrmPg_AuthorizationDoc2::rowEditing() const
{
    const TDataSetState state = m_personDtl->State();
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}

// The row counts only while it is in edit or insert state; the document list keeps its own mark,
// which Save clears.
bool TfrmPg_AuthorizationDoc2::IsModified() const
{
    return (rowEditing() && m_personDtl->Modified()) || ui->frmPersonRegDocs->Modified();
}

bool TfrmPg_AuthorizationDoc2::CheckData()
{
    // Both results are taken before they are combined. Joining the calls directly with && would
    // skip the frame's own checks whenever the documents fail.
    const bool documents = ui->frmPersonRegDocs->CheckData();
    const bool own = TFrameBaseTypeF::CheckData();
    return documents && own;
}

void TfrmPg_AuthorizationDoc2::ExpandBlock()
{
    TFrameBaseTypeF::ExpandBlock();
    // The header is clicked only when closed, so a block that is already open stays open.
    if (!ui->pnlHeader->IsOpen())
        pnlHideShowClick();
}

void TfrmPg_AuthorizationDoc2::pnlHideShowClick()
{
    ui->pnlHeader->Click();
}

bool TfrmPg_AuthorizationDoc2::IsOpen() const
{
    return ui->pnlHeader->IsOpen();
}

// Height the frame has or would have with the block open. When closed, the content and one spacing
// are added: a hint of 30, content of 200 and spacing of 6 give 236. When open, the hint already
// includes the content.
int TfrmPg_AuthorizationDoc2::FullHeight() const
{
    const int closed = sizeHint().height();
    return IsOpen() ? closed : closed + ui->pnlAll->sizeHint().height() + layout()->spacing();
}

void TfrmPg_AuthorizationDoc2::edPersonCodeCodeChange()
{
    // The flag swallows exactly one event, the one raised when the frame itself puts a code into
    // the box.
    if (SkipNextCodeChange) {
        SkipNextCodeChange = false;
        return;
    }
    PersonCodeChanged();
}

// Decides what a newly found code does to the row. A code the directory does not have is left in
// the box and changes nothing else. Otherwise the directory's data is taken, or the remembered
// code is restored.
void TfrmPg_AuthorizationDoc2::PersonCodeChanged()
{
    const QString code = ui->edPersonCode->text();
    // Showing the stored code (opening, a restored code) is no new person.
    if (!ui->edPersonCode->Found() || code == m_rememberedPersonCode || !m_personDtl->Active() ||
        m_personDtl->IsEmpty())
        return;
    // With no address and no documents there is nothing to lose, so the data is taken without
    // asking. The name and OGRN do not count here, although they are replaced too.
    const bool blank = !m_readOnly && ui->edCountry->text().isEmpty() &&
                       ui->edAddress->text().isEmpty() && ui->edIndex->text().isEmpty() &&
                       m_personRegDocs->IsEmpty();
    bool take = blank;
    // If the row holds data but is not being edited, the user is not asked and the old code comes
    // back.
    if (!blank && rowEditing())
        take = AskYes(u"Извлечь данные из справочника?"_s, this);
    if (take) {
        takeDirectoryData(code);
        return;
    }
    // Raised before the field and the box are written, since either write may raise the change
    // event that has to be ignored.
    SkipNextCodeChange = true;
    TField &codeField = m_personDtl->FieldByName(field(u"_person_code"));
    if (rowEditing() && codeField.AsString() != m_rememberedPersonCode)
        codeField.SetValue(m_rememberedPersonCode.isEmpty() ? QVariant()
                                                            : QVariant(m_rememberedPersonCode));
    ui->edPersonCode->setText(m_rememberedPersonCode);
    // The restored text raises no change event when the box already showed it.
    SkipNextCodeChange = false;
}

// Replaces the party's requisites and documents with the directory's. The select aliases match the
// row's field names, so for R the directory's name arrives as R_person_name.
void TfrmPg_AuthorizationDoc2::takeDirectoryData(const QString &code)
{
    // Set before the field is written: a change event from that write then finds the code already
    // remembered and does not start the takeover again.
    m_rememberedPersonCode = code;
    TQVTADOClientDataSet &party = *m_personDtl;
    if (!rowEditing())
        party.Edit();
    party.FieldByName(field(u"_person_code")).SetValue(code);
    // The prefix is one of the four person types Open accepts.
    TakeOverContragent(party,
                       u"c.f_or_p as firm_or_person, country_code as %1_country, c.postal_index, "
                       "c.postal_address as %1_address, name as %1_person_name, ogrn"_s.arg(
                           m_personType),
                       code);

    TQVTADOClientDataSet &documents = *m_personRegDocs;
    documents.DisableControls();
    // The previous person's documents go before the new ones are copied, so the two sets never
    // mix.
    while (!documents.IsEmpty()) {
        documents.First();
        documents.Delete();
    }
    documents.EnableControls();
    // The directory may have changed firm_or_person. The buttons and the document list follow it
    // while the list is still empty, and an OGRN just taken over for an individual is cleared.
    rgPersonTypeChange();

    const int personDtlId = party.FieldByName(u"person_dtl_id"_s).AsInteger();
    TQuerySlot source;
    TQVTQuery &docs = source.Open(
        u"select person_id, person_type, doc_type, doc_num, doc_ser, doc_date, org, doc_place, "
        "doc_type_name from contragents c, person_reg_docs prd where c.person_code = :code "
        "and prd.person_type = 'DR' and c.contragent_id = prd.person_id "
        "order by prd.person_reg_doc_id"_s,
        {{u"code"_s, code}});
    for (docs.First(); !docs.Eof(); docs.Next()) {
        documents.Append();
        // Each copy gets a new id and is tied to this party's row and person type, so the
        // directory's own document is not touched by later edits.
        documents.FieldByName(u"person_reg_doc_id"_s)
            .SetValue(GetCounterList(DU()->Connection()).NextId(u"person_reg_doc_id"_s));
        documents.FieldByName(u"person_dtl_id"_s).SetValue(personDtlId);
        documents.FieldByName(u"person_type"_s).SetValue(m_personType);
        for (const QString &name : {u"doc_type"_s, u"doc_num"_s, u"doc_ser"_s, u"doc_date"_s,
                                    u"org"_s, u"doc_place"_s, u"doc_type_name"_s})
            documents.FieldByName(name).SetValue(docs.FieldByName(name).Value());
        documents.Post();
    }
    TfrmPersonRegDocs &list = *ui->frmPersonRegDocs;
    list.SetMaxCount(list.MaxCount());
    // RebuildChecks reads the text of the boxes, not the row, so the controls have to show the new
    // address first.
    ds().Refresh();
    RebuildChecks();
}

// Builds the account query from what the boxes hold at this moment. It runs each time the account
// box gets focus, so a person or type changed since then is taken into account.
void TfrmPg_AuthorizationDoc2::edAccNumberEnter()
{
    QString sql = u"select ca.* from ContragentAccounts ca inner join contragents c "
                  "on ca.contragent_id = c.contragent_id where c.person_code = :person_code "_s;
    QVariantMap args{{u"person_code"_s, ui->edPersonCode->text()}};
    const QString accountType = ui->edAccountType->text();
    // An empty type sets no condition and lists all the person's accounts; choosing one then fills
    // in the type through edAccNumberCodeChange.
    if (!accountType.isEmpty()) {
        sql += u"and ca.account_type = :account_type "_s;
        args.insert(u"account_type"_s, accountType);
    }
    // Accounts not tied to a security (security_c null) stay in the list next to those of this
    // security.
    if (!SecurityCode.isEmpty()) {
        sql += u"and ((ca.security_c in ('', :security_c)) or (ca.security_c is null)) "_s;
        args.insert(u"security_c"_s, SecurityCode);
    }
    ui->edAccNumber->SetSQLText(sql, args);
}

// Makes the row's account type follow the chosen account. It does nothing if the account was not
// found, the row is not being edited or the lookup has no account_type column.
void TfrmPg_AuthorizationDoc2::edAccNumberCodeChange()
{
    TDBCodeEdit &account = *ui->edAccNumber;
    if (!account.Found() || !rowEditing())
        return;
    const TField *type = account.GetLookupDataSet().FindField(u"account_type"_s);
    if (!type)
        return;
    TField &rowType = m_personDtl->FieldByName(field(u"_account_type"));
    // Types that differ only in letter case count as equal, so the row is not changed for them.
    if (type->AsString().compare(rowType.AsString(), Qt::CaseInsensitive) != 0)
        rowType.SetValue(type->AsString());
}

// Kind of person in the row, trimmed, or an empty string when there is no row or the value is
// neither of the two known ones. Callers treat empty as undecided.
QString TfrmPg_AuthorizationDoc2::kind() const
{
    const TField *kindField = m_personDtl->Active() && !m_personDtl->IsEmpty()
                                  ? m_personDtl->FindField(u"firm_or_person"_s)
                                  : nullptr;
    const QString value = kindField ? kindField->AsString().trimmed() : QString();
    return value == partyLegal() || value == partyIndividual() ? value : QString();
}

void TfrmPg_AuthorizationDoc2::showKind()
{
    const QString current = kind();
    // Exclusive buttons cannot all be unchecked while the group is exclusive.
    m_kinds->setExclusive(false);
    ui->rbLegal->setChecked(current == partyLegal());
    ui->rbIndividual->setChecked(current == partyIndividual());
    m_kinds->setExclusive(true);
}

// The click has already moved the radio button, so a refusal must set it back from the row. The
// confirmation comes last in the condition, so the user is asked only when the change could be
// made. setChecked does not emit clicked, so showKind cannot lead back here.
void TfrmPg_AuthorizationDoc2::rgPersonTypeClick(const QString &wanted)
{
    if (m_readOnly || !rowEditing() || !ui->frmPersonRegDocs->ConfirmPersonKindChange(wanted)) {
        showKind();
        return;
    }
    m_personDtl->FieldByName(u"firm_or_person"_s).SetValue(wanted);
    rgPersonTypeChange();
}

// Brings the buttons, the document list and the OGRN in line with the row's kind. It only reads
// firm_or_person, so callers change that field first.
void TfrmPg_AuthorizationDoc2::rgPersonTypeChange()
{
    showKind();
    const QString current = kind();
    if (!current.isEmpty())
        ui->frmPersonRegDocs->SetPersonKind(current);
    const bool individual = current == partyIndividual();
    lockOgrn();
    // A read-only frame keeps showing a stored value. The null test avoids writing to the row when
    // there is nothing to clear.
    if (individual && !ReadOnlyMode && rowEditing() &&
        !m_personDtl->FieldByName(u"ogrn"_s).IsNull())
        m_personDtl->FieldByName(u"ogrn"_s).Clear();
}

// An individual has no OGRN. Marking the controls for the checks makes them editable again,
// so this follows every ApplyChecks.
void TfrmPg_AuthorizationDoc2::lockOgrn()
{
    SetControlsReadOnly({ui->edOGRN}, kind() == partyIndividual() || m_readOnly,
                        {.SetColor = true, .TabStop = true});
}

void TfrmPg_AuthorizationDoc2::edCountryChange()
{
    // The boxes can change before the first Open, when there is neither a row nor a field prefix.
    if (m_personDtl->Active())
        RebuildChecks();
}

// Keeps the name on one line and within the limit, also for pasted text, which does not pass
// through the key filter.
void TfrmPg_AuthorizationDoc2::mNameChange()
{
    QPlainTextEdit &name = *ui->mName;
    const QString text = name.toPlainText();
    if (text.size() <= kPartyNameLength && !text.contains(u'\n'))
        return;
    QString kept = text;
    // Replacing one character with one leaves the cursor position valid. With 300 characters and
    // the cursor at 280, the text is cut to 254 and the cursor goes to 254.
    kept.replace(u'\n', u' ');
    kept.truncate(kPartyNameLength);
    QTextCursor cursor = name.textCursor();
    const int position = std::min(int(cursor.position()), int(kept.size()));
    // This raises textChanged again; the nested call finds a text that fits and returns. It also
    // moves the cursor to the start, hence the restore below.
    name.setPlainText(kept);
    cursor = name.textCursor();
    cursor.setPosition(position);
    name.setTextCursor(cursor);
}

// Accepts digits, capital Latin letters and codes up to 32, which include space and control
// characters such as Backspace (8). So A passes and a (97) does not.
bool TfrmPg_AuthorizationDoc2::edIndexKeyPress(QChar key)
{
    static const QString allowed = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    return key.unicode() <= 32 || allowed.contains(key);
}

bool TfrmPg_AuthorizationDoc2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys without text, such as the arrows, fail the size test and pass through; the test
        // also protects front() from an empty string.
        if (watched == ui->edIndex && key->text().size() == 1 &&
            !edIndexKeyPress(key->text().front()))
            return true;
        if (watched == ui->mName && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true;
    }
    // The event is not consumed: the query is set first, and then the box handles its focus as
    // usual.
    if (watched == ui->edAccNumber && event->type() == QEvent::FocusIn)
        edAccNumberEnter();
    return TFrameBaseTypeF::eventFilter(watched, event);
}

} // namespace tarn
