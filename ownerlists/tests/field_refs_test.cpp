/*
 * Checks a lookup that is given field names once and then hands out a dataset's fields by their
 * place in that list. The fields may be replaced when a dataset is reopened, so the test compares
 * every place with FindField after each change and then writes a row through the references.
 * FieldsGeneration shows whether the fields were made anew.
 */
#include <ownerlists/model/field_refs.h>

#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

std::unique_ptr<TMemoryDataSet> refsDataSet(const QStringList &names)
{
    auto set = std::make_unique<TMemoryDataSet>();
    for (const QString &name : names)
        set->AddField(name, TFieldType::String, 20);
    set->Open();
    return set;
}

// Each name's place holds the field the dataset has under it now.
void expectFieldsOf(TFieldRefs &refs, const TDataSet &set, const QStringList &names)
{
    const TFieldRefs &found = refs.Of(set);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(found.Find(i), set.FindField(names.at(i)));
    }
}

} // namespace

// Rows coming and going keep the fields; a reopening or a field added makes them anew, and the
// next row is written into the new ones. Another dataset is looked up in its own right.
TEST(FieldRefs, HandOutTheFieldsTheDatasetHasNow)
{
    // The order differs from the dataset's, which has name before code, so a place in this list
    // cannot pass for a column index. The third name has no field.
    const QStringList names = {u"code"_s, u"name"_s, u"absent"_s};
    TFieldRefs refs(names);
    const auto set = refsDataSet({u"name"_s, u"code"_s});
    expectFieldsOf(refs, *set, names);
    EXPECT_EQ(refs.Of(*set).Find(2), nullptr);
    // Find answers a missing field with null, while Get throws.
    EXPECT_THROW(refs.Of(*set).Get(2), EDatabaseError) << "as FieldByName";

    const quint64 opened = set->FieldsGeneration();
    // Values follow the dataset's own columns: name first, then code.
    set->AppendRecord({u"Иванов"_s, u"OW1"_s});
    set->Edit();
    set->FieldByName(u"name"_s).SetValue(u"Иванов И."_s);
    set->Post();
    EXPECT_EQ(set->FieldsGeneration(), opened) << "rows change, the fields stay";

    struct TChange
    {
        const char *Name;
        std::function<void(TMemoryDataSet &)> Apply;
    };
    // The first change keeps the same definitions, so the number of fields would not reveal it;
    // only the generation does.
    const TChange changes[] = {
        {"reopened on the same fields",
         [](TMemoryDataSet &s) {
             s.Close();
             s.Open();
         }},
        {"a field added",
         [](TMemoryDataSet &s) {
             s.Close();
             s.AddField(u"extra"_s, TFieldType::String, 5);
             s.Open();
         }},
        {"another field added",
         [](TMemoryDataSet &s) {
             s.Close();
             s.AddField(u"more"_s, TFieldType::String, 5);
             s.Open();
         }},
    };
    int row = 1;
    for (const TChange &change : changes) {
        SCOPED_TRACE(change.Name);
        const quint64 before = set->FieldsGeneration();
        change.Apply(*set);
        EXPECT_NE(set->FieldsGeneration(), before);
        expectFieldsOf(refs, *set, names);

        // The codes run OW2, OW3, OW4, so a value left from an earlier row cannot pass.
        const QString code = u"OW%1"_s.arg(++row);
        set->Append();
        // Written through the references and read back by name: a reference to an old field would
        // leave the new row without the value.
        refs.Of(*set).Get(0).SetValue(code);
        refs.Of(*set).Get(1).SetValue(u"Петров"_s);
        set->Post();
        EXPECT_EQ(set->FieldByName(u"code"_s).AsString(), code);
        EXPECT_EQ(set->FieldByName(u"name"_s).AsString(), u"Петров"_s);
    }

    // Here name is missing and absent exists, the reverse of the first dataset, so nothing found
    // there can be reused.
    const auto other = refsDataSet({u"code"_s, u"absent"_s});
    expectFieldsOf(refs, *other, names);
    EXPECT_EQ(refs.Of(*other).Find(1), nullptr);
    // Going back must switch the references again, although this dataset has not changed since.
    expectFieldsOf(refs, *set, names);
}

} // namespace tarn
