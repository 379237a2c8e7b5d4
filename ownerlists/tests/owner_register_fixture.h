#pragma once

#include <xml/tests/xml_writer_fixture.h>
#include <xml/typed/doc_unloader.h>

#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace tarn::test {

// Owner lists (order 62, descriptor 146) as the owner-list editor stores them, on either
// database, with the owner register's kind installed in a registry of the test's own. Rows are
// given as column maps; the dumps give every carried column of a document's list in row order,
// without the keys, numbers without trailing zeros and dates as "yyyy-mm-dd", so that a list
// written and read back compares equal to its source column by column.
class OwnerRegisterTest : public XmlWriterTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An owner-list document (documents, orders and ol_order62 rows); its doc_id.
    int AddOwnerList(const QString &number, const QVariantMap &header);
    int AddRegisterList(int docId, const QString &category);
    int AddShareholder(int registerId, const QVariantMap &columns);
    int AddBalance(int shareholderId, const QVariantMap &columns);
    void AddBlocked(int balanceId, const QString &category, const QVariantMap &columns);
    // A row of a person table (person_reg_docs, phones, ol_codes, bank_props) of a person.
    void AddPersonRow(const QString &table, const QString &personType, int personId,
                      const QVariantMap &columns);
    void AddTaxExempt(int shareholderId, const QVariantMap &columns);
    // Inserts a row; column names are quoted, values bound.
    void Insert(const QString &table, const QVariantMap &columns);

    // The owner list of a document, one line per row: the header, then per register list its
    // owners with their person rows, exemptions, balances and encumbrances.
    QStringList Dump(int docId) const;
    // The number of rows of a table.
    int Count(const QString &table) const;

    // A complete list: removed owners and added owners of both kinds with every block. amend
    // gives an AMND list with an earlier list's link.
    int AddFullList(const QString &number, bool amend);

    // xmllint --schema over the test register schema: its output, empty when the file is valid.
    static QString SchemaErrors(const QString &fileName);
    // Writes text (UTF-8, declared so) as name in the fixture's folder; its path.
    QString WriteRegister(const QString &name, const QString &text) const;

    // The next id of a key counter, as the reader draws them.
    int NextId(const QString &counter) const;

    std::unique_ptr<TUnloaderCollection> m_previousKinds;
};

} // namespace tarn::test
