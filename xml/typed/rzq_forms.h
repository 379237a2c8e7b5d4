#pragma once

#include <QString>

#include <vector>

namespace tarn {

struct TRZQRecord;

// How one element of an RZQ document is written from its row and read back into it.
enum class TRZQValue {
    Text,          // the column's text
    TrimmedText,   // the column's text without surrounding blanks when written
    Number,        // a number with "." before the decimals
    Date,          // "yyyy-mm-dd"; read also in the date-time form
    DateChild,     // the element holding "date" with "yyyy-mm-dd"; read as Date
    DateTime,      // local "yyyy-mm-ddThh:mm:ss.0Z"; read as Date
    StatementDate, // "yyyy-mm-dd" only
    Group,         // an element holding Children from the same row; skipped when absent
    PathGroup,     // as Group, but its records read as absent when the element is
    Record,        // the record of Record whose key the column holds
    Repeated,      // one record per row of a link table, as siblings of one name
    AddInfo,       // the body's add_info, markup or text
};

struct TRZQField
{
    TRZQValue Kind = TRZQValue::Text;
    QString Element;
    QString Column;
    // Text: the reader's cut (0: none) and the column's width when narrower than the cut.
    int ReadLength = 0;
    int ColumnLength = 0;
    std::vector<TRZQField> Children; // Group, PathGroup
    const TRZQRecord *Record = nullptr; // Record, Repeated
    // Record: an absent element stores -1 rather than leaving the column as it is.
    bool MinusOneWhenAbsent = false;
    // Record: read only when the field before it found no element (one of two, never both).
    bool OnlyWithoutPrevious = false;
    // Repeated: the link table with the owner's key (the row's pk, or the body's
    // tranzit_doc_id) and the record's.
    QString LinkTable;
    QString LinkOwner;
    QString LinkItem;
};

// A detail table whose rows are numbered by the database (pk).
struct TRZQRecord
{
    QString Table;
    // The column a new row is inserted with (null): every table needs one named column.
    QString InsertColumn;
    std::vector<TRZQField> Fields;
    // An element the record's element must hold, else the read stops.
    QString RequiredElement;
};

// The body fields of the administrative and of the inventory documents, after the header.
const std::vector<TRZQField> &RZQAdmForm();
const std::vector<TRZQField> &RZQInvForm();

} // namespace tarn
