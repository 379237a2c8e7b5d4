#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace tarn {

class TDataSet;
class TField;

// One pair of a mapping: the column of the source row and the field of the target row.
struct TFieldMappingItem
{
    QString SourceField;
    QString TargetField;
};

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
    // regard to case) is skipped. The target must be in edit or insert state.
    void CopyMappedFields(const TDataSet &source, TDataSet &target) const;

private:
    QList<TFieldMappingItem> m_items;
};

// Writes value into field as a row of files made elsewhere needs it: a text longer than a
// sized text field is cut to the field's width (the narrower column of the workstation wins),
// a text given to a date field is read as a date in the program's format, an unreadable one
// leaving the field empty, and an empty text leaves any field empty (a blank column of a
// dBASE file). Other values go in as they are.
void SetImportedFieldValue(TField &field, const QVariant &value);

} // namespace tarn
