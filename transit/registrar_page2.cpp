/*
 * Runs a page over three stores that share one transit version id: the body row, the table of
 * bases and the party frames. A derived page sets up the boxes, parties and basis list first,
 * since OpenRows and ShowRows dereference them; then OpenRows loads the data and ShowRows fills
 * the boxes from it. Changes of the issuer narrow the security lookup, and changes of the security
 * copy its directory data into the row and refresh the description. Saving, cancelling, closing
 * and the modified test each cover the bases besides what the base class handles.
 */
#include "registrar_page2.h"

#include "pg_authorization_doc2.h"
#include "pg_based_info.h"
#include "registrar_page_support.h"
#include "registrar_request_kinds.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <directories/lists/person_reg_docs.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/numeric_limit.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Returning true from an event filter stops the event, so a key press whose text is exactly "-"
// never reaches the box. Other events go on to the default handling.
class TNoMinusFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->text() == u"-"_s)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QObject *NoMinusKeyFilter(QObject *owner)
{
    return new TNoMinusFilter(owner);
}

TRegistrarPage2::TRegistrarPage2(const QString &bodyTable, bool oneIssuer, QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_bodyTable(bodyTable)
    , m_oneIssuer(oneIssuer)
    , m_bases(new TOrderBodyTable(this))
{
    tblOrder->SetTableName(bodyTable);
    m_bases->SetTableName(u"pg_based_info"_s);
}

// Covers a page destroyed without Close. The table is a child object, so QObject deletes it only
// after this body has run and the pointer is still valid here.
TRegistrarPage2::~TRegistrarPage2()
{
    if (m_bases->Active())
        m_bases->Close();
}

bool TRegistrarPage2::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

void TRegistrarPage2::SetupSecurityBoxes(const TRegistrarSecurityBoxes &boxes)
{
    // The issuer's name comes from the directory.
    SetControlLook(boxes.IssuerName, TControlLook::ReadOnly);
    // The security's name box is handed to the code box and gets no column binding below, unlike
    // the issuer's name.
    boxes.Security->SetNameEdit(boxes.SecurityName);
    SetupCodeLookup(*boxes.Currency, u"select * from currencies"_s, u"currency_code"_s,
                    u"name"_s, u"Валюта"_s);
    boxes.Quantity->SetPrecision(32);
    boxes.Quantity->SetScale(10);
    // Both parts of the fraction are whole numbers, hence scale 0, while the quantity above takes
    // decimals.
    for (TDBBCDStringEdit *part : {boxes.Numerator, boxes.Denominator}) {
        part->SetPrecision(32);
        part->SetScale(0);
    }
    boxes.Amount->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    // One filter object serves all three boxes; the page is its parent, so it lives as long as
    // they need it.
    QObject *noMinus = NoMinusKeyFilter(this);
    for (TDBBCDStringEdit *box : {boxes.Quantity, boxes.Numerator, boxes.Denominator})
        box->installEventFilter(noMinus);

    ds->BindControl(boxes.Issuer, u"issuer_code"_s);
    ds->Bind(boxes.IssuerName, u"issuer_name"_s);
    ds->BindControl(boxes.Security, u"issue_code"_s);
    ds->BindControl(boxes.Quantity, u"quantity_bcd"_s);
    ds->BindControl(boxes.Numerator, u"fraction_numerator"_s);
    ds->BindControl(boxes.Denominator, u"fraction_denominator"_s);
    ds->BindControl(boxes.Amount, u"deal_amount"_s);
    ds->BindControl(boxes.Currency, u"deal_currency_code"_s);
    ds->Bind(boxes.AddInfo, u"add_info"_s);

    m_issuer = boxes.Issuer;
    m_security = boxes.Security;
    m_description = boxes.Description;
    m_blockIndicator = boxes.BlockIndicator;
    m_issuer->SetNameNotFoundStr(u"Эмитент не найден"_s);
    connect(m_issuer, &TCustomCodeEdit::codeChanged, this, &TRegistrarPage2::issuerChanged);
    connect(m_security, &TCustomCodeEdit::codeChanged, this, &TRegistrarPage2::securityChanged);
    // The clicked signal comes from the user only: setChecked in ShowRows does not emit it, so
    // showing a stored value does not put the row into edit state.
    connect(m_blockIndicator, &QCheckBox::clicked, this, &TRegistrarPage2::blockIndicatorClicked);
}

// The container must already have a layout. The person type is kept beside the frame because
// OpenRows passes it on when it opens the party, and it also makes the object name distinct,
// provided each type is added once.
TfrmPg_AuthorizationDoc2 *TRegistrarPage2::AddParty(QWidget *container,
                                                    const QString &personType)
{
    auto *party = new TfrmPg_AuthorizationDoc2(container);
    party->setObjectName(u"frmPg_AuthorizationDoc"_s + personType);
    container->layout()->addWidget(party);
    m_parties.emplace_back(party, personType);
    return party;
}

void TRegistrarPage2::AddBasisList(QWidget *container)
{
    m_basisList = new TfrmBasedInfo(container);
    m_basisList->setObjectName(u"frmBasedInfo"_s);
    container->layout()->addWidget(m_basisList);
}

void TRegistrarPage2::RequireDocuments(TfrmPg_AuthorizationDoc2 &party, const QString &message)
{
    party.frmPersonRegDocs()->SetMinCount(1);
    party.frmPersonRegDocs()->MinCountMessage = message;
}

// Needs the basis list and the parties added beforehand. The version id comes from the page
// parameters; without parameters, or with text that is no number, it is 0. Key, read-only flag and
// connection are set on each table before it is opened, and a connection name already present is
// kept.
void TRegistrarPage2::OpenRows(int docId)
{
    SetDocID(docId);
    m_tranzitDocId = Params() ? Params()->GetStr(u"TranzitDocId"_s).toInt() : 0;
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    for (TOrderBodyTable *table : {tblOrder, m_bases}) {
        table->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
        table->SetReadOnly(readOnly);
        if (table->ConnectionName().isEmpty() && DU())
            table->SetConnectionName(DU()->Connection());
        table->Open();
    }
    // A version without a body row gets one here, with its key and a definite "No", so that the
    // check box has a value to show. A read-only page stays without a row.
    if (!readOnly && tblOrder->IsEmpty()) {
        tblOrder->Append();
        tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
        tblOrder->FieldByName(u"block_indicator"_s).SetValue(u"No"_s);
    }
    for (const auto &[party, personType] : m_parties) {
        party->Open(m_tranzitDocId, readOnly, personType);
        party->RebuildChecks();
    }
    // A new basis carries the transit version.
    m_indexList.SetIndex(u"tranzit_doc_id"_s, m_tranzitDocId);
    m_basisList->SetReadOnly(readOnly);
    m_basisList->SetDataSet(m_bases);
    m_basisList->SetIndexList(&m_indexList);
}

void TRegistrarPage2::CheckParties(std::initializer_list<TfrmPg_AuthorizationDoc2 *> parties)
{
    for (TfrmPg_AuthorizationDoc2 *party : parties)
        party->CheckData();
    m_basisList->CheckData();
}

// The issuer lookup is set up before issuerChanged runs, because that method asks the box whether
// its code was found and narrows the securities accordingly. The description comes last, from the
// row as it then stands.
void TRegistrarPage2::ShowRows()
{
    m_blockIndicator->setEnabled(!ParamIsYes(u"ReadOnly"_s));
    m_blockIndicator->setChecked(FieldText(u"block_indicator"_s) == u"Yes"_s);
    SetupRegistrarIssuerLookup(*m_issuer, Receiver());
    issuerChanged();
    ShowSecurityText();
}

// A true result means the caller may set fields: the row was browsing and is now edited, or it was
// already in edit or insert state. A closed or empty table gives false as well.
bool TRegistrarPage2::EditBody()
{
    if (ParamIsYes(u"ReadOnly"_s) || !tblOrder->Active() || tblOrder->IsEmpty())
        return false;
    if (tblOrder->State() == TDataSetState::Browse)
        tblOrder->Edit();
    return true;
}

// An empty or unknown code passes an empty string on, which lifts the narrowing of the securities.
// The issuer name in the row is then left as it was.
void TRegistrarPage2::issuerChanged()
{
    const QString fcsmCode = m_issuer->text();
    const bool found = !fcsmCode.isEmpty() && m_issuer->Found();
    SetupRegistrarSecurityLookup(*m_security, found ? fcsmCode : QString(), m_oneIssuer);
    if (found)
        TakeIssuerName(*tblOrder, fcsmCode, ParamIsYes(u"ReadOnly"_s));
}

void TRegistrarPage2::securityChanged()
{
    if (ParamIsYes(u"ReadOnly"_s) || !tblOrder->Active())
        return;
    // An empty or unknown code copies nothing, so the row keeps the security data it had; the
    // description below is refreshed either way.
    const QString code = m_security->text();
    if (!code.isEmpty() && m_security->Found())
        CopyRegistrarSecurityData(*tblOrder, m_bodyTable, m_tranzitDocId, code);
    ShowSecurityText();
}

void TRegistrarPage2::ShowSecurityText()
{
    m_description->setPlainText(tblOrder->Active() && !tblOrder->IsEmpty()
                                    ? RegistrarSecurityText(RegistrarSecurityOfRow(*tblOrder))
                                    : QString());
    // Each party gets the code from the row, not from the box, and an empty one when the row has
    // none.
    for (const auto &entry : m_parties)
        entry.first->SecurityCode = FieldText(u"issue_code"_s);
}

void TRegistrarPage2::blockIndicatorClicked(bool checked)
{
    if (EditBody())
        tblOrder->FieldByName(u"block_indicator"_s).SetValue(checked ? u"Yes"_s : u"No"_s);
}

void TRegistrarPage2::CheckBasisPresent(QWidget *basisPanel)
{
    if (m_bases->IsEmpty())
        SyntaxChecker().AddError(lvError, u"Должно быть заполнено хотя бы одно \"Основание\""_s,
                                 basisPanel, PageIndex());
}

// Two empty boxes pass. With a numerator of 1 and no denominator, both boxes go through the
// required check and the denominator is the one that fails it.
void TRegistrarPage2::CheckPair(QWidget *first, const QString &firstCaption, QWidget *second,
                                const QString &secondCaption)
{
    if (!AnyHasText({first, second}))
        return;
    CheckRequiredControl(first, firstCaption);
    CheckRequiredControl(second, secondCaption);
}

void TRegistrarPage2::CheckAddInfo(QPlainTextEdit *memo)
{
    if (const QString warning = AddInfoWarning(memo->toPlainText()); !warning.isEmpty())
        SyntaxChecker().AddError(lvWarning, warning, memo, -1);
}

// The base class does not know the bases table, so its pending rows are dropped separately.
void TRegistrarPage2::Cancel()
{
    TfrmBaseOrderView::Cancel();
    if (m_bases->Active())
        m_bases->CancelUpdates();
}

void TRegistrarPage2::Save()
{
    // The parties in the reverse of their order on the page, as they were always written.
    for (auto it = m_parties.rbegin(); it != m_parties.rend(); ++it)
        it->first->Save();
    // The bases are only written here; their changes count as accepted once SaveCommitted runs,
    // which must therefore follow a successful commit.
    if (m_bases->Active())
        m_bases->WritePending();
    TfrmBaseOrderView::Save();
}

// Stops at the first modified party. The bases have to be asked too, or a document with only a
// changed basis would look unmodified.
bool TRegistrarPage2::IsModified() const
{
    for (const auto &entry : m_parties) {
        if (entry.first->IsModified())
            return true;
    }
    return TfrmBaseOrderView::IsModified() || m_bases->HasPendingChanges();
}

void TRegistrarPage2::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    m_bases->AcceptWritten();
}

void TRegistrarPage2::Close()
{
    if (m_bases->Active())
        m_bases->Close();
    TfrmBaseOrderView::Close();
}

} // namespace tarn
