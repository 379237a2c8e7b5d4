#pragma once

#include "field_refs.h"
#include "order62_model.h"

#include <QString>

namespace tarn {

class TDataSet;

// What the owner-list model's source files share: the table of its twelve datasets and the
// fields it reads most often. For ownerlists/model only.
namespace o62 {

// One dataset of the model: table, key, the master's index and the field linking to it, the
// statement that loads the document's rows (:doc_id bound), the blocked category a new row
// gets, and whether the rows are shared person rows ('O2', person_id read as
// ol_shareholder_id).
struct TSetInfo
{
    const char16_t *Table;
    const char16_t *Key;
    int Master;
    const char16_t *LinkField;
    const char16_t *Sql;
    const char16_t *BlockedCategory;
    bool PersonRows;
};

// The row of a TDBOrder62::TDataSetIndex; the caller checked the index.
const TSetInfo &SetInfo(int index);
// The table's text; '' for none.
QString Text(const char16_t *text);
// The key field of a dataset.
QString KeyOf(int index);
bool Editing(const TDataSet &set);
// A new id of the counter key.
qint32 NextId(const QString &key);

// The fields of TFieldsUsed's NewBalance and NewBalanceRest, in their order.
enum TNewBalanceField : int { nbId, nbSecurity, nbRegNum, nbIssuer, nbIsin, nbShortName, nbTotal };
enum TNewBalanceRestField : int { nrSecurity, nrRegNum, nrIsin, nrShortName };

} // namespace o62

struct TDBOrder62::TFieldsUsed
{
    TFieldsUsed();

    TFieldRefs ScrolledHolder;
    TFieldRefs ScrolledBalance;
    TFieldRefs NewBalance;     // o62::TNewBalanceField
    TFieldRefs NewBalanceRest; // o62::TNewBalanceRestField
    TFieldRefs OrderCurrency;
};

} // namespace tarn
