#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace tarn {

class TDataSet;
class TField;

// One pair of a mapping: the column of the source row and the field of the target row.
struct TFieldMappingItem
{
    QString SourceField;
    QString TargetField;
};

// What became of a value on its way into a field of the workstation.
enum class TImportedValueChange {
    None,    // went in as read
    Cut,     // a text longer than the field, cut to the field's width
    Blanked, // a text that is no date, given to a date field, left it empty
};

// A value that did not go in as read: the field that got it ("target (source)" when copied by a
// mapping), the field's width and the value as the source gave it.
struct TImportedValueNote
{
    QString Field;
    int Width = 0;
    QVariant Value;
    TImportedValueChange Change = TImportedValueChange::None;
};
using TImportedValueNotes = std::function<void(const TImportedValueNote &)>;

// An ordered list of source-to-target pairs, written once by the importer that owns it and
// then applied row after row. Any thread; the data sets it copies between are the caller's.
class TFieldMappingCollection final
{
public:
    void Add(const QString &sourceField, const QString &targetField);
    int Count() const { return int(m_items.size()); }
    // Throws EArgumentError for an index outside 0..Count()-1.
    const TFieldMappingItem &Item(int index) const;

    // Copies, in the order of the pairs, the source row's value into the target row's field;
    // a pair whose source column or target field does not exist (names compared without
    // regard to case) is skipped. The target must be in edit or insert state. Each value that
    // does not go in as read is handed to notes (when set).
    void CopyMappedFields(const TDataSet &source, TDataSet &target,
                          const TImportedValueNotes &notes = {}) const;

private:
    QList<TFieldMappingItem> m_items;
};

// Writes value into field as a row of files made elsewhere needs it: a text longer than a
// sized text field is cut to the field's width (the narrower column of the workstation wins),
// a text given to a date field is read as a date in the program's format, an unreadable one
// leaving the field empty, and an empty text leaves any field empty (a blank column of a
// dBASE file). Other values go in as they are. Returns what became of the value, for the
// caller to say so: a cut or a blank is never silent.
TImportedValueChange SetImportedFieldValue(TField &field, const QVariant &value);
// SetImportedFieldValue, handing a value that does not go in as read to notes (when set) under
// label, or under the field's name when label is empty.
void SetNotedFieldValue(TField &field, const QVariant &value, const TImportedValueNotes &notes,
                        const QString &label = {});

} // namespace tarn
