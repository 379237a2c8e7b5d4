/*
 * Edits the number and registration date of one depo_doc_link row, found by a key that the page
 * passes in and gets back. Setup opens the row and attaches it to the bound editors; SaveLink
 * posts it and returns the key to store. Setup must therefore run before saving.
 */
#include "rzq_doc_link_frame.h"

#include "rzq_db.h"
#include "rzq_identifier_row.h"
#include "ui_rzq_doc_link_frame.h"

#include <foundation/data/qvt_query.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/edits/date_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kLinkTable = u"depo_doc_link"_s;

TRZQDocLinkFrame::TRZQDocLinkFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TRZQDocLinkFrame>())
    , tbl(std::make_unique<TQVTQuery>())
{
    ui->setupUi(this);
    setObjectName(u"doc_link"_s);
    tbl->SetCachedUpdates(true);
    ds().Bind(ui->_in_doc_num, u"in_doc_num"_s);
    ds().BindControl(ui->_in_reg_date, u"in_reg_date"_s);
}

TRZQDocLinkFrame::~TRZQDocLinkFrame() = default;

void TRZQDocLinkFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Setup(place.DC, place.TranzitDocId, place.ReadOnly, key);
}

void TRZQDocLinkFrame::Setup(const QString &dc, int tranzitDocId, bool readOnly,
                             const QVariant &linkKey)
{
    Q_UNUSED(dc);
    Q_UNUSED(tranzitDocId);
    m_readOnly = readOnly;
    m_linkKey = linkKey;
    // An editable frame whose row opened in Browse is put into editing at once; any other state is
    // left as it is.
    OpenRZQTable(*tbl, kLinkTable, linkKey, readOnly, true);
    if (!readOnly && tbl->State() == TDataSetState::Browse)
        tbl->Edit();
    SetDataSet(tbl.get());
}

QVariant TRZQDocLinkFrame::SaveLink()
{
    // The editors' values go into the row before it is posted. The returned key replaces
    // m_linkKey, as saving can create the row or empty it.
    ds().UpdateRecord();
    m_linkKey = PostRZQRecord(*tbl, kLinkTable, TRZQKey::Detail);
    FollowStoredRow(*tbl, m_linkKey);
    return m_linkKey;
}

bool TRZQDocLinkFrame::IsModified() const
{
    // Updates the row from the editors first, so that an entry still pending in a control is
    // counted.
    ds().UpdateRecord();
    return tbl->Modified();
}

} // namespace tarn
