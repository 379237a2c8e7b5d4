/*
 * Keeps a document's header row and the frames around it in step from opening to saving. A derived
 * page binds the common boxes and places its frames in its constructor; Open then finds the
 * version and centre, opens or starts the header row, and hands each frame its key from that row.
 * Save runs the other way: the frames write their rows first, their keys go into the header
 * fields, the header is written, and the bases follow under its key. SaveCommitted makes the row
 * editable again, while SaveRolledBack restores the keys the frames had replaced.
 */
#include "rzq_doc_body_page.h"

#include "rzq_account_frame.h"
#include "rzq_base_frame.h"
#include "rzq_db.h"
#include "rzq_doc_link_frame.h"
#include "rzq_party_frame.h"
#include "rzq_place_frame.h"
#include "rzq_security_frame.h"
#include "rzq_trade_frame.h"

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/order_body_table.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/code_edit/picked_codes_only.h>

#include <QLabel>
#include <QLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TRZQDocBody_page::TRZQDocBody_page(const QString &headerTable, QWidget *parent)
    : TfrmRZQBaseOrderView(parent)
    , m_headerTable(headerTable)
{
    tblOrder->SetTableName(headerTable);
}

TRZQDocBody_page::~TRZQDocBody_page() = default;

bool TRZQDocBody_page::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

// Must run before Open, which fills the form code and instruction type lists through the pointers
// kept here. The message function list depends on neither centre nor form, so its query is set
// once. That box is not bound to a column here.
void TRZQDocBody_page::SetCommonControls(const TRZQCommonControls &controls)
{
    m_formCode = controls.FormCode;
    m_settlementType = controls.SettlementType;
    SetupCodeNameLookup(*controls.FormCode, u"code"_s, u"description"_s,
                        u"Код бумажной формы"_s, controls.FormName);
    SetupCodeNameLookup(*controls.SettlementType, u"code"_s, u"description"_s,
                        u"Тип инструкции"_s, controls.SettlementName);
    SetupCodeNameLookup(*controls.MessageFunction, u"qvt_code"_s, u"display_value"_s,
                        u"Назначение сообщения"_s, controls.MessageName);
    controls.MessageFunction->SetSQLText(
        u"select qvt_code, display_value from v_partad_dicts where partad_dict_id = 'MFNC' "
        "order by display_order"_s);
    SetupCodeNameLookup(*controls.InitiatorRole, u"code"_s, u"description"_s,
                        u"Тип инициатора"_s, controls.RoleName);
    ds->BindControl(controls.FormCode, u"form_code"_s);
    ds->BindControl(controls.SettlementType, u"settlement_transaction_type"_s);
    ds->BindControl(controls.InitiatorRole, u"initiating_party_role"_s);
    ds->Bind(controls.AddInfo, u"add_info"_s);
    SetControlLook(controls.FormCode, TControlLook::Required);
    AllowOnlyPickedCodes(*controls.FormCode);
    AllowOnlyPickedCodes(*controls.SettlementType);
    connect(controls.FormCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances how) {
                // Not while typing: after the lookup dialog, on leaving, after a refresh.
                if (how != TChangeCircumstances::ccDueToFastFind)
                    FormCodeChanged();
            });
}

// False in browse state as well as for a closed or read-only table. Save and SetHeaderValue
// quietly do nothing then.
bool TRZQDocBody_page::HeaderEditable() const
{
    return tblOrder->Active() && !tblOrder->ReadOnly() &&
           (tblOrder->State() == TDataSetState::Edit ||
            tblOrder->State() == TDataSetState::Insert);
}

void TRZQDocBody_page::SetHeaderValue(const QString &column, const QVariant &value)
{
    if (!HeaderEditable())
        return;
    TField &field = tblOrder->FieldByName(column);
    // Compares texts, so null and an empty text count as equal and the field is not touched for
    // such a change.
    if (field.AsString() != value.toString())
        field.SetValue(value);
}

// Runs again whenever the centre or form code changes, because both are copied into the queries as
// parameters and would otherwise go stale.
void TRZQDocBody_page::setLookups()
{
    if (m_formCode)
        m_formCode->SetSQLText(
            u"select fc.* from dl_form_code fc where fc.dc = :dc and fc.code in "
            "(select fcot.form_code from dl_form_code_order_code fcot where fcot.dc = :dc and "
            "fcot.order_type_id = (select od.order_type_id from tranzit_docs td, "
            "order_descriptors od where od.order_desc_id = td.order_desc_id and "
            "td.tranzit_doc_id = :t)) order by fc.code"_s,
            {{u"dc"_s, m_dc}, {u"t"_s, m_tranzitDocId}});
    if (m_settlementType) {
        // The subquery is left open until the last line adds its closing bracket, so the optional
        // transaction_type condition falls inside it. Its parameter is added only together with
        // the condition.
        QVariantMap args{{u"f"_s, FieldText(u"form_code"_s)}, {u"dc"_s, m_dc}};
        QString sql = u"select * from depo_settlement_transaction_type where code in "
                      "(select settlement_transaction_type from "
                      "dl_settlement_transaction_type_form_code where form_code = :f and "
                      "dc = :dc"_s;
        if (FiltersByTransactionType()) {
            sql += u" and transaction_type = :tt"_s;
            args.insert(u"tt"_s, FieldText(u"transaction_type"_s));
        }
        m_settlementType->SetSQLText(sql + u") order by code"_s, args);
    }
}

void TRZQDocBody_page::Open(int docId)
{
    // The header is keyed by the version's id and not by docId, so it is resolved before the
    // centre and the key condition that depend on it.
    m_tranzitDocId = GetCurrentTranzitDocId(docId);
    m_dc = RZQDocumentDC(m_tranzitDocId);
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
    TfrmRZQBaseOrderView::Open(docId);
    // No stored row was found for the version, so the new one gets its key and centre before
    // InitNewRow can rely on them. The form code comes last and replaces a default set by
    // InitNewRow, but only when exactly one code fits.
    if (tblOrder->State() == TDataSetState::Insert) {
        tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
        tblOrder->FieldByName(u"dc"_s).SetValue(m_dc);
        InitNewRow();
        const QString formCode = GetSingleFormCode(m_dc, m_tranzitDocId);
        if (!formCode.isEmpty())
            tblOrder->FieldByName(u"form_code"_s).SetValue(formCode);
    }
    SetCaption(u"Поручение"_s);
    setLookups();
    // Comes after the header row is open, since the frames' keys are read from its columns.
    setupFrames();
    if (m_formCode)
        WatchRuleControl(m_formCode);
    if (TParamStore *params = Params())
        params->SetStr(u"FormCode"_s, FieldText(u"form_code"_s));
    // The defaults, lookups and frame setup above are not the user's changes, so the page starts
    // out unmodified.
    ClearModified();
}

void TRZQDocBody_page::SetDC(const QString &dc)
{
    if (dc == m_dc)
        return;
    // Set before the calls below, because setLookups and DCChanged both read the member.
    m_dc = dc;
    SetHeaderValue(u"dc"_s, dc);
    setLookups();
    DCChanged();
}

void TRZQDocBody_page::SetDCByPerson(const QString &personCode)
{
    SetDC(GetSQLValueFmt(u"select dc.distribution_center from tranzit_contragents tc, "
                         "distribution_centers dc where dc.person_code = tc.person_code and "
                         "tc.person_code = :p"_s,
                         {{u"p"_s, personCode}})
              .toString());
}

void TRZQDocBody_page::FormCodeChanged()
{
    // The box's text is used when the page has one; otherwise the stored column serves.
    const QString formCode = m_formCode ? m_formCode->text() : FieldText(u"form_code"_s);
    // A stored instruction keeps its type only while the form allows it.
    if (State() == 1 && tblOrder->Active() && tblOrder->State() == TDataSetState::Edit &&
        !FieldText(u"settlement_transaction_type"_s).isEmpty()) {
        // Asks for the current type among those the new form allows. If the form allows types 1
        // and 2 and the row holds 3, no row comes back, the answer is "-1" and the type is
        // cleared.
        const QVariant allowed = GetSQLValueFmt(
            u"select code from depo_settlement_transaction_type where code = :c and code in "
            "(select settlement_transaction_type from dl_settlement_transaction_type_form_code "
            "where form_code = :f and dc = :dc)"_s,
            {{u"c"_s, FieldText(u"settlement_transaction_type"_s)},
             {u"f"_s, formCode},
             {u"dc"_s, m_dc}});
        if (allowed.toString() == u"-1"_s)
            SetHeaderValue(u"settlement_transaction_type"_s, QVariant());
    }
    setLookups();
    if (TParamStore *params = Params())
        params->SetStr(u"FormCode"_s, formCode);
}

// The order matters: typed text is moved into the row, the stored references are emptied, the
// frames save, and the header goes last because it carries the keys they return.
void TRZQDocBody_page::Save()
{
    if (!HeaderEditable())
        return;
    // What the user typed into a control that still holds it; a refused text stops the save.
    if (!ds->UpdateRecord())
        throw EAbort();
    // Runs inside the editor's transaction: whatever fails below raises and takes the whole
    // body back with it, and the page keeps its edits.
    QString nulls;
    // Builds a list such as "account_dtls = null, account_holder = null". The column names come
    // from the page's own code and not from input.
    for (const QString &column : ReferenceColumns())
        nulls += (nulls.isEmpty() ? QString() : u", "_s) + column + u" = null"_s;
    // Frees the detail rows from the stored header, so a frame may delete its row while nothing
    // there refers to it. For a header not yet inserted this changes no row.
    ExecSQLFmt(u"update "_s + m_headerTable + u" set "_s + nulls + u" where tranzit_doc_id = :t"_s,
               {{u"t"_s, m_tranzitDocId}});
    m_keysBeforeSave.clear();
    // The update above went past the dataset, so its fields still hold the old keys. They are kept
    // now, before SaveFrames overwrites them.
    for (const QString &column : ReferenceColumns())
        m_keysBeforeSave.insert(column, tblOrder->FieldByName(column).Value());
    SaveFrames();
    HeaderPosted(PostRZQRecord(*tblOrder, m_headerTable, TRZQKey::Header));
}

void TRZQDocBody_page::SaveRolledBack()
{
    TfrmRZQBaseOrderView::SaveRolledBack();
    // An empty map means there are no keys to put back, so the frames are left as they are.
    if (m_keysBeforeSave.isEmpty() || !HeaderEditable())
        return;
    // Suppose account_holder held 15 and its frame deleted the row: the field became null, but the
    // rollback brought row 15 back. Restoring 15 lets setupFrames open it again.
    for (auto it = m_keysBeforeSave.cbegin(); it != m_keysBeforeSave.cend(); ++it)
        tblOrder->FieldByName(it.key()).SetValue(it.value());
    m_keysBeforeSave.clear();
    setupFrames();
}

bool TRZQDocBody_page::readOnly() const
{
    return ParamIsYes(u"ReadOnly"_s);
}

// The handler captures the page, so it may be called only while the page lives; the frames that
// hold it are children of the page's panels.
TRZQHeightChanged TRZQDocBody_page::heightHandler()
{
    return [this](QWidget *frame, int delta) { frameHeightChanged(frame, delta); };
}

void TRZQDocBody_page::frameHeightChanged(QWidget *frame, int delta)
{
    Q_UNUSED(delta); // the layouts place the frames below
    // An agent's account unfolds while its party frame is open.
    for (const auto &[party, account] : m_folding) {
        // Other frames pass through without a match, and accounts added without folding are not in
        // this list.
        if (party == frame)
            account->SetUnfolded(party->IsOpen());
    }
    if (QLayout *layout = RzPanel1()->layout())
        layout->activate();
}

// The centre is passed as a copy, so a later change reaches the frames only through SetDC. The
// header pointer is shared, and frames see the live row.
TRZQFramePlace TRZQDocBody_page::framePlace()
{
    return {m_dc, m_tranzitDocId, readOnly(), tblOrder, heightHandler()};
}

void TRZQDocBody_page::setupFrames()
{
    const TRZQFramePlace place = framePlace();
    for (const TRZQPlacedFrame &placed : m_frames)
        placed.Frame->SetUpOnPage(
            place, placed.Column.isEmpty() ? QVariant()
                                           : tblOrder->FieldByName(placed.Column).Value());
    // A separate pass after all the frames are set up, because whether a party is open is known
    // only then.
    for (const auto &[party, account] : m_folding)
        account->SetUnfolded(party->IsOpen());
}

// A deleted row answers null, which empties its header column. Frames without a row of their own
// are passed over; the bases wait for HeaderPosted, since they need the header's key.
void TRZQDocBody_page::SaveFrames()
{
    for (const TRZQPlacedFrame &placed : m_frames) {
        if (!placed.Frame->HasOwnRow())
            continue;
        const QVariant key = placed.Frame->SaveRow();
        if (!placed.Column.isEmpty())
            tblOrder->FieldByName(placed.Column).SetValue(key);
    }
}

void TRZQDocBody_page::HeaderPosted(const QVariant &key)
{
    // A page without a basis frame has nothing to do here, and without a key there would be
    // nothing to link the bases to.
    if (m_bases && !key.isNull() && !key.toString().isEmpty())
        m_bases->SaveBases(key.toInt());
}

void TRZQDocBody_page::DCChanged()
{
    for (const TRZQPlacedFrame &placed : m_frames)
        placed.Frame->SetDC(m_dc);
}

void TRZQDocBody_page::AfterRulesBound()
{
    TfrmRZQBaseOrderView::AfterRulesBound();
    for (TPartyDtlsFrame *party : m_parties) {
        // The box is found by its object name, so renaming it in the party frame would silently
        // end the watching.
        if (auto *code = party->findChild<QWidget *>(u"_person_code"_s))
            WatchRuleControl(code);
    }
}

bool TRZQDocBody_page::IsModified() const
{
    if (TfrmRZQBaseOrderView::IsModified())
        return true;
    for (const TRZQPlacedFrame &placed : m_frames) {
        if (placed.Frame->IsModified())
            return true;
    }
    return false;
}

// A failing frame raises the result to 2 whatever the page's own checks gave; otherwise their
// result is passed on unchanged.
quint8 TRZQDocBody_page::SyntaxCheck(int docId)
{
    quint8 result = TfrmRZQBaseOrderView::SyntaxCheck(docId);
    // Every frame reports its own findings, so none is skipped after a failing one.
    for (TPartyDtlsFrame *party : m_parties) {
        if (!party->CheckData())
            result = 2;
    }
    if (m_bases && !m_bases->CheckData())
        result = 2;
    return result;
}

// The panel must already have a layout. The panel owns the frame, and the object name is what
// FrameNamed searches for. The place in m_frames decides when the frame is set up and saved, so
// the order of the Add calls in a constructor matters.
template <class Frame>
Frame *TRZQDocBody_page::placeFrame(QWidget *panel, const QString &name, const QString &column)
{
    auto *frame = new Frame(panel);
    frame->setObjectName(name);
    // As tall as its contents: the page's spare height goes below its last part.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    panel->layout()->addWidget(frame);
    m_frames.append({column, frame});
    return frame;
}

TPartyDtlsFrame *TRZQDocBody_page::AddPartyFrame(QWidget *panel, const QString &column,
                                                 const QString &caption)
{
    auto *frame = placeFrame<TPartyDtlsFrame>(panel, column, column);
    // An empty caption leaves the frame's own heading in place.
    if (!caption.isEmpty())
        frame->Caption()->setText(caption);
    m_parties.append(frame);
    return frame;
}

TAccountDtlsFrame *TRZQDocBody_page::AddAccountFrame(QWidget *panel, const QString &column,
                                                     TPartyDtlsFrame *party, bool folding)
{
    auto *frame = placeFrame<TAccountDtlsFrame>(panel, column, column);
    // The party frame must have been added before, which also puts it ahead of the account in the
    // save order.
    frame->FollowParty(party);
    if (folding)
        m_folding.append({party, frame});
    return frame;
}

TRZQDocLinkFrame *TRZQDocBody_page::AddDocLinkFrame(QWidget *panel)
{
    return placeFrame<TRZQDocLinkFrame>(panel, u"doc_link"_s, u"doc_link"_s);
}

// Placed without a header column: it is set up with a null key, and no key of it is written to the
// header.
TSecurityInfoFrame *TRZQDocBody_page::AddSecurityFrame(QWidget *panel)
{
    return placeFrame<TSecurityInfoFrame>(panel, u"security_info"_s);
}

TTradeInfoFrame *TRZQDocBody_page::AddTradeFrame(QWidget *panel)
{
    return placeFrame<TTradeInfoFrame>(panel, u"trade_info"_s, u"trade_info"_s);
}

// The object name differs from the key column here, so FrameNamed finds this frame as
// "place_of_settlement", not as "place_of_settlement_party".
TPlaceOfSettlementFrame *TRZQDocBody_page::AddPlaceFrame(QWidget *panel)
{
    return placeFrame<TPlaceOfSettlementFrame>(panel, u"place_of_settlement"_s,
                                               u"place_of_settlement_party"_s);
}

// Remembered apart from the list as well, because its rows are saved after the header and its
// checks run after those of the parties.
TBaseInfoFrame *TRZQDocBody_page::AddBasesFrame(QWidget *panel)
{
    m_bases = placeFrame<TBaseInfoFrame>(panel, u"based_info"_s);
    return m_bases;
}

void TRZQDocBody_page::PrepareChecks()
{
    TfrmRZQBaseOrderView::PrepareChecks();
    Checks().AddCheck(u"form_code"_s, u"Код бумажной формы"_s, TCheckKind::ckRequired);
}

void TRZQDocBody_page::SaveCommitted()
{
    // The header row is stored now: read it again, so a second save updates it.
    TfrmRZQBaseOrderView::SaveCommitted();
    // Back to edit state, because Save returns at once for a row that is only browsed and later
    // changes would not be written. A read-only page stays in browse state.
    if (!ParamIsYes(u"ReadOnly"_s) && tblOrder->Active() && !tblOrder->IsEmpty() &&
        tblOrder->State() == TDataSetState::Browse)
        tblOrder->Edit();
}

} // namespace tarn
