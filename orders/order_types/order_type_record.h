#pragma once

#include <documents/dbf/dbf_body_rules.h>
#include <documents/lookups/order_fillers.h>
#include <orders/order_editor_factory.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarn {

class TCustomDocUnloader;
class TUnloaderCollection;

// The registration of one order type, beside its schema seed and its page files: its pages by UID,
// the filler of its list columns, the rule of its body table when loaded from DBF, and its typed
// XML kind. A record without a type code carries pages that several types share (the common tabs, a
// questionnaire page).
struct TOrderTypeRecord
{
    QString TypeCode; // order_codes.order_type_id
    std::vector<TOrderPage> Pages;
    std::optional<TOrderFillerKind> Filler;
    std::optional<TDbfBodyRuleKind> DbfRule;
    std::unique_ptr<TCustomDocUnloader> (*Unloader)() = nullptr;
};

// The registries the records fill; each is owned by its subsystem.
struct TOrderTypeRegistries
{
    TOrderEditorFactory &Pages;
    TFillFieldsForOrderList &Fillers;
    TDbfBodyRules &DbfRules;
    TUnloaderCollection &Unloaders;
};

// The program's registries: OrderEditorFactory(), GetFillFieldsForOrderList(), DbfBodyRules()
// and DocUnloaders().
TOrderTypeRegistries ProgramOrderTypeRegistries();

// Registers every part each record names, in record order. A type, page UID or body table
// named twice is a programming error (EArgumentError; the page factory warns and keeps the
// first class).
void RegisterOrderTypes(const std::vector<TOrderTypeRecord> &records,
                        const TOrderTypeRegistries &registries);

} // namespace tarn
