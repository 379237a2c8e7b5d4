// The DBF reader: header, records and memos of tables from other programs. An input holds the
// table, then optionally the separator and the memo file.
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto [table, memo] =
        tarn::fuzz::SplitInput(tarn::fuzz::InputBytes(data, size), "\n--DBT--\n");
    const QString path = tarn::fuzz::WriteInputFile(u"input.dbf"_s, table);
    tarn::fuzz::WriteInputFile(u"input.dbt"_s, memo);
    try {
        tarn::TDbfReader reader(path);
        (void)reader.FieldIndex(u"NAME"_s);
        while (reader.Next()) {
            (void)reader.IsDeleted();
            for (int field = 0; field < reader.FieldCount(); ++field) {
                try {
                    (void)reader.Value(field);
                    (void)reader.RawBytes(field);
                    (void)reader.Text(field);
                    const char type = reader.Field(field).Type;
                    if (type == 'N' || type == 'F') {
                        (void)reader.Number(field);
                        (void)reader.NumberText(field);
                    }
                    if (type == 'M')
                        (void)reader.MemoBytes(field);
                } catch (const tarn::EDbfError &) {
                    // a bad value: the next fields still read
                }
            }
        }
    } catch (const tarn::Exception &) {
    }
    return 0;
}
