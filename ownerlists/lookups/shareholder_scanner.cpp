/*
 * Collects the bookmarks of an owner's rows through an index, then visits them one at a time.
 * Start comes before Next and may be repeated for another owner; the dataset must outlive the
 * scan.
 */
#include "shareholder_scanner.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The indexes the scanner adds to a shareholder dataset (and leaves there).
static constexpr char16_t kOwnerAccountCategoryIndex[] = u"fs";
static constexpr char16_t kOwnerAccountIndex[] = u"fs_account";

void TShareholderScanner::Start(TDataSet &dataSet, const QString &code, const QString &category,
                                const QString &account)
{
    m_dataSet = &dataSet;
    const QString withCategory = QString::fromUtf16(kOwnerAccountCategoryIndex);
    const QString withoutCategory = QString::fromUtf16(kOwnerAccountIndex);
    if (!dataSet.HasIndex(withCategory))
        dataSet.AddIndex(withCategory, u"sh_dtl_code;account_code;shareholder_category"_s);
    if (!dataSet.HasIndex(withoutCategory))
        dataSet.AddIndex(withoutCategory, u"sh_dtl_code;account_code"_s);
    // An empty category selects the two-column index, so rows of every category match, not just
    // those with an empty one.
    m_rows = category.isEmpty()
                 ? dataSet.FindKeyRecords(withoutCategory, QVariantList{code, account})
                 : dataSet.FindKeyRecords(withCategory, QVariantList{code, account, category});
    m_next = 0;
}

bool TShareholderScanner::Next()
{
    if (!m_dataSet)
        return false;
    // Rows filtered out of the dataset's view are passed over.
    while (m_next < m_rows.size()) {
        // The position advances even when the jump fails, so a hidden row is tried once.
        if (m_dataSet->GotoBookmark(m_rows.at(m_next++)))
            return true;
    }
    return false;
}

} // namespace tarn
