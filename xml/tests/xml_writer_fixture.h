#pragma once

#include <documents/codes/doc_codes.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QString>
#include <QVariantMap>

namespace tarn::test {

// A database of either kind with the calling thread's data module, a program folder, and the
// rows the XML writer reads: documents, orders, descriptors, templates and statements made by
// the test's own SQL. tst_order_rows is the body table of the fixture's orders; its rows come
// from AddOrderRows. Skips without a server.
class XmlWriterTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement on the fixture's connection; fails the test on an error.
    void Run(const QString &sql, const QVariantMap &binds = {}) const;
    QVariant Value(const QString &sql, const QVariantMap &binds = {}) const;

    // A documents row dated 2024-03-01.
    int AddDocument(TDocType type, const QString &number);
    // An order (documents and orders rows, created 2024-03-01) of the descriptor.
    int AddOrder(int orderDescId, const QString &number = QStringLiteral("N-1"));
    // The current transit version of a document; its tranzit_doc_id.
    int AddTranzitVersion(int docId, int orderDescId);
    void AddDescriptor(int orderDescId, const QString &orderTypeId, int xmlTemplateId);
    void AddTemplate(int id, const QString &name, const QString &xmlVersion, int templateVersion,
                     const QString &text, const QString &sqlId = {});
    void AddStatement(const QString &sqlId, const QString &text);
    // The descriptor's XML statement.
    void LinkStatement(int orderDescId, const QString &sqlId);
    // Four rows of tst_order_rows for the document: kinds 1, 2, 1, 3, accounts A1, B2, A1, C'3,
    // the third with null amount and date.
    void AddOrderRows(int docId);

    TempProgramDir m_dir;
    bool m_ready = false;
};

// The statement over the fixture's rows, in line order.
inline constexpr char16_t kOrderRowsSql[] =
    u"select * from tst_order_rows where doc_id = %d order by line_no";
// The declaration every template document starts with.
inline constexpr char16_t kXmlDeclaration1251[] =
    u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>";

} // namespace tarn::test
