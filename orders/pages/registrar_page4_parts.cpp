/*
 * Keeps the data that lies beside an order's body row: the bases, the receiver's identity
 * documents and the list of securities offered for the settlement place. OpenLists comes first,
 * since it makes the documents table that BindReceiver hands to the receiver's frame. Writing,
 * accepting, cancelling and closing then go to the bases and, where there is a receiver, to its
 * documents. A page without a receiver uses the bases and securities alone.
 */
#include "registrar_page4_parts.h"

#include "client_requisites_frames.h"
#include "order_doc_bases.h"
#include "registrator_code_frame.h"
#include "settlement_rules.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <orders/base_order_view.h>
#include <orders/order_body_table.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/forms/directory_services.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The identity documents of an order's receiver: the rows of person_reg_docs of person type
// "O" whose person_id is the document (other person types share the ids of other tables).
class TOrderPersonDocsTable final : public TOrderBodyTable
{
public:
    using TOrderBodyTable::TOrderBodyTable;

protected:
    // The added text starts with "and" and ends with the ordering, so the base statement must
    // already have a where clause and no order of its own. Without the type condition, document 15
    // would also show the papers of another kind of person with id 15.
    TStatement EffectiveStatement() const override
    {
        TStatement statement = TOrderBodyTable::EffectiveStatement();
        statement.Sql += u" and person_type = 'O' order by person_id, person_reg_doc_id"_s;
        return statement;
    }
};

} // namespace

TRegistrarPage4Parts::TRegistrarPage4Parts(TfrmBaseOrderView &page, TfrmOrderDocBases &bases,
                                           TFrameRegistratorCode &place,
                                           TCustomCodeEdit &security)
    : m_page(page)
    , m_bases(bases)
    , m_place(place)
    , m_security(security)
{
}

TRegistrarPage4Parts::~TRegistrarPage4Parts() = default;

void TRegistrarPage4Parts::OpenLists(int docId, bool readOnly)
{
    // Without a data module the connection name is empty.
    const QString connection = DU() ? DU()->Connection() : QString();
    m_bases.OpenRows(docId, connection, readOnly);
    if (!m_receiver)
        return;
    // The table is made at the first opening and reused later; it is closed before it gets the key
    // of another document.
    if (!m_documents) {
        m_documents = new TOrderPersonDocsTable(&m_page);
        m_documents->SetTableName(u"person_reg_docs"_s);
    }
    if (m_documents->Active())
        m_documents->Close();
    m_documents->SetConnectionName(connection);
    m_documents->SetKeyCondition(u"person_id"_s, docId);
    m_documents->Open();
    m_documents->SetReadOnly(readOnly);
}

void TRegistrarPage4Parts::BindReceiver(TDataSet *body, int docId, bool readOnly)
{
    if (!m_receiver)
        return;
    m_receiver->BindToOrder(body, m_documents);
    if (IPersonRegDocsFrame *list = m_receiver->frmPersonRegDocs()) {
        list->SetKeyFieldName(u"person_reg_doc_id"_s, u"person_reg_doc_id"_s);
        // A new row gets the same document id and type "O" that the table selects by; with other
        // values it would be missing at the next opening.
        list->SetNewRowValues({{u"person_id"_s, docId}, {u"person_type"_s, u"O"_s}});
        list->SetReadOnly(readOnly);
        // The list starts out unmodified, because IsModified also asks the frame.
        list->ClearModified();
    }
}

// May be called repeatedly: the edit is set up each time, but the place's signal is connected
// once, as a second connection would rebuild the list twice per change.
void TRegistrarPage4Parts::SetupSecurities(const QString &extraCondition)
{
    m_extraCondition = extraCondition;
    SetupSecurityCodeEdit(m_security, false, extraCondition, m_place.SettlPlaceId());
    if (m_placeHooked)
        return;
    m_placeHooked = true;
    // The handler reads the stored condition when the place changes, so it follows the latest one
    // given here or to SetSecuritiesOfPlace.
    QObject::connect(&m_place, &TFrameRegistratorCode::OnSettlPlaceChange, &m_page,
                     [this](int placeId) {
                         SetSecuritiesSQL(m_security, false, m_extraCondition, placeId);
                     });
}

// Changes the list only, without setting up the edit again or connecting the signal.
void TRegistrarPage4Parts::SetSecuritiesOfPlace(const QString &extraCondition)
{
    m_extraCondition = extraCondition;
    SetSecuritiesSQL(m_security, false, extraCondition, m_place.SettlPlaceId());
}

void TRegistrarPage4Parts::WritePending()
{
    m_bases.WritePending();
    // A read-only documents table is passed over, as is one that was never made or is closed.
    if (m_documents && m_documents->Active() && !m_documents->ReadOnly())
        m_documents->WritePending();
}

// Table and frame each keep their own record of changes. Both must be cleared, or IsModified would
// go on answering true after a commit.
void TRegistrarPage4Parts::AcceptWritten()
{
    m_bases.AcceptWritten();
    if (m_documents && m_documents->Active())
        m_documents->AcceptWritten();
    if (m_receiver && m_receiver->frmPersonRegDocs())
        m_receiver->frmPersonRegDocs()->ClearModified();
}

void TRegistrarPage4Parts::Cancel()
{
    m_bases.CancelRows();
    if (m_documents && m_documents->Active())
        m_documents->CancelUpdates();
    if (m_receiver && m_receiver->frmPersonRegDocs())
        m_receiver->frmPersonRegDocs()->ClearModified();
}

// Changed bases, pending rows in the documents table or the frame's own mark are each enough.
bool TRegistrarPage4Parts::IsModified() const
{
    if (m_bases.IsModified())
        return true;
    if (m_documents && m_documents->Active() && m_documents->HasPendingChanges())
        return true;
    return m_receiver && m_receiver->frmPersonRegDocs() &&
           m_receiver->frmPersonRegDocs()->Modified();
}

void TRegistrarPage4Parts::Close()
{
    m_bases.CloseRows();
    // The frame lets go of the table before it is closed.
    if (m_receiver && m_receiver->frmPersonRegDocs())
        m_receiver->frmPersonRegDocs()->SetDataSet(nullptr);
    if (m_documents && m_documents->Active())
        m_documents->Close();
}

// Outer spaces are cut, so they cannot spoil the comparison with the bridge code.
QString TRegistrarPage4Parts::SettlementCode() const
{
    return m_place.edReestrCode()->text().trimmed();
}

QString TRegistrarPage4Parts::SettlementBic() const
{
    return m_place.edReestrBic()->text().trimmed();
}

// Queries the security only when the settlement code is the bridge's. The result is the checker's
// highest level, not a verdict of this check alone.
quint8 TRegistrarPage4Parts::CheckBridgeSecurity(QWidget *securityEdit) const
{
    if (SettlementCode() != QString::fromUtf16(kBridgeSettlementCode))
        return SyntaxChecker().HighestLevel();
    // The query is a reference obtained from the slot, so the slot is kept for as long as the
    // query is read.
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select qvt_dcc_bridge from securities where security_c = :code"_s,
                  {{u"code"_s, m_security.text()}});
    // A code not found in securities gives no warning here; one that is found gives it unless its
    // flag is exactly "Y".
    if (!query.IsEmpty() && query.FieldByName(u"qvt_dcc_bridge"_s).AsString() != u"Y"_s) {
        SyntaxChecker().AddError(
            lvWarning,
            u"Указанный код ценной бумаги не участвует в операциях по мосту ЖВТ-ДКК. "
            "Рекомендуем обновить справочник «Ценные бумаги»"_s,
            securityEdit, -1);
    }
    return SyntaxChecker().HighestLevel();
}

QString CaptionOfLabel(const QString &text)
{
    QString caption = text;
    // The pair is replaced first so that it becomes one space: "A\r\nB" gives "A B", while
    // replacing the single characters first would give two spaces.
    caption.replace(u"\r\n"_s, u" "_s);
    caption.replace(u'\n', u' ');
    caption.replace(u'\r', u' ');
    return caption;
}

} // namespace tarn
