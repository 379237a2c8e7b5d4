/*
 * Small stateless helpers shared by the editor's other parts, which turn a shareholder row into
 * the values the tree, the folder checks and the format rules work with; apart from the one that
 * takes the order, they read whatever row they are given and move no cursor.
 */
#include "ol_owner_list_rows.h"

#include "ol_client_tree.h"

#include <foundation/data/client_dataset.h>
#include <ownerlists/widgets/checks/order62_format_check.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

QString OwnerListFolderCode(int folderType)
{
    // The cast needs TFolderType and TRegisterListCategory to keep equal numbers: ftChn, 3, has to
    // be the category Chn.
    return RegisterListCategoryToStr(TRegisterListCategory(folderType));
}

std::unique_ptr<TPersonInfo> OwnerListPersonOf(const TDataSet &row)
{
    auto info = std::make_unique<TPersonInfo>();
    info->ID = row.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    info->RegisterID = row.FieldByName(u"ol_register_id"_s).AsInteger();
    info->ShortName = row.FieldByName(u"short_name"_s).AsString();
    // A client without a short name appears in the tree under the full one.
    if (info->ShortName.isEmpty())
        info->ShortName = row.FieldByName(u"name"_s).AsString();
    info->Code = row.FieldByName(u"sh_dtl_code"_s).AsString();
    info->AccountType = row.FieldByName(u"account_type"_s).AsString();
    info->AccountCode = row.FieldByName(u"account_code"_s).AsString();
    return info;
}

int OwnerListCurrentShareholder(TDBOrder62 &order)
{
    return order.GetDataSet(TDBOrder62::dsShareholders)
        .FieldByName(u"ol_shareholder_id"_s)
        .AsInteger();
}

bool OwnerListRowIs(const TDataSet &row, TShareholderCategory category)
{
    // Padding and letter case are ignored, so a stored value with trailing spaces still matches.
    return row.FieldByName(u"shareholder_category"_s).AsString().trimmed().compare(
               ShareholderCategoryToStr(category), Qt::CaseInsensitive) == 0;
}

void OwnerListApplyRules(const TXMLOrder62FormatCheck &rules, const TDataSet &row, bool apply,
                         const TOrder62CheckFrames &frames)
{
    rules.ApplyToFrames(row.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
                        row.FieldByName(u"tax_status_code"_s).AsString().trimmed(), apply,
                        frames);
}

} // namespace tarn
