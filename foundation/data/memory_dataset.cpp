/*
 * Keeps rows in memory behind the common dataset interface. AddField collects the definitions,
 * opening hands them over, and AppendRecord adds rows through the ordinary Append and Post.
 */
#include "memory_dataset.h"

#include <platform/core/exceptions.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TMemoryDataSet::TMemoryDataSet(QObject *parent)
    : TDataSet(parent)
{}

TMemoryDataSet::~TMemoryDataSet() = default;

void TMemoryDataSet::AddField(const QString &name, TFieldType type, int size, bool required)
{
    if (Active())
        throw EDatabaseError(u"Поле «%1» нельзя добавить в открытый набор данных"_s.arg(name));
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    m_defs.append(def);
}

void TMemoryDataSet::AppendRecord(const QList<QVariant> &values)
{
    Open();
    Append();
    // If a SetValue or Post throws, leaving the scope cancels the half-filled row; a successful
    // Post disarms this.
    auto cancel = qScopeGuard([this] { Cancel(); });
    for (int i = 0; i < values.size() && i < FieldCount(); ++i)
        Field(i)->SetValue(values.at(i));
    Post();
    cancel.dismiss();
}

QList<TFieldDef> TMemoryDataSet::InternalOpen()
{
    BeginFetch(int(m_defs.size()));
    return m_defs;
}

} // namespace tarn
