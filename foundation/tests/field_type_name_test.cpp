/*
 * Checks the Russian type name given for a list of field types, using an in-memory dataset with
 * one field per listed type.
 */
#include <foundation/data/memory_dataset.h>
#include <foundation/system/field_type_name.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(FieldTypeName, NamesEachFieldTypeInRussian)
{
    // Several types share one name; AutoInc gets the same "Не знаю" as Unknown, not the name of
    // the numbers.
    const struct
    {
        TFieldType type;
        QString name;
    } cases[] = {
        {TFieldType::String, u"Строка"_s},   {TFieldType::FixedChar, u"Строка"_s},
        {TFieldType::Smallint, u"Число"_s},  {TFieldType::Integer, u"Число"_s},
        {TFieldType::Largeint, u"Число"_s},  {TFieldType::Float, u"Число"_s},
        {TFieldType::BCD, u"Число"_s},       {TFieldType::Boolean, u"Логический"_s},
        {TFieldType::Date, u"Дата"_s},       {TFieldType::DateTime, u"Дата"_s},
        {TFieldType::Time, u"Время"_s},      {TFieldType::Blob, u"Бинарный"_s},
        {TFieldType::Memo, u"Мемо"_s},       {TFieldType::AutoInc, u"Не знаю"_s},
        {TFieldType::Unknown, u"Не знаю"_s},
    };
    TMemoryDataSet set;
    // Fields are added in list order, so Field(i) below matches cases[i]; the type's number keeps
    // the field names distinct.
    for (const auto &c : cases)
        set.AddField(u"f"_s + QString::number(int(c.type)), c.type);
    set.Open();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(set.Field(i)->FieldName().toStdString());
        EXPECT_EQ(GetFieldTypeName(*set.Field(i)), cases[i].name);
    }
}

} // namespace tarn
