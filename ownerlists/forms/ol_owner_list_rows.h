#pragma once

#include <ownerlists/model/order62_model.h>

#include <QString>

#include <memory>

namespace tarn {

class TDataSet;
class TXMLOrder62FormatCheck;
struct TOrder62CheckFrames;
struct TPersonInfo;

// What the owner-list editor's parts read from the model's rows alike; for its own files only.

// The register-list code of a folder kind (TfrmO62_OwnerList::TFolderType).
QString OwnerListFolderCode(int folderType);
// The tree node's info of the shareholder row: short_name, else name.
std::unique_ptr<TPersonInfo> OwnerListPersonOf(const TDataSet &row);
// ol_shareholder_id of the model's current shareholder.
int OwnerListCurrentShareholder(TDBOrder62 &order);
// Whether the shareholder row is of the category, without regard to case and blanks.
bool OwnerListRowIs(const TDataSet &row, TShareholderCategory category);
// The rules of the shareholder row's person kind and tax status applied to the frames
// (TXMLOrder62FormatCheck::ApplyToFrames).
void OwnerListApplyRules(const TXMLOrder62FormatCheck &rules, const TDataSet &row, bool apply,
                         const TOrder62CheckFrames &frames);

} // namespace tarn
