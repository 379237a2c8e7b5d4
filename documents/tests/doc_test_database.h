#pragma once

#include <documents/codes/doc_codes.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tarn::test {

// The logged-in user of the fixtures.
inline constexpr int kDocTestUserId = 7;

// A database of either kind built from the schema, settings with UserID, the thread's data
// module and the dialect of the database's kind. Skips without a server.
class DocStoreTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement on the fixture's connection; fails the test on an error.
    void Exec(const QString &sql, const QVariantMap &binds = {});
    // The first column of the first row, "<no row>" when there is none.
    QVariant Value(const QString &sql, const QVariantMap &binds = {}) const;
    // Grants the permissions to the test's user (kDocTestUserId), besides what he holds.
    void Grant(const QStringList &permissions);
    // A documents row made with SQL of the test's own, not by the code under test.
    int AddDoc(TDocType type, TDocStatus status, TDocKeepStatus keep = TDocKeepStatus::dksWork,
               const QString &number = QStringLiteral("1"));
    // An order descriptor of the type (active), made on first use; its id.
    int Descriptor(const QString &orderTypeId);
    // The current transit row of a TRANZIT document, with the descriptor of the order type.
    void AddTranzitRow(int docId, const QString &orderTypeId, int versionId = 0);

    TempProgramDir m_dir;
    bool m_ready = false;
};

} // namespace tarn::test
