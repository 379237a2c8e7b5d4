#pragma once

// The world the owner-list editor's tests share: document 500, a change list ("AMND") of
// corporate action 7 ("KD-7", notice 800) over one security SEC1 of 100, opened as the editor
// opens it; the list's key counters start at 1000. Each test adds its own register lists and
// shareholders.

#include <ownerlists/forms/ol_owner_list.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>

#include <initializer_list>
#include <memory>

namespace tarn::test {

class Order62ListTest : public DocStoreTest
{
protected:
    void SetUp() override
    {
        using namespace Qt::Literals::StringLiterals;
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(7, 700, 'KD-7')"_s);
        Exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function, account_code) "
             "values (500, 7, 'AMND', 'ACC-1')"_s);
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (800, 7, 1)"_s);
        ClearLastAdviceCache();
        Exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest) values (1, 500, 'SEC1', 'Бумага 1', 100)"_s);
        for (const char *key : {"owner_list_id", "owner_account_id", "ol_shareholder_id",
                                "ol_register_id", "ol_sec_balance_id", "ol_blocked_id",
                                "bank_prop_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
    }

    void TearDown() override
    {
        m_window.reset();
        SetOpenOrder62Model(nullptr);
        m_model.reset();
        FreeCounterList();
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    // The list's model over the editor's header row (account "ACC-1", action "KD-7", the issuer
    // given), made the open owner list as the editor makes it.
    TDBOrder62 &openModel(const QString &messageFunction, const QString &issuerCode = {})
    {
        using namespace Qt::Literals::StringLiterals;
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetMessageFunction(messageFunction);
        m_header = std::make_unique<TMemoryDataSet>();
        for (const QString &field : {u"account_code"_s, u"total_rest"_s,
                                     u"corporate_action_reference_qvt"_s, u"currency_code"_s,
                                     u"issuer_code"_s})
            m_header->AddField(field, TFieldType::String, 254);
        m_header->AddField(u"record_date"_s, TFieldType::DateTime);
        m_header->AppendRecord(
            {u"ACC-1"_s, QString(), u"KD-7"_s, QString(), issuerCode, QVariant()});
        m_model->SetOrderDataSet(m_header.get());
        SetOpenOrder62Model(m_model.get());
        return *m_model;
    }

    // The editor's window over the open model, shown.
    TfrmO62_OwnerList &showWindow(bool readOnly = false)
    {
        m_window = std::make_unique<TfrmO62_OwnerList>();
        m_window->SetReadOnly(readOnly);
        m_window->show();
        return *m_window;
    }

    std::unique_ptr<TDBOrder62> m_model;
    std::unique_ptr<TMemoryDataSet> m_header;
    std::unique_ptr<TfrmO62_OwnerList> m_window;
};

} // namespace tarn::test
