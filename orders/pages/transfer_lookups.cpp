/*
 * Gives a lookup input its code and name columns from a constant table indexed by
 * TTransferColumns. A row without a name field yields one visible column and a hidden copy of it.
 */
#include "transfer_lookups.h"

#include <ui/code_edit/code_edit.h>

#include <iterator>

namespace tarn {

namespace {

struct TTransferColumnsRow
{
    const char16_t *Code;
    const char16_t *CodeCaption;
    const char16_t *Name; // nullptr: the code alone
    const char16_t *NameCaption;
};

// In the order of TTransferColumns.
constexpr TTransferColumnsRow kTransferColumns[] = {
    {u"person_code", u"Код", u"short_name", u"Наименование"},
    {u"SELF_CODE", u"Внутренний код", u"SHORT_NAME", u"Наименование"},
    {u"ACCOUNT_CODE", u"Код", u"account_type", u"Наименование"},
    {u"ACCOUNT_CODE", u"Счет", u"account_type", u"Тип счета"},
    {u"ACCOUNT_CODE", u"Счет", u"person_code", u"Наименование"},
    {u"ACCOUNT_CODE", u"Счет", u"ACCOUNT_CODE", u"Наименование"},
    {u"ACCOUNT_CODE", u"Счет", nullptr, nullptr},
    {u"SECTION_CODE", u"Код", u"section_type", u"Наименование"},
    {u"SECTION_CODE", u"Раздел", u"section_type", u"Тип раздела"},
    {u"SECTION_CODE", u"Код", u"DESCRIPTION", u"Тип раздела"},
    {u"SECTION_CODE", u"Раздел", nullptr, nullptr},
    {u"BASE", u"Основание", u"BASE", u"Основание"},
};
// Compares only the number of rows with the last enumerator, so two rows swapped by mistake would
// still compile. A new set needs its row at the same position as its enumerator.
static_assert(std::size(kTransferColumns) == std::size_t(TTransferColumns::Base) + 1);

} // namespace

void SetTransferColumns(TCustomCodeEdit &edit, TTransferColumns set)
{
    const TTransferColumnsRow &row = kTransferColumns[std::size_t(set)];
    const QString code = QString::fromUtf16(row.Code);
    const QString codeCaption = QString::fromUtf16(row.CodeCaption);
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    // AccountAlone, for example, has index 6, whose row has a null Name, and so takes this branch.
    if (!row.Name) {
        columns.Add({code, codeCaption, -100});
        // The lookup has no name column: the code stands in for it, unseen.
        columns.Add({code, codeCaption, 0}).SetVisible(false);
        return;
    }
    // Negative widths are shares of the whole in percent: 20 for the code and 80 for the name.
    columns.Add({code, codeCaption, -20});
    columns.Add({QString::fromUtf16(row.Name), QString::fromUtf16(row.NameCaption), -80});
}

} // namespace tarn
