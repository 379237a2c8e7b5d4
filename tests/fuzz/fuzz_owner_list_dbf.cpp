// An owner list read from a DBF file of outside software: its columns, the automatic mapping
// and every row as the import takes it, in both code pages.
#include "fuzz_support.h"

#include <ownerlists/dbfimport/owner_list_dbf_rows.h>
#include <ownerlists/dbfimport/owner_list_import.h>

#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path =
        tarn::fuzz::WriteInputFile(u"input.dbf"_s, tarn::fuzz::InputBytes(data, size));
    for (const auto codePage : {tarn::TDbfCodePage::Cp866, tarn::TDbfCodePage::Windows1251}) {
        try {
            const auto columns = tarn::ReadOwnerListColumns(path, codePage);
            const auto mapping = tarn::AutoMapOwnerListColumns(columns);
            for (const tarn::TOwnerListImportRow &row :
                 tarn::ReadOwnerListRows(path, mapping, codePage)) {
                (void)row.OwnerKey();
                (void)tarn::OwnerListImportDate(row.Value(u"FIXDATE"_s));
                (void)tarn::OwnerCodeNumber(row.OwnerKey(), row.Value(u"OwnerID"_s));
            }
        } catch (const tarn::Exception &) {
        }
    }
    return 0;
}
