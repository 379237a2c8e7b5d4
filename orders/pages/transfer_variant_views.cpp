/*
 * Makes four variants of existing transfer pages. Orders 30 and 31 differ from the base page only
 * in the panels they keep, while 130 and 131 open as order 13 and then receive fixed defaults for
 * the receiving side and the basis from one shared table.
 */
#include "transfer_variant_views.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The panels orders 30 and 31 keep of the transfer layout.
static std::vector<TTransferPanel> transferVariantPanels()
{
    return {TTransferPanel::Deponent1, TTransferPanel::ClientAccount, TTransferPanel::Base};
}

TfrmOrder30View::TfrmOrder30View(QWidget *parent)
    : TfrmOrder10BaseView(parent, transferVariantPanels(), TTransferBindings::Defaults())
{}

TfrmOrder30View::~TfrmOrder30View() = default;

TfrmOrder31View::TfrmOrder31View(QWidget *parent)
    : TfrmOrder10BaseView(parent, transferVariantPanels(), TTransferBindings::Defaults())
{}

TfrmOrder31View::~TfrmOrder31View() = default;

namespace {

struct TTransferVariantDefault
{
    const char16_t *Field;
    const char16_t *Value;
};

// The receiving side and basis of a transfer under a settlement agreement.
constexpr TTransferVariantDefault kSettlementDefaults[] = {
    {u"COR_ACC_C", u"MZ9403170585"},
    {u"COR_SEC_C", u"22000000000000000"},
    {u"CORR_CODE", u"MS0003000000"},
    {u"BASE_ON", u"Договор об отступном"},
};

} // namespace

// Goes through SetDefaultValue instead of writing the fields, so the page itself decides for each
// row whether a default may be written.
static void setSettlementDefaults(TfrmBaseOrderView &page)
{
    for (const TTransferVariantDefault &value : kSettlementDefaults)
        page.SetDefaultValue(QString::fromUtf16(value.Field), QString::fromUtf16(value.Value));
}

TfrmOrder130View::TfrmOrder130View(QWidget *parent)
    : TfrmOrder13View(parent)
{}

TfrmOrder130View::~TfrmOrder130View() = default;

void TfrmOrder130View::Open(int docId)
{
    // The order must be open before the defaults are offered, since they are meant for the record
    // of docId.
    TfrmOrder13View::Open(docId);
    setSettlementDefaults(*this);
}

TfrmOrder131View::TfrmOrder131View(QWidget *parent)
    : TfrmOrder13View(parent)
{}

TfrmOrder131View::~TfrmOrder131View() = default;

void TfrmOrder131View::Open(int docId)
{
    // Same sequence as order 130: open first, then the shared defaults.
    TfrmOrder13View::Open(docId);
    setSettlementDefaults(*this);
}

} // namespace tarn
