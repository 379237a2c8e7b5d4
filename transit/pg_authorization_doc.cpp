/*
 * Edits one party of a transit document and shows its registration or identity details as text.
 * Open comes first: it stores the person type and mode, binds the fields that depend on the type
 * and opens or appends the party row in m_personDtl. ApplyMode then sets the captions and the
 * lookup query, and RefreshRequisites copies the directory's details into the row. A changed code
 * may fill in the account, then refreshes the details and, after a fast find, the name. Save posts
 * whatever edit is still open.
 */
#include "pg_authorization_doc.h"

#include "pg_party_row.h"
#include "ui_pg_authorization_doc.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/code_edit/code_edit.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Writes the name found for the code into the given field, or a "not found" text when the lookup
// has no such code. Nothing happens while the edit is hidden, the data set is closed or empty, or
// the lookup has no "name" column.
void SyncNameFromLookup(TCustomCodeEdit &codeEdit, TDataSet &dataSet, const QString &fieldName)
{
    if (!codeEdit.isVisible() || !dataSet.Active() || dataSet.IsEmpty())
        return;
    QString name = u"Код не найден в справочнике"_s;
    if (codeEdit.Found()) {
        const TField *found = codeEdit.GetLookupDataSet().FindField(u"name"_s);
        if (!found)
            return;
        name = found->AsString();
    }
    TField &field = dataSet.FieldByName(fieldName);
    // An equal name is not written again, so a row in browse state is not put into edit for
    // nothing.
    if (field.AsString() == name)
        return;
    const TDataSetState state = dataSet.State();
    // EnsureEditState is asked only when the row is not already being edited or inserted. If it
    // refuses, the field keeps its value. An empty name is stored as null.
    if (state == TDataSetState::Edit || state == TDataSetState::Insert || EnsureEditState(dataSet))
        field.SetValue(name.isEmpty() ? QVariant() : QVariant(name));
}

TfrmPg_AuthorizationDoc::TfrmPg_AuthorizationDoc(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmPg_AuthorizationDoc>())
    , m_personDtl(new TQVTADOClientDataSet(this))
{
    ui->setupUi(this);
    // A party row reaches the database as soon as it is posted.
    m_personDtl->SetCachedUpdates(false);

    SetupPartyCodeLookup(*ui->cePersonCode);
    SetupAccountTypeLookup(*ui->edOwnerType, ui->Edit5, u"Тип счета Получателя"_s);
    ui->layType->setColumnStretch(2, 1);

    // These two column names are the same for each person type and can be bound once. The code and
    // the owner type carry the type in their column names, so Open binds them.
    ds().Bind(ui->DBMemo1, u"person_name"_s);
    ds().Bind(ui->edAccNumber, u"account_number"_s);
    connect(ui->cePersonCode, &TCustomCodeEdit::codeChanged, this,
            &TfrmPg_AuthorizationDoc::cePersonCodeCodeChange);
}

TfrmPg_AuthorizationDoc::~TfrmPg_AuthorizationDoc() = default;

QLabel *TfrmPg_AuthorizationDoc::lbType() const
{
    return ui->lbType;
}
QGroupBox *TfrmPg_AuthorizationDoc::rgbType() const
{
    return ui->rgbType;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc::cePersonCode() const
{
    return ui->cePersonCode;
}
QPlainTextEdit *TfrmPg_AuthorizationDoc::DBMemo1() const
{
    return ui->DBMemo1;
}
QLineEdit *TfrmPg_AuthorizationDoc::edAccNumber() const
{
    return ui->edAccNumber;
}
TDBCodeEdit *TfrmPg_AuthorizationDoc::edOwnerType() const
{
    return ui->edOwnerType;
}
QLineEdit *TfrmPg_AuthorizationDoc::Edit5() const
{
    return ui->Edit5;
}
QGroupBox *TfrmPg_AuthorizationDoc::rgbRekvName() const
{
    return ui->rgbRekvName;
}
QPlainTextEdit *TfrmPg_AuthorizationDoc::mmRekv() const
{
    return ui->mmRekv;
}

QString TfrmPg_AuthorizationDoc::field(const char16_t *suffix) const
{
    // With person type "S" and the suffix "_owner_type" this gives "S_owner_type".
    return m_personType + QStringView(suffix);
}

void TfrmPg_AuthorizationDoc::Open(int tranzitDocId, const QString &securityCode,
                                   const QString &personType, bool readOnly,
                                   TAuthorizationMode mode)
{
    // Checked before it is stored, because the type becomes part of column names and, in
    // cePersonCodeCodeChange, of the SQL text itself.
    CheckPartyPersonType(u"TfrmPg_AuthorizationDoc"_s, personType);
    m_securityCode = securityCode;
    m_personType = personType;
    m_readOnly = readOnly;
    m_mode = mode;
    ReadOnlyMode = readOnly;
    ds().BindControl(ui->cePersonCode, field(u"_person_code"));
    ds().BindControl(ui->edOwnerType, field(u"_owner_type"));

    TQVTADOClientDataSet &party = *m_personDtl;
    OpenPartyRow(party, tranzitDocId, personType, {u"person_code"_s, u"owner_type"_s},
                 {u"person_dtl_id"_s, u"tranzit_doc_id"_s, u"person_type"_s,
                  u"account_number"_s, u"person_name"_s, u"depo_account"_s,
                  u"firm_or_person"_s, u"reg_org"_s, u"reg_num"_s, u"date_of_incorporation"_s,
                  u"date_of_registration"_s, u"reg_doc_type"_s, u"doc_type"_s, u"doc_part"_s,
                  u"doc_num"_s, u"who_r_out"_s, u"rat_o_date"_s});
    party.SetReadOnly(readOnly);
    if (party.IsEmpty() && !readOnly) {
        // Left unposted: the row is written once the user has posted something into it.
        AppendPartyRow(party, tranzitDocId, personType);
    }
    SetDataSet(&party);
    SetControlsReadOnly({ui->cePersonCode, ui->edOwnerType, ui->edAccNumber}, readOnly);
    // The details are plain text rather than bound controls, so they have to be filled by hand
    // once the row is open.
    showRequisites();
}

// Needs the mode and person type that Open stored. In RegisteredPerson mode the lookup is limited
// to the given code; otherwise it covers the whole directory and personCode is not used. Person
// types other than "S" and "R" leave the label and the group title as they are.
void TfrmPg_AuthorizationDoc::ApplyMode(const QString &personCode)
{
    TDBCodeEdit &code = *ui->cePersonCode;
    if (m_mode == TAuthorizationMode::RegisteredPerson) {
        ui->lbType->setText(u"Наименование"_s);
        ui->rgbType->setTitle(u" Сведения о зарегистрированном лице "_s);
        code.SetCaptionDialog(u"Зарегистрированное лицо"_s);
        code.SetSQLText(u"select * from contragents where person_code = :person_code"_s,
                        {{u"person_code"_s, personCode}});
    } else {
        if (m_personType == u"S"_s) {
            ui->lbType->setText(u"Отправитель"_s);
            ui->rgbType->setTitle(u" Сведения об отправителе "_s);
        } else if (m_personType == u"R"_s) {
            ui->lbType->setText(u"Получатель"_s);
            ui->rgbType->setTitle(u" Сведения о получателе "_s);
        }
        code.SetSQLText(u"select * from contragents"_s);
        code.SetCaptionDialog(u"Контрагенты в реестрах/депозитариях"_s);
    }
    // Runs after the lookup query is set, since the refresh depends on whether the code edit finds
    // its code.
    RefreshRequisites();
}

void TfrmPg_AuthorizationDoc::RefreshRequisites()
{
    TQVTADOClientDataSet &party = *m_personDtl;
    const QString code = ui->cePersonCode->text();
    // Details are taken over only for a code the lookup knows and into an existing row that may be
    // edited. Otherwise the stored details are just shown again.
    if (!m_readOnly && ui->cePersonCode->Found() && !code.isEmpty() && party.Active() &&
        !party.IsEmpty()) {
        // The aliases turn the directory's column names into the party row's own, for example
        // docum_num into doc_num. A column added here needs an alias that exists in the row.
        const std::optional<QString> kind = TakeOverContragent(
            party,
            u"c.docum_type as doc_type, description as reg_doc_type, docum_ser as doc_part, "
            "docum_num as doc_num, who_r_out, rat_o_date, registr_num as reg_num, "
            "incorporation_dat as date_of_incorporation, regist_dat as date_of_registration, "
            "regist_org as reg_org"_s,
            code);
        if (kind) {
            // The kind's name is kept as far as the party's column holds it.
            TField &regDocType = party.FieldByName(u"reg_doc_type"_s);
            // With a column size of 50, a name of 60 characters keeps its first 50. A size of 0
            // gives no limit to cut to, so the name stays whole.
            if (regDocType.Size() > 0 && regDocType.AsString().size() > regDocType.Size())
                regDocType.SetValue(regDocType.AsString().left(regDocType.Size()));
            // The directory writes "LEGL" / "INDV" now; earlier databases hold "J" / "I".
            const QString firmOrPerson = *kind == u"I"_s || *kind == u"INDV"_s   ? u"person"_s
                                         : *kind == u"J"_s || *kind == u"LEGL"_s ? u"firm"_s
                                                                                 : QString();
            // A kind other than the four listed leaves the stored value alone, and an equal value
            // is not written again. showRequisites compares with exactly "firm" and "person", so
            // these words have to match there.
            TField &target = party.FieldByName(u"firm_or_person"_s);
            if (!firmOrPerson.isEmpty() && target.AsString() != firmOrPerson &&
                (party.State() != TDataSetState::Browse || EnsureEditState(party)))
                target.SetValue(firmOrPerson);
        }
    }
    showRequisites();
}

void TfrmPg_AuthorizationDoc::showRequisites()
{
    const TDataSet &party = *m_personDtl;
    // A closed or empty data set reads as empty text, so the kind matches neither branch below and
    // the "no data" text appears.
    const auto text = [&party](const QString &name) {
        return party.Active() && !party.IsEmpty() ? party.FieldByName(name).AsString() : QString();
    };
    const auto date = [&party](const QString &name) {
        // A null date is shown as nothing.
        if (!party.Active() || party.IsEmpty() || party.FieldByName(name).IsNull())
            return QString();
        return party.FieldByName(name).AsDateTime().toString(u"dd.MM.yyyy"_s);
    };
    const QString kind = text(u"firm_or_person"_s);
    if (kind == u"firm"_s) {
        // The values go into one arg() call, which replaces the markers in a single pass. Chained
        // calls would treat a "%2" inside a value as a marker.
        ui->mmRekv->setPlainText(
            u"Номер свидетельства о регистрации: %1\r\nДата регистрации: %2\r\nДата внесения в "
            "единый государственный реестр: %3\r\nНаименование органа, осуществившего "
            "регистрацию: %4"_s.arg(text(u"reg_num"_s), date(u"date_of_incorporation"_s),
                                    date(u"date_of_registration"_s), text(u"reg_org"_s)));
        ui->rgbRekvName->setTitle(u" Информация о регистрации "_s);
    } else if (kind == u"person"_s) {
        ui->mmRekv->setPlainText(
            u"Тип документа: %1\r\nСерия: %2\r\nНомер документа: %3\r\nКем выдан: %4\r\n"
            "Когда выдан: %5\r\n"_s.arg(text(u"doc_type"_s), text(u"doc_part"_s),
                                        text(u"doc_num"_s), text(u"who_r_out"_s),
                                        date(u"rat_o_date"_s)));
        ui->rgbRekvName->setTitle(u" Документ удостоверяющий личность "_s);
    } else {
        ui->mmRekv->setPlainText(u"Нет данных."_s);
        ui->rgbRekvName->setTitle(QString());
    }
}

void TfrmPg_AuthorizationDoc::Save()
{
    TQVTADOClientDataSet &party = *m_personDtl;
    // Post belongs only to an open edit or insert. With cached updates switched off in the
    // constructor, it is also the moment the row reaches the database.
    if (party.Active() &&
        (party.State() == TDataSetState::Edit || party.State() == TDataSetState::Insert))
        party.Post();
}

bool TfrmPg_AuthorizationDoc::IsModified() const
{
    const TQVTADOClientDataSet &party = *m_personDtl;
    // Being in edit or insert state is not enough; the data set must also report a change.
    return party.Active() && party.State() != TDataSetState::Browse && party.Modified();
}

bool TfrmPg_AuthorizationDoc::IsFieldEmptyAndEditable(const QString &fieldName) const
{
    const TQVTADOClientDataSet &party = *m_personDtl;
    // A row in browse state gives false even when the field is empty, so the automatic account is
    // filled only into a row already being edited or inserted.
    if (!party.Active() || party.State() == TDataSetState::Browse)
        return false;
    return party.FieldByName(fieldName).AsString().isEmpty() && !m_readOnly;
}

void TfrmPg_AuthorizationDoc::cePersonCodeCodeChange(TChangeCircumstances circumstances)
{
    TQVTADOClientDataSet &party = *m_personDtl;
    if (!party.Active())
        return;
    const QString code = ui->cePersonCode->text();
    // Both fields have to be empty, because the query delivers them as a pair. If the user has
    // entered only the account number, neither is overwritten.
    if (IsFieldEmptyAndEditable(field(u"_owner_type")) &&
        IsFieldEmptyAndEditable(u"account_number"_s)) {
        // A party without a security takes an account kept for no particular security.
        TQuerySlot slot;
        // The aliases produce the party row's own column names, "S_owner_type" for type "S", which
        // CopyRecord needs to find its targets. coalesce treats a null security like an empty one
        // on both sides. A party with a security takes only an account kept for that same
        // security.
        TQVTQuery &accounts =
            slot.Open(u"select account_code as account_number, account_type as %1_owner_type "
                      "from ContragentAccounts where person_code = :code "
                      "and coalesce(security_c, '') = coalesce(:security, '')"_s.arg(m_personType),
                      {{u"code"_s, code}, {u"security"_s, m_securityCode}});
        if (!accounts.IsEmpty())
            CopyRecord(party, accounts);
    }
    if (m_readOnly)
        return;
    RefreshRequisites();
    // The name is replaced only when the code changed through a fast find; after other changes
    // this step leaves the name field alone.
    if (circumstances == TChangeCircumstances::ccDueToFastFind)
        SyncNameFromLookup(*ui->cePersonCode, party, u"person_name"_s);
}

} // namespace tarn
