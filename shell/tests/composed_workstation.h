#pragma once

#include "journal_fixture.h"

#include <app/composition.h>
#include <shell/doc_list/filter/filter_frame_cache.h>

#include <crypto/crypto_services.h>
#include <documents/manager/doc_manager.h>
#include <foundation/dm/counters.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>

namespace tarn::test {

// The workstation as the program composes it (InstallWorkstationServices), over the order
// catalog as shipped, for user 2. A test's own rows the composition should find go in
// PrepareDatabase.
class ComposedWorkstation : public JournalOnBothDatabases
{
protected:
    ComposedWorkstation() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        JournalOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        PrepareDatabase();
        InstallWorkstationServices();
    }
    void TearDown() override
    {
        // What the run made is freed as the program's end frees it: the counter list holds a
        // clone of this test's connection, the filter frames know its categories.
        FreeFilterFrames();
        FreeCounterList();
        CryptoServices() = {};
        SetTranzitOperations(nullptr);
        SetDocWorkflow(nullptr);
        SetDocManager(nullptr);
        JournalOnBothDatabases::TearDown();
    }

    virtual void PrepareDatabase() {}
};

} // namespace tarn::test
