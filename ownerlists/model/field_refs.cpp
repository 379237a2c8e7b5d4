#include "field_refs.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>

#include <utility>

namespace tarn {

TFieldRefs::TFieldRefs(QStringList names)
    : m_names(std::move(names)), m_fields(size_t(m_names.size()), nullptr)
{}

const TFieldRefs &TFieldRefs::Of(const TDataSet &dataSet)
{
    // Generations are unique among all datasets: another dataset at the address of one gone
    // never passes for it.
    if (&dataSet == m_dataSet && dataSet.FieldsGeneration() == m_generation)
        return *this;
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_fields[size_t(i)] = dataSet.FindField(m_names.at(i));
    m_dataSet = &dataSet;
    m_generation = dataSet.FieldsGeneration();
    return *this;
}

TField &TFieldRefs::Get(int index) const
{
    if (TField *field = Find(index))
        return *field;
    // The dataset's own message for a missing field.
    Q_ASSERT(m_dataSet);
    return m_dataSet->FieldByName(m_names.at(index));
}

} // namespace tarn
