#pragma once

namespace tarn {

class TCustomCodeEdit;
class TDBCodeEdit;
class TfrmOrder10BaseView;

// The columns a lookup of a transfer page shows: a code column (20 %) and a name column
// (80 %), or the code alone (the whole width; an unseen copy stands for the name). One row
// each of the table in transfer_lookups.cpp.
enum class TTransferColumns {
    Person,                 // person_code "Код", short_name "Наименование"
    Client,                 // SELF_CODE "Внутренний код", SHORT_NAME "Наименование"
    Account,                // ACCOUNT_CODE "Код", account_type "Наименование"
    AccountWithType,        // ACCOUNT_CODE "Счет", account_type "Тип счета"
    AccountWithOwner,       // ACCOUNT_CODE "Счет", person_code "Наименование"
    AccountWithCode,        // ACCOUNT_CODE "Счет", ACCOUNT_CODE "Наименование"
    AccountAlone,           // ACCOUNT_CODE "Счет"
    Section,                // SECTION_CODE "Код", section_type "Наименование"
    SectionWithType,        // SECTION_CODE "Раздел", section_type "Тип раздела"
    SectionWithDescription, // SECTION_CODE "Код", DESCRIPTION "Тип раздела"
    SectionAlone,           // SECTION_CODE "Раздел"
    Base,                   // BASE "Основание" in both
};

// Replaces the lookup columns of edit by the set.
void SetTransferColumns(TCustomCodeEdit &edit, TTransferColumns columns);

// A lookup a transfer page sets on one of its inputs when it is made: its columns, its
// directory statement (nullptr: the input keeps the one it has; empty: the input is typed and
// looks nothing up) and the selection dialog's caption (nullptr: the input keeps its own).
struct TTransferLookup
{
    TDBCodeEdit *(TfrmOrder10BaseView::*Input)() const;
    TTransferColumns Columns;
    const char16_t *Sql = nullptr;
    const char16_t *Caption = nullptr;
};

} // namespace tarn
