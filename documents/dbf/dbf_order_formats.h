#pragma once

#include <QList>

namespace tarn {

// The depository's registered DBF order formats the loader knows: what each record of a format
// writes beside the order's own rows. Constant data; any thread.

enum class TDbfDetail {
    None,
    OrderSec,     // a securities row (BuildOrderSecInsert)
    Sections,     // a questionnaire and up to four sections in order_sec
    Anket,        // a questionnaire
    PayReq,       // a payment request unless the record continues one, and its security
    AnketSection, // a questionnaire and a section of order 90
};

// A column of the securities row: from the record's field, or a fixed value.
struct TDbfSecColumn
{
    const char16_t *Column;
    const char16_t *Field; // null: the fixed value
    const char16_t *Fixed;
};

// One registered format: the field whose change starts an order (none: every record is one),
// the detail rows of a record, and the securities columns for OrderSec.
struct TDbfOrderFormat
{
    int Id;
    const char16_t *Key;
    TDbfDetail Detail;
    QList<TDbfSecColumn> SecColumns;  // OrderSec, or the pledged list of a pledge format
    QList<TDbfSecColumn> FreeColumns; // a pledge format's record whose PAWN_LIST is "N"
    const char16_t *FOrP = nullptr;   // the questionnaire's kind, when the format fixes it
};

// The formats the loader takes; those of 1 to 23 without a row of their own write no detail.
constexpr int kFirstDbfOrderFormat = 1;
constexpr int kLastDbfOrderFormat = 23;

// The format of that id; a format without detail rows when none is registered.
const TDbfOrderFormat &DbfOrderFormatOf(int id);

} // namespace tarn
