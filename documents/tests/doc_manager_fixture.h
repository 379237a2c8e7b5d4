#pragma once

#include "doc_test_database.h"

#include <documents/manager/document_manager.h>
#include <documents/services/order_services.h>
#include <tests/support/scripted_messages.h>

#include <QDateTime>
#include <QList>

#include <functional>
#include <utility>

namespace tarn::test {

// The order editor as the document manager sees it: every EditDocument is recorded and
// answered by OnEdit (saved when unset).
class FakeOrderEditor final : public IEditOrderRuler
{
public:
    std::function<bool(int docId, bool isNew)> OnEdit;
    QList<std::pair<int, bool>> Edited;
    int Closed = 0;

    bool CheckDocument(int, bool) override { return true; }
    bool EditDocument(int docId, bool isNew) override
    {
        Edited << std::pair(docId, isNew);
        return OnEdit ? OnEdit(docId, isNew) : true;
    }
    bool EditDone(bool) override { return true; }
    bool HasEditor() const override { return false; }
    int EditedDocID() const override { return 0; }
    QWidget *GetEditor() const override { return nullptr; }
    void CloseEditor() override { ++Closed; }
};

// A document manager on a database of either kind with the user of the fixture, a fake editor
// and scripted messages; the counters, hooks and current document are put back afterwards.
class DocManagerTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    int LockRows() const;
    QString KeepStatusOf(int docId) const;
    QString StatusOf(int docId) const;
    int Rows(const QString &table, const QString &where, int id) const;
    // A date-time column as stored on either database.
    QDateTime DateTimeOf(const QString &sql, int id) const;

    TDocManager m_manager;
    FakeOrderEditor *m_editor = nullptr; // owned by OrderServices()
    ScopedScriptedMessages m_messages;
};

} // namespace tarn::test
