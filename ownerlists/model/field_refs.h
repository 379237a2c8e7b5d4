#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tarn {

class TDataSet;
class TField;

// The fields of a dataset under a fixed list of names, looked up by name once per set of the
// dataset's fields: a loop that reads or writes the same fields on every row reaches them by
// their place in the list instead of by name each time. They are looked up anew when it is
// asked about another dataset or the dataset's fields were made anew (FieldsGeneration: a
// reopening, other columns), so it never hands out a field of an earlier set. Keeps no dataset
// alive; on its owner's thread.
class TFieldRefs final
{
public:
    explicit TFieldRefs(QStringList names);

    // Itself, holding the fields of dataSet.
    const TFieldRefs &Of(const TDataSet &dataSet);
    // The field under the index-th name; nullptr when the dataset has none.
    TField *Find(int index) const { return m_fields.at(size_t(index)); }
    // The same; a missing one throws EDatabaseError as FieldByName does.
    TField &Get(int index) const;

private:
    QStringList m_names;
    std::vector<TField *> m_fields; // not owned; m_names' fields in m_dataSet
    // Not owned: compared by address, and read only by Get, for the dataset just passed to Of.
    const TDataSet *m_dataSet = nullptr;
    quint64 m_generation = 0; // m_dataSet's FieldsGeneration() they belong to
};

} // namespace tarn
