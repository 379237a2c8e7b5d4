#pragma once

#include <documents/tests/doc_test_database.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace tarn {
class TDBOrder62;
class TQVTADOClientDataSet;
} // namespace tarn

namespace tarn::test {

// Writes a dBASE III table with python3-dbf in the code page ("cp866" or "cp1251"): fields in
// its notation ("ownerid C(20); fixdate D; qty N(10,2)"), each row's values as texts in field
// order (dates "yyyy-MM-dd", numbers as decimal texts, '' for blank).
void WriteDbfWithPython(const QString &path, const QString &codePage, const QString &fields,
                        const QList<QStringList> &rows);

// The columns of the owner-list files of the tests.
inline const char *const kOwnerListDbfFields =
    "ownerid C(20); name C(100); type C(1); inn C(12); securityid C(15); quantity C(34); "
    "pledge C(10); fixdate D; firmid C(12); phone C(20); nndoc C(20); ser C(14); docum C(2); "
    "bank_name C(60); benefic C(100)";

// Order 500 answering no corporate action: record date 01.05.2024, roubles; rests SEC1 (100),
// SEC2 (50) and SEC0 (0). Its list holds one client OLD1 in an ADD register list. The
// directory knows DIR_4, DIRX_9, AXB_7 and A%B_3. The counters of the list's rows start at 1000.
class ImportOrderTest : public DocStoreTest
{
protected:
    void SetUp() override;
    // The program's counter list goes with the test's database.
    void TearDown() override;
};

// The model of order 500 with its header row, on the thread's connection.
struct TImportOrderList
{
    TImportOrderList();
    ~TImportOrderList();
    TImportOrderList(TImportOrderList &&) noexcept;
    std::unique_ptr<TQVTADOClientDataSet> Header;
    std::unique_ptr<TDBOrder62> Model;
};
TImportOrderList OpenImportOrderList();

} // namespace tarn::test
