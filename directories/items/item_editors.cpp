/*
 * Connects directory kinds to the editors that open their rows. Each table entry pairs a kind with
 * a factory function, and the loop hands the registry those pairs whose kind is still free, so an
 * editor is built only when its factory is called.
 */
#include "item_editors.h"

#include "agreement_items.h"
#include "bank_props_item.h"
#include "depo_account_items.h"
#include "deponent_item.h"
#include "participant_items.h"
#include "plain_items.h"
#include "transform_item.h"

#include <directories/window/directory_registry.h>

namespace tarn {

namespace {

// One instantiation per editor class gives them all the same signature, so their addresses fit one
// table. The caller owns the result through the base class pointer.
template <class TEditor>
std::unique_ptr<TfrmDirectoryItemBase> makeEditor(QWidget *parent)
{
    return std::make_unique<TEditor>(parent);
}

} // namespace

void RegisterDirectoryItemEditors(TDirectoryRegistry &registry)
{
    const std::pair<TDirectoryType, TDirectoryRegistry::TItemFormFactory> editors[] = {
        {dtCurrencies, &makeEditor<TfrmDirectoryItemCurrency>},
        {dtCountries, &makeEditor<TfrmDirectoryItemCountry>},
        {dtRegions, &makeEditor<TfrmDirectoryItemRegion>},
        {dtDistributionCenters, &makeEditor<TfrmDirectoryItemDistributionCenter>},
        {dtPeriods, &makeEditor<TfrmDirectoryItemPeriod>},
        {dtAccounts, &makeEditor<TfrmDirectoryItemAccount>},
        {dtSections, &makeEditor<TfrmDirectoryItemSection>},
        {dtBases, &makeEditor<TfrmDirectoryItemBaseName>},
        {dtEntrustors, &makeEditor<TfrmDirectoryItemSubDeponent>},
        {dtKRVHSections, &makeEditor<TfrmDirectoryItemSubSection>},
        {dtDeponents, &makeEditor<TfrmDirectoryItemDeponent>},
        {dtClients, &makeEditor<TfrmDirectoryItemDeponent>},
        {dtTransform, &makeEditor<TfrmDirectoryItemTransform>},
        {dtBankProps, &makeEditor<TfrmDirectoryItemBankProp>},
        {dtQVT_BankProps, &makeEditor<TfrmDirectoryItemBankPropQVT>},
        {dtTrztContragents, &makeEditor<TfrmDirectoryItemTrztContrF>},
        {dtIssuers, &makeEditor<TfrmDirectoryItemIssuers>},
        {dtRegistrators, &makeEditor<TfrmDirectoryItemRegistrator>},
        {dtTrztAgreement, &makeEditor<TTranzit_Agr_Text_EditF>},
    };
    for (const auto &[kind, factory] : editors)
        if (!registry.HasEditor(kind))
            registry.RegisterItemForm(kind, factory);
}

} // namespace tarn
