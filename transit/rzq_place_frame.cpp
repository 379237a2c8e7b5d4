/*
 * Lets the user choose a settlement place by code and stores it as a name row linked to a separate
 * identifier row. Setup opens both rows and fills the code edit; a later code change looks up the
 * place's name and type, putting the name in the frame's own row and the type in the page's header
 * row. SavePlace writes the identifier first, because the name row stores its key. m_loading keeps
 * the filling in Setup from being taken for a choice by the user.
 */
#include "rzq_place_frame.h"

#include "rzq_db.h"
#include "rzq_identifier_row.h"
#include "ui_rzq_place_frame.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/picked_codes_only.h>
#include <ui/controls/collapsible_header.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kPlaceTable = u"depo_party_id_name"_s;

TPlaceOfSettlementFrame::TPlaceOfSettlementFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TPlaceOfSettlementFrame>())
    , tbl(std::make_unique<TQVTQuery>())
    , m_id(std::make_unique<TRZQIdentifierRow>())
{
    ui->setupUi(this);
    setObjectName(u"place_of_settlement"_s);
    tbl->SetCachedUpdates(true);
    connect(ui->pnlHideShow, &TCollapsibleHeader::Toggled, this, [this] { pnlHideShowClick(); });
    TCodeEditColumns &places = ui->_id->Columns();
    places.Clear();
    places.Add({u"settlement_place_code"_s, u"Код"_s, -15});
    places.Add({u"name"_s, u"Наименование"_s, -60});
    places.Add({u"settlement_place_type"_s, u"Тип места расчетов/ хранения"_s, -25});
    ui->_id->SetCaptionDialog(u"Регистраторы/ Депозитарии (места расчетов) и хранилища"_s);
    ui->_id->setMaxLength(5);
    AllowOnlyPickedCodes(*ui->_id);
    ds().Bind(ui->_name, u"name"_s);
    connect(ui->_id, &TCustomCodeEdit::codeChanged, this, [this] { _idCodeChange(); });
    // Gives the edit a lookup query from construction on; Setup replaces it with the one for the
    // page's centre.
    SetDC(QString());
}

TPlaceOfSettlementFrame::~TPlaceOfSettlementFrame() = default;

// m_dc is kept as well as passed to the edit, so that _idCodeChange searches the same centre as
// the list.
void TPlaceOfSettlementFrame::SetDC(const QString &dc)
{
    m_dc = dc;
    ui->_id->SetSQLText(u"select * from dl_settlement_places where dc = :dc "
                        "order by settlement_place_code"_s,
                        {{u"dc"_s, dc}});
}

void TPlaceOfSettlementFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Setup(place.DC, place.TranzitDocId, place.HeightChanged, place.Header, place.ReadOnly, key);
}

void TPlaceOfSettlementFrame::Setup(const QString &dc, int tranzitDocId,
                                    TRZQHeightChanged heightChanged, TDataSet *headerTable,
                                    bool readOnly, const QVariant &placeKey)
{
    Q_UNUSED(tranzitDocId);
    m_loading = true;
    SetDC(dc);
    m_readOnly = readOnly;
    m_heightChanged = std::move(heightChanged);
    m_header = headerTable;
    m_placeKey = placeKey;
    ui->pnlHideShow->SetOpen(false);
    OpenRZQTable(*tbl, kPlaceTable, placeKey, readOnly, true);
    // The place row must be open by now, since its id column is the key of the identifier row.
    // With no place row the identifier opens on a null key.
    m_id->Open(tbl->IsEmpty() ? QVariant() : tbl->FieldByName(u"id"_s).Value(), readOnly);
    ui->_id->setText(m_id->LoadedId());
    ui->_id->setReadOnly(readOnly);
    // Only a browsing row is switched to editing; a row in another state, such as Insert, stays as
    // it is.
    if (!readOnly && tbl->State() == TDataSetState::Browse)
        tbl->Edit();
    SetDataSet(tbl.get());
    m_heightBefore = sizeHint().height();
    m_loading = false;
}

void TPlaceOfSettlementFrame::_idCodeChange()
{
    if (m_loading || m_readOnly)
        return;
    const QString code = ui->_id->text().trimmed();
    const auto placeValue = [&](const QString &column) -> QVariant {
        // Clearing the code yields null without a query, so the name and the place type are
        // cleared with it.
        if (code.isEmpty())
            return {};
        // column is a constant of this function's callers.
        const QVariant found = GetSQLValueFmt(u"select "_s + column +
                                                  u" from dl_settlement_places where dc = :dc "
                                                  "and settlement_place_code = :code"_s,
                                              {{u"dc"_s, m_dc}, {u"code"_s, code}});
        // An answer of -1 counts as nothing found and becomes null, so that -1 does not end up as
        // a name or type.
        return found.toString() == u"-1"_s ? QVariant() : found;
    };
    if (m_header) {
        if (m_header->State() == TDataSetState::Browse)
            m_header->Edit();
        m_header->FieldByName(u"place_of_settlement_type"_s)
            .SetValue(placeValue(u"settlement_place_type"_s));
    }
    if (tbl->State() == TDataSetState::Edit || tbl->State() == TDataSetState::Insert)
        tbl->FieldByName(u"name"_s).SetValue(placeValue(u"name"_s));
}

QVariant TPlaceOfSettlementFrame::SavePlace()
{
    ds().UpdateRecord();
    const QVariant stored = VarToSQLInteger(m_placeKey);
    // Cuts the stored row's link to its identifier before m_id->Save() works on that identifier. A
    // place without a stored key has no such row and skips the update.
    if (!stored.isNull())
        ExecSQLFmt(u"update depo_party_id_name set id = null where pk = :pk"_s, {{u"pk"_s, stored}});
    if (!m_readOnly)
        m_id->SetId(ui->_id->text().trimmed());
    const QVariant idKey = m_id->Save();
    if (tbl->State() == TDataSetState::Edit || tbl->State() == TDataSetState::Insert)
        tbl->FieldByName(u"id"_s).SetValue(idKey);
    // The returned key replaces the old one, so a second save addresses the row as it is now
    // stored.
    m_placeKey = PostRZQRecord(*tbl, kPlaceTable, TRZQKey::Detail);
    FollowStoredRow(*tbl, m_placeKey);
    return m_placeKey;
}

bool TPlaceOfSettlementFrame::IsModified() const
{
    // Moves text still waiting in the name box into the row before asking it. The code edit is not
    // bound to that row, so its text is compared with the loaded code separately.
    ds().UpdateRecord();
    return tbl->Modified() || TextChanged(ui->_id->text(), m_id->LoadedId());
}

bool TPlaceOfSettlementFrame::IsOpen() const
{
    return ui->pnlHideShow->IsOpen();
}

void TPlaceOfSettlementFrame::pnlHideShowClick()
{
    ReportHeightChange(this, m_heightBefore, m_heightChanged);
    // The new height becomes the starting point for the next toggle.
    m_heightBefore = sizeHint().height();
}

void TPlaceOfSettlementFrame::ExpandBlock()
{
    TFrameBaseTypeF::ExpandBlock();
    // A click toggles the block, so one that is already open must not be clicked or it would
    // close.
    if (!ui->pnlHideShow->IsOpen())
        ui->pnlHideShow->Click();
}

} // namespace tarn
