/*
 * Checks how an order's shareholders are filled from the owner directory, how its rests are built
 * from a corporate action or from its own balances, and how hand edits go back to the directory. A
 * test seeds rows by SQL, opens order 500, moves to a register list and then to a shareholder, and
 * calls the operation. Results are read from the order's data sets while pending, and from the
 * database after ApplyUpdates. The cached newest notice and the log window live outside the order
 * object, so they are reset around every test, and the cache again wherever a test adds or removes
 * a notice.
 */
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <platform/core/exceptions.h>
#include <tests/support/recorded_log.h>

#include <QScopeGuard>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The directory holds owner 10 "OWN1", a resident legal entity with a document, two phones, a
// code, depo account 01/A-1 (tax concession, one tax exemption) and rouble requisites serving it.
// Corporate action 7 (document 700), newest notice 800: INN is not used for resident legal
// entities; the notice names SEC1 and SEC2; account ACC1 holds 100 SEC1 (30 disclosed already)
// and 50 SEC2. Document 500's list answers it: register list 1 "ADD" with shareholders 11
// "OWN1" and 12 "MISSING" (not in the directory), register list 2 "CHN" with shareholder 21
// "OWN1" declaring only a change of bank requisites. Shareholder 11 holds a balance of "OLD", a
// security of no rest, with a blocked row.
class OwnerFilling : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // Without a ready database there is nothing to seed. TearDown asks the same flag before it
        // puts the log window back.
        if (!m_ready)
            return;
        // The values differ on purpose from those of shareholders 11 and 21 below, so a copied
        // field can be told from one left alone.
        Exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, tax_category, "
             "name, short_name, inn, add_info) values (10, 'OWN1', 'LEGL', '1', 'ООО Справочник', "
             "'Справочник', '7700', 'доп')"_s);
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
             "values (1, 10, 'DO', 'N-1')"_s);
        Exec(u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
             "values (1, 10, 'DO', 'W', '111'), (2, 10, 'DO', 'M', '222')"_s);
        Exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id) values "
             "(1, 10, 'DO', 'LEI-1')"_s);
        // The 'Y' in tax_concession is what a refreshed shareholder shows as "Yes" in
        // tax_exempt_indicator.
        Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code, tax_concession, transfer_income) values (1, 10, '01', 'A-1', 'Y', "
             "'N')"_s);
        Exec(u"insert into rd_tax_exemption (tax_exemption_id, owner_account_id, tax_exemption, "
             "comment) values (1, 1, 'EX', 'льгота')"_s);
        Exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, pay_accoun, "
             "bank_bic, pay_name) values (1, 10, 'R', '40702', '044525000', 'ООО Справочник')"_s);
        Exec(u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
             "account_code) values (1, 1, '01', 'A-1')"_s);

        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id) values (7, 700)"_s);
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id, corp_add_t, transf_pro) "
             "values (800, 7, 1, '2', 'N')"_s);
        // Ties the notice's block name 'Owner/INN' to a column of the shareholders table, so that
        // the rule in the next insert can be applied to the field inn.
        Exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
             "('Owner/INN', 'inn', 'ol_shareholders')"_s);
        // The four last columns hold the rule for each kind of person. 'N' under jury_res is the
        // one that applies to "OWN1" and keeps its INN empty.
        Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
             "jury_res, pers_res, jury_nres, pers_nres) values "
             "(1, 800, 'Owner/INN', 'ИНН', 'N', 'M', 'M', 'M')"_s);
        Exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c, short_name) "
             "values (1, 800, 'SEC1', 'Бумага 1'), (2, 800, 'SEC2', 'Бумага 2')"_s);
        // Rows of rest_type '1' carry the balance in rest, and the row of type '5' carries the
        // disclosed quantity in open_rest. For SEC1 this gives 100 held, 30 disclosed and 70 left.
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "security_c, short_name, rest_type, depo_acc_c, rest, open_rest) values "
             "(1, 7, 'SEC1', 'Бумага 1', '1', 'ACC1', 100, null), "
             "(2, 7, 'SEC2', 'Бумага 2', '1', 'ACC1', 50, null), "
             "(3, 7, 'SEC1', null, '5', 'ACC1', null, 30)"_s);

        Exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function) values "
             "(500, 7, 'NEWM')"_s);
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'CHN')"_s);
        // Shareholders 11 and 21 name the same owner and account but sit in lists of different
        // categories. Only 21 carries the change flags, 'N' for the questionnaire and 'Y' for the
        // requisites, so one directory entry must lead to two different results.
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "short_name, shareholder_category, individual_or_entity, tax_status_code, name, inn, "
             "account_type, account_code, change_anket, change_bank_prop) values "
             "(11, 1, 'OWN1', 'Один', 'ADD', 'LEGL', '1', 'старое', '9999', '01', 'A-1', null, null), "
             "(12, 1, 'MISSING', 'Нет', 'ADD', 'INDV', '1', 'Нет', null, '01', 'M-1', null, null), "
             "(21, 2, 'OWN1', 'Два', 'ADD', 'LEGL', '1', 'прежнее', null, '01', 'A-1', 'N', 'Y')"_s);
        Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (11, 11, 'OLD', 5)"_s);
        Exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
             "blocked_quantity) values (11, 11, 'BLK', 1)"_s);
        // Counters start at 1000, well past the seeded keys, so rows added during a test do not
        // collide with them.
        for (const char *key : {"owner_list_id", "bank_prop_id", "bank_prop_acc_id",
                                "owner_account_id", "person_reg_doc_id", "phone_id",
                                "tax_exemption_id", "ol_codes_id", "ol_shareholder_id",
                                "ol_register_id", "ol_sec_balance_id", "ol_blocked_id",
                                "ol_tax_exempt_id", "ol_order62_rest_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        // The test user gets the right to edit the directory, as one of the tests writes
        // shareholders back to it.
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        // The newest notice is remembered beyond the life of one order. Without this call a test
        // could work with the notice of an earlier one.
        ClearLastAdviceCache();
        // The call hands back the window in use until now, which is kept so that TearDown can
        // reinstate it. From here on log lines collect in m_log.
        m_previousLog = SetLogViewerWindow(std::make_unique<test::TRecordedLogViewer>(m_log));
    }

    void TearDown() override
    {
        // If SetUp stopped early, no window was replaced and m_previousLog is null, so putting it
        // back would remove the real one. The recorder writes into a member of this object and
        // must not outlive it.
        if (m_ready)
            SetLogViewerWindow(std::move(m_previousLog));
        FreeCounterList();
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    // The register list has to be located first, because the shareholders data set shows only the
    // holders of the current list. A failed assertion here returns from this helper alone: the
    // test is marked as failed but its remaining lines still run.
    static void goTo(TDBOrder62 &order, int listId, int holderId)
    {
        ASSERT_TRUE(order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, listId));
        ASSERT_TRUE(order.GetDataSet(TDBOrder62::dsShareholders).Locate(u"ol_shareholder_id"_s, holderId));
    }

    // Reads the current row of the data set, so the answer depends on the goTo call before it.
    static QString field(TDBOrder62 &order, int index, const QString &name)
    {
        return order.GetDataSet(index).FieldByName(name).AsString();
    }

    // The rests as "code rest/opened/rested" in row order.
    static QStringList rests(TDBOrder62 &order)
    {
        // Quantities are compared as normalized decimals, so that 100 and 100.00 give the same
        // text whatever scale the database returns. A null, or text that is not a number, counts
        // as 0.
        const auto number = [](const TDataSet &set, const QString &name) {
            return TBcd::FromText(set.FieldByName(name).Value().toString())
                .value_or(TBcd())
                .Normalized()
                .ToText();
        };
        QStringList out;
        auto &set = order.GetDataSet(TDBOrder62::dsRests);
        // The loop leaves the cursor of the rests data set at its end.
        for (set.First(); !set.Eof(); set.Next())
            out << u"%1 %2/%3/%4"_s.arg(set.FieldByName(u"security_code"_s).AsString(),
                                        number(set, u"rest"_s), number(set, u"opened"_s),
                                        number(set, u"rested"_s));
        return out;
    }

    QStringList m_log;
    std::unique_ptr<TLogViewerWindow> m_previousLog;
};

TEST_P(OwnerFilling, RefreshingNewOwnersCopiesWhatTheListDeclaresAndReportsTheRest)
{
    TDBOrder62 order(500);
    // The whole order is walked, both register lists included, so no row has to be selected first.
    const TRefreshReport report = RefreshOwnersFromDirectory(order);
    // The line names the shareholder as the refresh left it.
    EXPECT_EQ(report.Updated, (QStringList{u"OWN1 Справочник"_s, u"OWN1 Два"_s}));
    // Lines for shareholders that could not be updated add the account number, while the lines of
    // Updated carry just the code and the short name.
    EXPECT_EQ(report.NotFound, QStringList{u"MISSING Нет счет № M-1"_s});
    EXPECT_TRUE(report.NoAccount.isEmpty());
    EXPECT_TRUE(report.Same.isEmpty());
    // The log has a heading for each group that has members, followed by its lines. The empty
    // groups NoAccount and Same add nothing.
    EXPECT_EQ(m_log, (QStringList{u"Обновлены данные по следующим клиентам из Справочника: "_s,
                                  u"OWN1 Справочник"_s, u"OWN1 Два"_s,
                                  u"[Предупреждение]НЕ обновлены данные по следующим клиентам по "
                                  "причине отсутствия клиента в справочнике: "_s,
                                  u"MISSING Нет счет № M-1"_s}));

    goTo(order, 1, 11);
    struct Case
    {
        int index;
        const char *field;
        QString expected;
        const char *why;
    };
    // The inn case has two wrong answers: the old '9999' of the shareholder and the '7700' of the
    // directory. The notice does not use the field for this kind of person, so it must end up
    // empty.
    for (const Case &c :
         {Case{TDBOrder62::dsShareholders, "name", u"ООО Справочник"_s, "the questionnaire"},
          Case{TDBOrder62::dsShareholders, "inn", {}, "not used by the notice: emptied"},
          Case{TDBOrder62::dsShareholders, "add_info", {}, "add_info is never copied"},
          Case{TDBOrder62::dsShareholders, "tax_exempt_indicator", u"Yes"_s, "the account"},
          Case{TDBOrder62::dsShareholders, "pay_account_code", u"40702"_s, "rouble requisites"},
          Case{TDBOrder62::dsShareholders, "ruic", u"044525000"_s, "mapped requisites"},
          Case{TDBOrder62::dsRegDocs, "doc_num", u"N-1"_s, "documents"},
          Case{TDBOrder62::dsCodes, "id", u"LEI-1"_s, "codes"},
          Case{TDBOrder62::dsTaxExempts, "tax_document_type_code", u"EX"_s, "tax exemptions"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(field(order, c.index, QString::fromLatin1(c.field)), c.expected);
    }
    EXPECT_EQ(order.GetDataSet(TDBOrder62::dsPhones).RecordCount(), 2);
    // Copied rows change their person type from the directory's 'DO' to the order's 'O2';
    // otherwise they would not belong to the shareholder.
    EXPECT_EQ(field(order, TDBOrder62::dsPhones, u"person_type"_s), u"O2"_s);

    // Same owner, other list: the phones count as questionnaire data and stay away along with the
    // name, while the requisites arrive.
    goTo(order, 2, 21);
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"name"_s), u"прежнее"_s)
        << "the change list does not declare a questionnaire change";
    EXPECT_TRUE(order.GetDataSet(TDBOrder62::dsPhones).IsEmpty());
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"pay_account_code"_s), u"40702"_s)
        << "it declares a change of requisites";

    // Saved and refreshed again: nothing differs any more.
    order.ApplyUpdates();
    // The second run compares against the saved values. Both "OWN1" rows now fall under Same, and
    // a refresh that finds no difference must not leave the order modified.
    const TRefreshReport again = RefreshOwnersFromDirectory(order);
    EXPECT_TRUE(again.Updated.isEmpty()) << again.Updated.join(u';').toStdString();
    EXPECT_EQ(again.Same, (QStringList{u"OWN1 Справочник счет № A-1"_s, u"OWN1 Два счет № A-1"_s}));
    EXPECT_FALSE(order.IsModified());

    // An account the directory lacks.
    goTo(order, 1, 11);
    auto &holders = order.GetDataSet(TDBOrder62::dsShareholders);
    holders.Edit();
    // The account is changed in the order only. The owner is still found, so the result is
    // NoAccount and not NotFound.
    holders.FieldByName(u"account_code"_s).SetValue(u"Z-9"_s);
    holders.Post();
    TRefreshReport missing;
    RefreshOwnerFromDirectory(order, missing);
    EXPECT_EQ(missing.NoAccount, QStringList{u"OWN1 Справочник счет № Z-9"_s});
}

// The shareholder-by-shareholder refresh after the directory was saved writes a missing owner
// and a missing account into one log and comes back to the row it started on.
TEST_P(OwnerFilling, RefreshingByCodesLogsWhatIsMissingAndKeepsTheCurrentRows)
{
    // Changed before the order is opened, so that it is loaded with the row. The missing number
    // shows up in the expected log as two blanks in a row before "тип счета".
    Exec(u"update ol_shareholders set account_code = null where ol_shareholder_id = 21"_s);
    Exec(u"insert into documents (doc_id, doc_type, doc_num) values (500, 'ORDER', '62-5')"_s);
    TDBOrder62 order(500);
    // Starting on shareholder 12 makes the return visible, since 12 is neither the first holder of
    // its list nor the last one the refresh handles.
    goTo(order, 1, 12);
    order.RefreshShareholders({u"MISSING"_s, u"OWN1"_s});
    // "MISSING" gives two lines, one for the owner and one for the account, as an absent owner has
    // no accounts either. "OWN1" gives one, from shareholder 21 with its emptied account;
    // shareholder 11 with A-1 gives none.
    EXPECT_EQ(m_log,
              (QStringList{
                  u"[Ошибка] Поручение № 62-5: Указанный в клиент MISSING отсутствует в справочнике"_s,
                  u"[Ошибка] Поручение № 62-5: Указанный в поручении номер счета M-1 тип счета 01 "
                  "для клиента MISSING отсутствует в справочнике"_s,
                  u"[Ошибка] Поручение № 62-5: Указанный в поручении номер счета  тип счета 01 для "
                  "клиента OWN1 отсутствует в справочнике"_s}));
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"ol_shareholder_id"_s), u"12"_s);
    goTo(order, 1, 11);
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"name"_s), u"ООО Справочник"_s);
}

TEST_P(OwnerFilling, CurrencyRequisitesReplaceEveryRowOfTheShareholder)
{
    // Account A-1 is now served by both rouble and USD requisites, so type and currency have to
    // decide which row is copied.
    Exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, currency_c, "
         "bank_name, authorization_info) values (2, 10, 'C', 'USD', 'Foreign Bank', 'AUTH')"_s);
    Exec(u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
         "account_code) values (2, 2, '01', 'A-1')"_s);
    // The shareholder starts with one row in the requested currency and one in another. Both must
    // go, not just the USD row.
    Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, currency_c, "
         "bank_name) values (51, 11, 'O2', 'C', 'EUR', 'one'), (52, 11, 'O2', 'C', 'USD', 'two')"_s);
    TDBOrder62 order(500);
    goTo(order, 1, 11);
    auto &props = order.GetDataSet(TDBOrder62::dsBankProps);
    props.Last(); // the old code deleted only from the current row on
    EXPECT_TRUE(order.CopyBankPropsFromDirectory(u"OWN1"_s, u"01"_s, u"USD"_s,
                                                 TBankPropType::Currency, u"A-1"_s));
    ASSERT_EQ(props.RecordCount(), 1);
    EXPECT_EQ(field(order, TDBOrder62::dsBankProps, u"bank_name"_s), u"Foreign Bank"_s);
    EXPECT_EQ(field(order, TDBOrder62::dsBankProps, u"person_type"_s), u"O2"_s);
    // The authorization text comes from the directory's requisites row but is kept on the
    // shareholder, not on the copied requisites.
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"authorization_info"_s), u"AUTH"_s);
    order.ApplyUpdates();
    // Two deletions and one insertion reach the database together, leaving 2 - 2 + 1 = 1 row.
    EXPECT_EQ(Value(u"select count(*) from bank_props where person_id = 11"_s).toInt(), 1);
    EXPECT_EQ(Value(u"select count(*) from rd_bank_prop"_s).toInt(), 2) << "the directory stays";
}

TEST_P(OwnerFilling, RestsComeFromTheCorporateActionAndBalancesFollowThem)
{
    struct Case
    {
        const char *what;
        QString account;
        // Statements run before the order is opened. The database is not reset between cases, so
        // their order matters: the second case starts from what the first one saved, and the
        // fourth first removes row 4 that the third one added.
        QStringList extraSql;
        QStringList rests; // empty: an error, nothing changed
    };
    // ACC1 gives SEC1 100 - 30 = 70 and SEC2 50 - 0 = 50. OTHER has no balances, so the securities
    // of the notice appear with zeros. A second row of type '5' for SEC1 leaves the disclosed
    // quantity ambiguous. In the last case subtracting -1 adds one, which carries the rest over
    // into one more whole digit.
    for (const Case &c :
         {Case{"balances of the account", u"ACC1"_s, {},
               {u"SEC1 100/30/70"_s, u"SEC2 50/0/50"_s}},
          Case{"no balances: the notice's securities", u"OTHER"_s, {},
               {u"SEC1 0/0/0"_s, u"SEC2 0/0/0"_s}},
          Case{"two disclosed rows of one security", u"ACC1"_s,
               {u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
                "security_c, rest_type, depo_acc_c, open_rest) values (4, 7, 'SEC1', '5', 'ACC1', 1)"_s},
               {}},
          Case{"a rest beyond 32 digits", u"ACC1"_s,
               {u"delete from ol_corp_action_rests where ol_carest_id = 4"_s,
                u"update ol_corp_action_rests set rest = 999999999999999999.5 where "
                "ol_carest_id = 1"_s,
                u"update ol_corp_action_rests set open_rest = -1 where ol_carest_id = 3"_s},
               {}}}) {
        SCOPED_TRACE(c.what);
        for (const QString &sql : c.extraSql)
            Exec(sql);
        TDBOrder62 order(500);
        goTo(order, 1, 11);
        if (c.rests.isEmpty()) {
            // Both error cases have to be detected before anything is written to the data sets, or
            // be undone completely, since the order must not count as modified afterwards.
            EXPECT_THROW(order.BuildRestsFromCorpAction(c.account, true), Exception);
            EXPECT_FALSE(order.IsModified()) << "nothing changed";
            continue;
        }
        order.BuildRestsFromCorpAction(c.account, true);
        EXPECT_EQ(rests(order), c.rests);
        order.ApplyUpdates();
        EXPECT_EQ(Value(u"select count(*) from ol_sec_balances where proprietary_security_code = "
                        "'OLD'"_s).toInt(), 0)
            << "a balance of no rest goes";
        EXPECT_EQ(Value(u"select count(*) from ol_blocked"_s).toInt(), 0) << "with its blocks";
        // Shareholders 11 and 12 times SEC1 and SEC2 make 4 rows, although only 11 was current.
        // The second case meets the rows saved by the first and must still end at 4, without
        // duplicates.
        EXPECT_EQ(Value(u"select count(*) from ol_sec_balances where ol_shareholder_id in (11, 12)"_s)
                      .toInt(), 4)
            << "every shareholder of the register list holds each security";
        EXPECT_EQ(Value(u"select count(*) from ol_sec_balances where ol_shareholder_id = 21"_s)
                      .toInt(), 0)
            << "other register lists are left alone";
    }
}

// Recounting writes the totals into the order's row as text with the program's decimal comma; a
// list loaded from a file gets its rests from its own balances.
TEST_P(OwnerFilling, TotalsReachTheOrderAndALoadedListRebuildsItsRests)
{
    Exec(u"insert into documents (doc_id, doc_type, doc_num) values (500, 'ORDER', '62-5')"_s);
    // Shareholder 12 gets 7.5 of SEC2 next to the 5 of "OLD" that shareholder 11 already has, so
    // the list's own balances name two securities.
    Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
         "proprietary_security_code, total_quantity) values (12, 12, 'SEC2', 7.5)"_s);
    TDBOrder62 order(500);
    TQVTADOClientDataSet header;
    header.SetCachedUpdates(true);
    header.OpenSQL(u"select * from ol_order62 where doc_id = 500"_s, DU()->Connection(),
                   {u"doc_id"_s});
    // The order has to know its header row before the rests are rebuilt, because the totals are
    // written there.
    order.SetOrderDataSet(&header);
    RebuildOrder62Rests(order);
    // The securities come from the balances of the list, which say nothing of what the account
    // holds, so rest, opened and rested are all 0.
    EXPECT_EQ(rests(order), (QStringList{u"OLD 0/0/0"_s, u"SEC2 0/0/0"_s}));
    EXPECT_EQ(order.GetSecurityName(u"SEC2"_s), u"Бумага 2"_s) << "named by the notice";
    // Each total is what is left after the shareholders' balances are taken off: 0 - 5 = -5 for
    // "OLD" and 0 - 7.5 = -7,5 for SEC2.
    EXPECT_EQ(header.FieldByName(u"total_rest"_s).AsString(), u"OLD -5, SEC2 -7,5"_s);
}

TEST_P(OwnerFilling, ThePayerINNIsCheckedOnlyWhenTheNoticeAsks)
{
    struct Case
    {
        QString kind, transfer, inn, payer;
        bool ok;
    };
    // Only the first case fails: kind 2, transfer 'N' and two different numbers. Equal numbers
    // pass, a payer INN of blanks counts as not given, and with transfer 'Y' or kind 1 the numbers
    // are not compared at all.
    for (const Case &c : {Case{u"2"_s, u"N"_s, u"1"_s, u"2"_s, false},
                          Case{u"3"_s, u"N"_s, u"1"_s, u"1"_s, true},
                          Case{u"2"_s, u"N"_s, u"1"_s, u" "_s, true},
                          Case{u"2"_s, u"Y"_s, u"1"_s, u"2"_s, true},
                          Case{u"1"_s, u"N"_s, u"1"_s, u"2"_s, true}}) {
        SCOPED_TRACE(QStringList({c.kind, c.transfer, c.inn, c.payer}).join(u'/').toStdString());
        // No condition is needed, as the fixture holds a single notice. The order is opened after
        // both updates, so it reads the values of this case.
        Exec(u"update ol_advice set corp_add_t = :k, transf_pro = :t"_s,
             {{u"k"_s, c.kind}, {u"t"_s, c.transfer}});
        Exec(u"update ol_shareholders set inn = :i, pay_inn = :p where ol_shareholder_id = 11"_s,
             {{u"i"_s, c.inn}, {u"p"_s, c.payer}});
        TDBOrder62 order(500);
        goTo(order, 1, 11);
        EXPECT_EQ(order.CheckPayerINN(), c.ok);
    }
    Exec(u"delete from ol_advice"_s);
    // The deleted notice could still be remembered from the loop above. With the cache emptied the
    // check finds no notice, and that is an error, not a pass.
    ClearLastAdviceCache();
    TDBOrder62 order(500);
    EXPECT_THROW(order.CheckPayerINN(), Exception);
}

TEST_P(OwnerFilling, HandEditedShareholdersAreWrittenBackOnce)
{
    TDBOrder62 order(500);
    TManualEdit &edits = order.ManualEdit();
    EXPECT_FALSE(edits.HasEdits());
    goTo(order, 1, 12);
    edits.MarkCurrent();
    // Marking the same shareholder twice must leave a single entry.
    edits.MarkCurrent();
    EXPECT_EQ(edits.MarkedIds(), QStringList{u"12"_s});
    EXPECT_TRUE(edits.HasEdits());
    goTo(order, 2, 21);
    edits.MarkCurrent();
    // Shareholder 21 is deleted after being marked. Writing it back would put its name "прежнее"
    // over that of "OWN1" in the directory.
    order.DeleteCurrentShareholder();
    // The save is started from a shareholder that was not marked, which shows that it goes by the
    // marks and not by the current row.
    goTo(order, 1, 11);
    edits.SaveToDirectory();
    EXPECT_TRUE(edits.MarkedIds().isEmpty());
    EXPECT_FALSE(edits.HasEdits());
    // "MISSING" had no entry in the directory, so saving the marked shareholder 12 has to create
    // one.
    EXPECT_EQ(Value(u"select name from rd_owner_list where person_code = 'MISSING'"_s).toString(),
              u"Нет"_s);
    EXPECT_EQ(Value(u"select name from rd_owner_list where person_code = 'OWN1'"_s).toString(),
              u"ООО Справочник"_s)
        << "the deleted shareholder is not written";
}

// Fields the notice keeps empty for the owner's kind of person are never copied and are emptied.
TEST_P(OwnerFilling, FieldsTheNoticeDoesNotUseStayEmpty)
{
    TDBOrder62 order(500);
    goTo(order, 1, 11);
    // Starts as true so that the false expected below can only come from the call.
    bool notUsed = true;
    order.CopyAddInfoFromDirectory(u"OWN1"_s, notUsed);
    EXPECT_FALSE(notUsed);
    // This direct call does copy add_info, unlike the refresh of the whole order, because the
    // current notice has no rule against the field.
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"add_info"_s), u"доп"_s);
    // The result tells whether anything was emptied: the first call removes the old INN '9999',
    // and the second finds the field already empty.
    EXPECT_TRUE(ClearNotUsedShareholderFields(order));
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"inn"_s), QString());
    EXPECT_FALSE(ClearNotUsedShareholderFields(order)) << "nothing left to empty";

    // A newer notice that keeps add_info empty for resident legal entities.
    Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (801, 7, 2)"_s);
    Exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
         "('Owner/AddInfo', 'add_info', 'ol_shareholders')"_s);
    // Notice 801 becomes the newest one for action 7, and its 'N' under jury_res forbids add_info
    // for "OWN1".
    Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
         "jury_res, pers_res, jury_nres, pers_nres) values "
         "(2, 801, 'Owner/AddInfo', 'Доп. сведения', 'N', 'O', 'O', 'O')"_s);
    // The order stays open across the change of notice, so the remembered notice 800 has to be
    // dropped for the new rule to take effect.
    ClearLastAdviceCache();
    // Being not used does more than prevent the copy: the "доп" copied earlier is removed from the
    // shareholder as well.
    order.CopyAddInfoFromDirectory(u"OWN1"_s, notUsed);
    EXPECT_TRUE(notUsed);
    EXPECT_EQ(field(order, TDBOrder62::dsShareholders, u"add_info"_s), QString());
    // The flag is still true from the previous call, so the call has to reset it even when the
    // owner is not found.
    order.CopyAddInfoFromDirectory(u"NOBODY"_s, notUsed);
    EXPECT_FALSE(notUsed) << "an unknown owner says nothing";
}

INSTANTIATE_TEST_SUITE_P(Databases, OwnerFilling,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
