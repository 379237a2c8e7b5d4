#pragma once

#include <platform/core/exceptions.h>

#include <QString>
#include <QVariant>

#include <memory>

namespace tarn {

class TDataSet;

// A dataset filter text that does not parse, names a field the dataset does not have, or
// compares a field with a value of another kind. The message names the position (from 1).
class EFilterError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// A filter text compiled against one dataset's fields: field names are resolved to indexes and
// constants converted to the fields' types once, so a row costs only the comparisons. Owned by
// the dataset that compiled it; immutable, used on that dataset's thread.
class TFilterPredicate
{
public:
    virtual ~TFilterPredicate() = default;
    // row: the record's stored values in field order, as the source gave them.
    virtual bool Accepts(const QVariant *row) const = 0;
};

// Compiles a dataset filter text:
//   condition  := field op value | condition and condition | condition or condition | (condition)
//   field      := name | "name with blanks"         op := = <> < > <= >=
//   value      := 'text' (a quote inside doubled) | number | true | false
// "and" binds tighter than "or"; the words are taken in any case. Texts compare without regard
// to case; under = and <> a "*" in a text matches any run of characters. A text compared with
// a date field is a date "dd.MM.yyyy" (compared with the value's date), optionally with a time
// "hh:mm[:ss]" (compared with the whole value); with a time field "hh:mm[:ss]". A null value
// fails every comparison, <> included. A blank text gives nullptr: every row passes.
// Throws EFilterError.
std::unique_ptr<TFilterPredicate> CompileFilter(const QString &text, const TDataSet &dataSet);

} // namespace tarn
