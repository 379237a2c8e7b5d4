#pragma once

#include "doc_test_database.h"

#include <QString>

namespace tarn::test {

// The document-store fixture for the lookups and the summary fillers.
class LookupsTest : public DocStoreTest
{
protected:
    // An orders row of a new ORDER document with a descriptor of the type; its doc id.
    int AddOrder(const QString &orderTypeId);
};

} // namespace tarn::test
