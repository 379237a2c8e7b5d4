#pragma once

#include "doc_test_database.h"

#include <QStringList>

namespace tarn::test {

// The server form of the reference, template and order body tables the lookups and the
// summary fillers read; the file database has them from the schema.
QStringList LookupsPgDdl();

// The document-store fixture with those tables on either kind, and order_descriptors with
// the xml_schema_id the schema readers join on.
class LookupsTest : public DocStoreTest
{
protected:
    void SetUp() override;

    // An orders row of a new ORDER document with a descriptor of the type; its doc id.
    int AddOrder(const QString &orderTypeId);
};

} // namespace tarn::test
