// The filter languages users type: the dataset filter text (first line) and the short per-field
// expressions of the grids (one further line per field, in field order).
#include "fuzz_support.h"

#include <foundation/data/filter_expression.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/user_expression.h>

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Built on the first call and kept for the whole process, so inputs share one set. The order of
// the AddField calls matters: it fixes the order of values in the records and which input line
// belongs to which field.
tarn::TMemoryDataSet &fuzzDataSet()
{
    static tarn::TMemoryDataSet *set = [] {
        auto *made = new tarn::TMemoryDataSet;
        made->AddField(u"id"_s, tarn::TFieldType::Integer);
        made->AddField(u"name"_s, tarn::TFieldType::String, 40);
        made->AddField(u"qty"_s, tarn::TFieldType::Float);
        made->AddField(u"at"_s, tarn::TFieldType::DateTime);
        made->AddField(u"day"_s, tarn::TFieldType::Date);
        made->AddField(u"tm"_s, tarn::TFieldType::Time);
        made->AddField(u"ok"_s, tarn::TFieldType::Boolean);
        made->AddField(u"full name"_s, tarn::TFieldType::String, 40);
        const QDateTime at = QDate(2024, 2, 1).startOfDay().addSecs(3600);
        // The three rows differ in length: the first fills all eight fields, the second stops
        // before "full name" and the third gives only the id.
        made->AppendRecord({1, u"Иванов"_s, 5.5, at, at.date(), QTime(9, 0), true, u"И И"_s});
        made->AppendRecord({2, u"*"_s, -1e300, at.addDays(-400), QDate(1, 1, 1), QTime(), false});
        made->AppendRecord({3});
        return made;
    }();
    return *set;
}

void fuzzApply(tarn::TMemoryDataSet &set, const QString &filter)
{
    try {
        set.SetFilter(filter);
        set.SetFiltered(true);
        (void)set.RecordCount();
    } catch (const tarn::Exception &) {
    }
    // Reached after a throw as well, so the shared set does not stay filtered for the next call.
    set.SetFiltered(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarn::TMemoryDataSet &set = fuzzDataSet();
    // Splitting yields at least one element even for empty input, so first() is valid.
    const QStringList lines = QString::fromUtf8(tarn::fuzz::InputBytes(data, size)).split(u'\n');
    fuzzApply(set, lines.first());
    tarn::TFieldExpressions expressions;
    for (int line = 1; line < lines.size() && line - 1 < set.FieldCount(); ++line)
        expressions.append({set.Field(line - 1)->FieldName(), lines.at(line)});
    // Guards the parsing of the expressions; fuzzApply handles what the resulting filter throws.
    try {
        fuzzApply(set, tarn::ParseUserExpression(expressions, set));
    } catch (const tarn::Exception &) {
    }
    return 0;
}
