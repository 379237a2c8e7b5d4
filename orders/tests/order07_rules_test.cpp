// The destination rules of order 07 over directory fixtures on both databases, and the tagged
// additional information of destination "08".

#include <orders/pages/order07_add_info.h>
#include <orders/pages/order07_dest_rules.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>

#include <QScopeGuard>

#include <functional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A requisite: its number, currency, BIC and lines (issuer, group, security, account, section).
struct TLine
{
    // Fill passes these five by position, after the requisite number, to the columns of m_lines.
    // Their order here and the order of AddField calls there must change together.
    const char16_t *Issuer, *Group, *Security, *Account, *Section;
};
// Id becomes pay_req_id in both datasets and is the one link between a requisite and its lines.
struct TRequisite
{
    int Id;
    const char16_t *Currency, *Bic;
    std::vector<TLine> Lines;
};

} // namespace

// The checker lives outside the fixture: GetCheckerToDest(code) loads a destination into it and
// CheckerToDest() returns what was loaded. The fixture therefore frees it around each test and
// supplies the directory rows and datasets it works on.
class Order07RulesTest : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // A checker left by an earlier test would still hold rules read from that test's database.
        FreeCheckerToDest();
        // "01" used with every rule letter set, "02" present but not used.
        Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest, "
             "allow_fix_date, allow_korp_code, allow_issuer, allow_iss_type, allow_only_depon, "
             "unique_property, allow_iss, allow_depo_acc, allow_section, fill_add_info, "
             "register_specif) values "
             "('01', 'Дивиденды', 'Y', 'N', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'Y', 'Y', 'Y', 'N'), "
             "('02', 'Не используется', 'N', 'N', 'N', 'N', 'N', 'Y', 'F', 'N', 'N', 'N', 'N', "
             "'Y')"_s);
        // These names appear in messages: a refused group "1" is described as "\"1\" Акции".
        Exec(u"insert into security_type_07 (issue_type, issue_name, in_use) values "
             "('1', 'Акции', 'Y'), ('2', 'Облигации', 'Y'), ('5', 'Паи', 'Y')"_s);
    }
    void TearDown() override
    {
        // The checker goes before the base class takes down the database it was loaded from.
        FreeCheckerToDest();
        DocStoreTest::TearDown();
    }

    // A destination with the rules; the letters not given are "Y" ("N" for the last two).
    void AddDestination(const QString &code, const QVariantMap &rules)
    {
        QVariantMap row{{u"dest"_s, code}};
        // The names serve both as keys of the rules and as placeholders of the statement below. A
        // new rule column has to be added in both places.
        const QStringList columns = {u"allow_fix_date"_s,   u"allow_korp_code"_s,
                                     u"allow_issuer"_s,     u"allow_iss_type"_s,
                                     u"allow_only_depon"_s, u"allow_iss"_s,
                                     u"allow_depo_acc"_s,   u"allow_section"_s,
                                     u"fill_add_info"_s,    u"unique_property"_s,
                                     u"register_specif"_s};
        // For example, rules holding just allow_section "N" give "N" for that column, "Y" for the
        // other permissions, and "N" for unique_property and register_specif.
        for (const QString &column : columns)
            row.insert(column, rules.value(column, column == u"unique_property"_s ||
                                                           column == u"register_specif"_s
                                                       ? u"N"_s
                                                       : u"Y"_s));
        Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest, "
             "allow_fix_date, allow_korp_code, allow_issuer, allow_iss_type, allow_only_depon, "
             "allow_iss, allow_depo_acc, allow_section, fill_add_info, unique_property, "
             "register_specif) values (:dest, 'Тест', 'Y', :allow_fix_date, :allow_korp_code, "
             ":allow_issuer, :allow_iss_type, :allow_only_depon, :allow_iss, :allow_depo_acc, "
             ":allow_section, :fill_add_info, :unique_property, :register_specif)"_s,
             row);
    }

    // The requisites and their lines as the page keeps them.
    void Fill(const std::vector<TRequisite> &requisites)
    {
        // New datasets are made on each call, so a test can fill them once per case. Rows and any
        // filter of the previous case go with the old ones, and references to those become
        // invalid.
        m_requisites = std::make_unique<TMemoryDataSet>();
        m_requisites->AddField(u"pay_req_id"_s, TFieldType::Integer);
        for (const QString &name :
             {u"currency_c"_s, u"bank_bic"_s, u"pay_accoun"_s, u"ow_acc"_s, u"ow_b_swift"_s,
              u"add_info"_s})
            m_requisites->AddField(name, TFieldType::String, 254);
        m_lines = std::make_unique<TMemoryDataSet>();
        m_lines->AddField(u"pay_req_id"_s, TFieldType::Integer);
        for (const QString &name : {u"issuer_code"_s, u"sec_type_07"_s, u"security_c"_s,
                                    u"depo_acc_c"_s, u"section_co"_s})
            m_lines->AddField(name, TFieldType::String, 20);
        m_requisites->Open();
        m_lines->Open();
        for (const TRequisite &requisite : requisites) {
            // Three values are given for seven columns. The accounts, the SWIFT column and
            // add_info get no value; a test that needs one edits the row afterwards.
            m_requisites->AppendRecord({requisite.Id, QString::fromUtf16(requisite.Currency),
                                        QString::fromUtf16(requisite.Bic)});
            // Each line repeats the Id of its requisite, which is how the checks match the two
            // datasets.
            for (const TLine &line : requisite.Lines)
                m_lines->AppendRecord(
                    {requisite.Id, QString::fromUtf16(line.Issuer),
                     QString::fromUtf16(line.Group), QString::fromUtf16(line.Security),
                     QString::fromUtf16(line.Account), QString::fromUtf16(line.Section)});
        }
    }

    // The texts a check run reports.
    static QStringList Reported(const std::function<void()> &run)
    {
        SyntaxChecker().BeginCheck(nullptr);
        // The guard ends the run even when the check throws, so the shared syntax checker is not
        // left inside a run for the next test.
        const auto end = qScopeGuard([] { SyntaxChecker().EndCheck(); });
        run();
        // The texts are copied while the run is still open, because the guard ends it on return.
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        return texts;
    }

    std::unique_ptr<TMemoryDataSet> m_requisites;
    std::unique_ptr<TMemoryDataSet> m_lines;
};

TEST_P(Order07RulesTest, DestinationWithoutUsedRowLetsEverythingBeFilledButTheReceiver)
{
    // "99" has no row at all. "02" has one with strict letters, such as "N" for most permissions
    // and "F" for uniqueness, but with use_dest "N". Both must behave alike, so the letters of an
    // unused row have no effect.
    for (const QString &code : {u"99"_s, u"02"_s}) {
        SCOPED_TRACE(code.toStdString());
        TCheckerToDest &checker = GetCheckerToDest(code);
        // The single line fills the issuer, security, account and section, all of which row "02"
        // would forbid if its letters were applied. The group is left empty.
        Fill({{2, u"RUB", u"044525000", {{u"IS1", u"", u"RU1", u"PP0000000000", u"S1"}}}});
        const QStringList texts = Reported([&] {
            checker.CheckFixingDate(u"01.03.2024"_s, nullptr);
            checker.CheckCorporateCode(u"REF"_s, nullptr);
            checker.CheckAllRequisites(*m_requisites, *m_lines, nullptr);
            checker.CheckUniqueness(*m_requisites, *m_lines, nullptr);
            checker.CheckReceiver(u"DEP000000001"_s, nullptr);
        });
        // The code word PP0000000000 is allowed; only the receiver is the depository's.
        EXPECT_EQ(texts, QStringList{u"Получателем поручения по указанному назначению может "
                                     "быть только QVT000000000"_s});
        // The same check stays silent for the depository's own code, so the message above comes
        // from the receiver's value and not from the missing destination.
        EXPECT_EQ(Reported([&] { checker.CheckReceiver(u"QVT000000000"_s, nullptr); }),
                  QStringList());
        EXPECT_EQ(checker.RuleOfField(u"security_c"_s), u"Y"_s);
    }
}

TEST_P(Order07RulesTest, FieldRulesReportTheirMessages)
{
    // "M" makes a field required and "N" forbids it. "O" for the issuer allows it together with a
    // group. allow_only_depon "Y" is what refuses the code word PP0000000000.
    AddDestination(u"M1"_s, {{u"allow_fix_date"_s, u"M"_s},
                             {u"allow_section"_s, u"N"_s},
                             {u"allow_only_depon"_s, u"Y"_s},
                             {u"allow_issuer"_s, u"O"_s},
                             {u"allow_iss_type"_s, u"M"_s}});
    TCheckerToDest &checker = GetCheckerToDest(u"M1"_s);
    struct TCase
    {
        const char *Name;
        std::function<void()> Run;
        QStringList Texts;
        bool Forbidden;
    };
    // A date of one space counts as missing. The forbidden mark belongs to a filled field that the
    // rules do not allow, so a missing value, a refused code word or an issuer without a group
    // leaves it false.
    const std::vector<TCase> cases = {
        {"required date missing",
         [&] { checker.CheckFixingDate(u" "_s, nullptr); },
         {u"Для назначения \"M1\" поле \"Дата фиксации\" является обязательным"_s},
         false},
        {"forbidden section filled",
         [&] { checker.CheckSection(u"S1"_s, nullptr); },
         {u"Для назначения \"M1\" поле \"Раздел счета депо\" не допустимо к заполнению"_s},
         true},
        {"code word refused",
         [&] { checker.CheckCodeWord(u"PP0000000000"_s, nullptr); },
         {u"Недопустимо использовать кодовое слово PP0000000000 для назначения \"M1\""_s},
         false},
        {"code word in another case is an account",
         [&] { checker.CheckCodeWord(u"pp0000000000"_s, nullptr); },
         {},
         false},
        // Issuer rule "O": the issuer needs a group, and the group's own rule is skipped.
        {"issuer without group",
         [&] {
             // The issuer rule looks at the current group, so the group is emptied first.
             // CheckSecurityKind then adds nothing, although allow_iss_type is "M" and the group
             // is missing.
             checker.SetSecurityKind({});
             checker.CheckIssuer(u"IS1"_s, nullptr);
             checker.CheckSecurityKind({}, nullptr);
         },
         {u"По назначению \"M1\" недопустимо указание эмитента без указания группы ценных "
          "бумаг"_s},
         false},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        Fill({});
        bool forbidden = false;
        const QStringList texts = Reported([&] {
            // The first argument is the order. The requisites dataset is passed for it, being
            // empty and without a fixing_date column, which is why the required date is reported
            // as missing in each case.
            checker.CheckOrder(*m_requisites, *m_requisites, *m_lines);
            item.Run();
            // The mark is read inside the run. The cases share one checker, and those after the
            // forbidden section expect false, so the mark must not carry over from one run to the
            // next.
            forbidden = checker.ForbiddenFound();
        });
        // CheckOrder on an empty order reports the required date once; the case adds its own.
        QStringList expected{
            u"Для назначения \"M1\" поле \"Дата фиксации\" является обязательным"_s};
        expected += item.Texts;
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(forbidden, item.Forbidden);
    }
    // A column the checker has no rule for is treated as open to filling, as it is for a
    // destination without a used row.
    EXPECT_EQ(checker.RuleOfField(u"no_such_column"_s), u"Y"_s);
    EXPECT_EQ(checker.RuleOfField(u"issuer_code"_s), u"Y"_s); // "O" read as "Y"
}

TEST_P(Order07RulesTest, UnknownRuleLetterRaisesAndKeepsTheDestination)
{
    // An empty letter is as unknown as "X", and both kinds of column, permission and uniqueness,
    // must refuse it.
    AddDestination(u"E1"_s, {{u"allow_section"_s, u""_s}});
    AddDestination(u"E2"_s, {{u"unique_property"_s, u"X"_s}});
    // A valid destination is loaded first, so that there is a state the failed loads could damage.
    GetCheckerToDest(u"01"_s);
    for (const QString &code : {u"E1"_s, u"E2"_s}) {
        try {
            GetCheckerToDest(code);
            ADD_FAILURE() << "no exception for " << code.toStdString();
        } catch (const EInfoException &error) {
            EXPECT_EQ(error.Message(), u"Неизвестное значение настройки проверки. Необходимо "
                                       "обновить справочники."_s);
        }
        EXPECT_EQ(CheckerToDest().Destination(), u"01"_s);
        // The row of "01" has allow_fix_date "N", while a checker without rules would answer "Y".
        // This shows that the rules survived along with the code, so new values may replace the
        // old ones only after all of them have been read.
        EXPECT_EQ(CheckerToDest().RuleOfField(u"fixing_date"_s), u"N"_s);
    }
}

TEST_P(Order07RulesTest, UniquenessKeys)
{
    AddDestination(u"UP"_s, {{u"unique_property"_s, u"P"_s}});
    AddDestination(u"UY"_s, {{u"unique_property"_s, u"Y"_s}});
    const QString duplicate = u"Для назначения \"%1\" реквизиты должны быть уникальны"_s;
    struct TCase
    {
        const char *Name;
        const char16_t *Destination;
        std::vector<TRequisite> Requisites;
        bool Unique;
    };
    // Under "P" the BIC is part of the key for ML0000000001, so 044525001 and 044525002 give two
    // keys. For MS0000000001 it is not, and the same pair of BICs gives a duplicate. Under "Y" RUB
    // and USD give two keys. Keys come from lines, so two equal requisites without lines do not
    // clash.
    const std::vector<TCase> cases = {
        {"P: an L account told apart by the BIC",
         u"UP",
         {{2, u"RUB", u"044525001", {{u"IS1", u"1", u"RU1", u"ML0000000001", u""}}},
          {3, u"RUB", u"044525002", {{u"IS1", u"1", u"RU1", u"ML0000000001", u""}}}},
         true},
        {"P: another account is a duplicate whatever the BIC",
         u"UP",
         {{2, u"RUB", u"044525001", {{u"IS1", u"1", u"RU1", u"MS0000000001", u""}}},
          {3, u"RUB", u"044525002", {{u"IS1", u"1", u"RU1", u"MS0000000001", u""}}}},
         false},
        {"Y: the currency tells apart",
         u"UY",
         {{2, u"RUB", u"", {{u"", u"", u"RU1", u"MS0000000001", u""}}},
          {3, u"USD", u"", {{u"", u"", u"RU1", u"MS0000000001", u""}}}},
         true},
        {"Y: requisites without lines add no key",
         u"UY",
         {{2, u"RUB", u"", {}}, {3, u"RUB", u"", {}}},
         true},
        {"Y: two equal lines of one requisite",
         u"UY",
         {{2, u"RUB", u"", {{u"", u"", u"RU1", u"", u""}, {u"", u"", u"RU1", u"", u""}}}},
         false},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        const QString code = QString::fromUtf16(item.Destination);
        TCheckerToDest &checker = GetCheckerToDest(code);
        Fill(item.Requisites);
        // The page keeps its lines filtered by the current requisite, and the check has to look
        // past that. In the last case both equal lines belong to requisite 2, so with this filter
        // in force neither would be seen and the duplicate would be missed.
        m_lines->SetFilter(u"pay_req_id = 3"_s);
        m_lines->SetFiltered(true);
        const QStringList texts =
            Reported([&] { checker.CheckUniqueness(*m_requisites, *m_lines, nullptr); });
        // A duplicate is expected to be reported once, with the destination code in place of %1.
        EXPECT_EQ(texts, item.Unique ? QStringList() : QStringList{duplicate.arg(code)});
        // The page's filter is back.
        EXPECT_EQ(m_lines->Filter(), u"pay_req_id = 3"_s);
        EXPECT_TRUE(m_lines->Filtered());
    }
}

TEST_P(Order07RulesTest, OneCorporateActionFailsOncePerRun)
{
    AddDestination(u"RS"_s, {{u"register_specif"_s, u"Y"_s}});
    TCheckerToDest &checker = GetCheckerToDest(u"RS"_s);
    // The security is the same throughout but the issuers are IS1, IS2 and IS3. Two requisites
    // therefore differ from the first, and still one message is expected.
    Fill({{2, u"RUB", u"", {{u"IS1", u"", u"RU1", u"", u""}}},
          {3, u"RUB", u"", {{u"IS2", u"", u"RU1", u"", u""}}},
          {4, u"RUB", u"", {{u"IS3", u"", u"RU1", u"", u""}}}});
    const QString text = u"Группа ц/б для выплаты доходов/эмитент/код ценной бумаги в рамках "
                         "поручения должны совпадать. Назначение \"RS\" должно подаваться к "
                         "одному корпоративному действию."_s;
    // The checker remembers that this rule has already been reported, and that memory outlasts a
    // single check run. A caller starting a new check of the order has to reset it.
    checker.ResetRegisterSpecif();
    EXPECT_EQ(Reported([&] { checker.CheckAllRequisites(*m_requisites, *m_lines, nullptr); }),
              QStringList{text});
    // Until the reset the rule has spoken; after it, it speaks again.
    EXPECT_EQ(Reported([&] { checker.CheckAllRequisites(*m_requisites, *m_lines, nullptr); }),
              QStringList());
    checker.ResetRegisterSpecif();
    EXPECT_EQ(Reported([&] { checker.CheckAllRequisites(*m_requisites, *m_lines, nullptr); }),
              QStringList{text});
}

TEST_P(Order07RulesTest, ClearForbiddenValuesKeepsWhatEachLinesGroupAllows)
{
    // Group "1" forbids the issuer and the security code, group "2" allows both.
    AddDestination(u"CF"_s, {{u"fill_add_info"_s, u"N"_s}});
    // issuer_for_kind and iss_for_kind are the group's own permissions for the issuer and the
    // security code. The destination itself allows both by default, so what is cleared in the
    // lines below follows from the group.
    Exec(u"insert into range_bank_kinds (rn_bnk_kind_id, security_kind, destination, in_use, "
         "issuer_for_kind, iss_for_kind) values (1, '1', 'CF', 'Y', 'N', 'N'), "
         "(2, '2', 'CF', 'Y', 'Y', 'Y')"_s);
    TCheckerToDest &checker = GetCheckerToDest(u"CF"_s);
    // Both lines belong to one requisite, so the rules have to change from line to line and not
    // just from requisite to requisite.
    Fill({{2, u"RUB", u"", {{u"IS1", u"1", u"RU1", u"MS1", u""}, {u"IS2", u"2", u"RU2", u"MS2", u""}}}});
    m_requisites->Edit();
    // The destination has fill_add_info "N", so this text is one of the values that must go.
    m_requisites->FieldByName(u"add_info"_s).SetValue(u"текст"_s);
    m_requisites->Post();
    // The order needs no column but fixing_date here. Its rule is left at "Y", so it serves as the
    // value that must stay.
    TMemoryDataSet order;
    order.AddField(u"fixing_date"_s, TFieldType::String, 20);
    order.AppendRecord({u"01.03.2024"_s});

    // The last line checked is of group "2": its rules must not be applied to the first line,
    // and the first line's must not be applied to the second.
    checker.SetSecurityKind(u"2"_s);
    checker.ClearForbiddenValues(order, *m_requisites, *m_lines);
    QStringList rows;
    for (m_lines->First(); !m_lines->Eof(); m_lines->Next())
        rows << m_lines->FieldByName(u"issuer_code"_s).AsString() + u'|' +
                    m_lines->FieldByName(u"security_c"_s).AsString() + u'|' +
                    m_lines->FieldByName(u"sec_type_07"_s).AsString();
    EXPECT_EQ(rows, (QStringList{u"||1"_s, u"IS2|RU2|2"_s}));
    m_requisites->First();
    // A cleared value is null and not an empty string.
    EXPECT_TRUE(m_requisites->FieldByName(u"add_info"_s).IsNull());
    EXPECT_EQ(order.FieldByName(u"fixing_date"_s).AsString(), u"01.03.2024"_s);
}

TEST_P(Order07RulesTest, LookUps)
{
    // "A" has one group in use. "B" has two in use, "2" and "5", and a row for "1" that is
    // switched off.
    Exec(u"insert into range_bank_kinds (rn_bnk_kind_id, security_kind, destination, in_use) "
         "values (1, '1', 'A', 'Y'), (2, '2', 'B', 'Y'), (3, '5', 'B', 'Y'), (4, '1', 'B', 'N')"_s);
    Exec(u"insert into range_bank_cur (rn_bnk_cur_id, currency_code, destination) values "
         "(1, 'RUB', 'A'), (2, 'USD', 'B')"_s);
    Exec(u"insert into display_values (group_id, field_name, field_value, in_use) values "
         "('balance_accounts', 'acc', '40702', 'Y'), ('balance_accounts', 'acc', '40701', 'N')"_s);
    // A single group in use can be offered as the default. For "B" there are two to choose from,
    // so the result is empty and the user has to decide.
    EXPECT_EQ(DefaultSecurityKind(u"A"_s), u"1"_s);
    EXPECT_EQ(DefaultSecurityKind(u"B"_s), QString());
    QString description;
    // The third argument is an output. After a refusal it holds the quoted group code and its name
    // from security_type_07, ready for a message.
    EXPECT_TRUE(IsSecurityKindAllowed(u"B"_s, u"5"_s, description));
    EXPECT_FALSE(IsSecurityKindAllowed(u"B"_s, u"1"_s, description));
    EXPECT_EQ(description, u"\"1\" Акции"_s);
    // With true the question is about roubles and the currency code is left empty. With false and
    // no code it is whether the destination takes foreign currency at all: "A" has just RUB, so
    // the answer is no.
    EXPECT_TRUE(IsCurrencyAllowed(u"A"_s, true, {}));
    EXPECT_FALSE(IsCurrencyAllowed(u"A"_s, false, {}));
    // A given code is looked up by itself: "B" has a row for USD and none for EUR.
    EXPECT_TRUE(IsCurrencyAllowed(u"B"_s, false, u"USD"_s));
    EXPECT_FALSE(IsCurrencyAllowed(u"B"_s, false, u"EUR"_s));
    // A typed value is bound, never part of the statement.
    EXPECT_FALSE(IsCurrencyAllowed(u"B' or '1'='1"_s, true, {}));
    EXPECT_TRUE(IsBalanceAccountAllowed(u"40702"_s));
    // A row that exists but has in_use 'N' counts as absent, as for the groups above.
    EXPECT_FALSE(IsBalanceAccountAllowed(u"40701"_s));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Order07RulesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// ---------------------------------------------------------------------------------------------
// The tagged additional information

TEST(Order07AddInfoTest, ExampleRoundTripsExactly)
{
    // Each part is written as "//tag/value" in a fixed order, and parts without a value are left
    // out together with their tag. That is why neither the document series nor the preferred
    // shares leave a trace here.
    const QString text = u"//name/ЗАО Пример//tp/L//dnum/123//AO/10"_s;
    TAddInfoFields fields;
    fields.Name = u"ЗАО Пример"_s;
    fields.Type = u"L"_s;
    fields.DocNumber = u"123"_s;
    fields.Ordinary = u"10"_s;
    EXPECT_EQ(BuildAddInfo(fields), text);
    // The whole structure is compared, so a part missing from the text must also come back empty.
    EXPECT_EQ(ParseAddInfo(text), fields);
    // Tags in any case; a type outside S, D, L is not taken; a slash closing a value survives.
    TAddInfoFields read = ParseAddInfo(u"//NAME/a///TP/X//Base/x/y"_s);
    // Three slashes follow "a". The last two open the tag TP, so the first still belongs to the
    // name.
    EXPECT_EQ(read.Name, u"a/"_s);
    // The tag is recognised but "X" is dropped without an error, leaving the type empty for the
    // required-field check to report.
    EXPECT_EQ(read.Type, QString());
    // A single slash inside a value is harmless, because a new part begins with two.
    EXPECT_EQ(read.Base, u"x/y"_s);
}

TEST(Order07AddInfoTest, Checks)
{
    // This sets the three required parts and no quantity. Each case starts from a fresh copy and
    // changes just what it tests.
    auto valid = [] {
        TAddInfoFields fields;
        fields.Name = u"ЗАО Пример"_s;
        fields.Type = u"L"_s;
        fields.DocNumber = u"123"_s;
        return fields;
    };
    struct TCase
    {
        const char *Name;
        // The change is applied to the copy by reference. It may also wipe the copy, as the case
        // "required parts" does.
        std::function<void(TAddInfoFields &)> Change;
        const char16_t *Group;
        QStringList Texts;
    };
    // The group decides which quantity is expected: shares for "1", bonds for "2", units for "5".
    // "0" is reported as not greater than zero, while "-1" is reported for its sign as well and so
    // gives two texts. The order of the texts counts.
    const std::vector<TCase> cases = {
        {"shares of group 1", [](TAddInfoFields &f) { f.Ordinary = u"10"_s; }, u"1", {}},
        {"ordinary shares for group 2",
         [](TAddInfoFields &f) {
             f.Ordinary = u"10"_s;
             f.Bonds = u"1"_s;
         },
         u"2",
         {u"При указании группы ценных бумаг 2 Облигации поле \"Количество акций обыкновенных\" "
          "не должно заполняться"_s,
          u"Должно быть заполнено поле \"Количество облигаций\""_s}},
        {"bonds 0",
         [](TAddInfoFields &f) { f.Bonds = u"0"_s; },
         u"2",
         {u"Значение поля \"Количество облигаций\" должно быть больше нуля"_s}},
        {"bonds and units without group",
         [](TAddInfoFields &f) {
             // Without a group no particular quantity is expected, but the kinds still exclude
             // each other. "2,5" brings no message of its own, so a fraction with a comma is
             // accepted for units.
             f.Bonds = u"1"_s;
             f.Units = u"2,5"_s;
         },
         u"",
         {u"В поручении может быть заполнено либо поле \"Количество облигаций\", либо поле "
          "\"Количество паев\", либо поля \"Количество акций обыкновенных\" и \"Количество "
          "акций привилегированных\""_s}},
        {"no quantity for units",
         [](TAddInfoFields &) {},
         u"5",
         {u"Должно быть заполнено поле \"Количество паев\""_s}},
        {"negative units",
         [](TAddInfoFields &f) { f.Units = u"-1"_s; },
         u"5",
         {u"Не допускается указывать отрицательное значение в поле \"Количество паев\""_s,
          u"Значение поля \"Количество паев\" должно быть больше нуля"_s}},
        {"required parts",
         [](TAddInfoFields &f) {
             // All parts are emptied to get the three messages about required fields. The ordinary
             // shares are set again, so that group "1" does not add one about its quantity.
             f = {};
             f.Ordinary = u"1"_s;
         },
         u"1",
         {u"Обязательное поле \"Лицо, внесенное в список\" должно быть заполнено"_s,
          u"Обязательное поле \"Тип лица\" должно быть заполнено"_s,
          u"Обязательное поле \"Номер документа\" должно быть заполнено"_s}},
        {"a value holding // cannot be read back",
         [](TAddInfoFields &f) {
             f.Ordinary = u"1"_s;
             // Read back, the "//" in the middle would be taken for the start of another part and
             // the value would be cut there.
             f.Base = u"см. //приложение"_s;
         },
         u"1",
         {u"Поле \"Дополнительная информация\" не может содержать \"//\" и начинаться с \"/\""_s}},
        {"a value beginning with / cannot be read back",
         [](TAddInfoFields &f) {
             f.Ordinary = u"1"_s;
             // The value is written right after the slash that closes its tag, so a slash at its
             // start would form "//" with that one.
             f.DocSeries = u"/А"_s;
         },
         u"1",
         {u"Поле \"Серия документа\" не может содержать \"//\" и начинаться с \"/\""_s}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        TAddInfoFields fields = valid();
        item.Change(fields);
        const QString group = QString::fromUtf16(item.Group);
        // The group's name is passed in because the message quotes it after the code, as in "2
        // Облигации". The empty group also gets the last name here, and its expected text does not
        // contain a name.
        const QString name = group == u"1"_s   ? u"Акции"_s
                             : group == u"2"_s ? u"Облигации"_s
                                               : u"Паи"_s;
        QStringList texts;
        for (const TAddInfoError &error : CheckAddInfoFields(fields, group, name))
            texts << error.Text;
        EXPECT_EQ(texts, item.Texts);
    }
}

TEST(Order07AddInfoTest, ExcessOverTheStoredWidth)
{
    TAddInfoFields fields;
    // "//name/" is 7 characters: 248 more make 255, one over.
    fields.Name = QString(248, u'Я');
    // The limit is 254, the same width Fill gives add_info. It is counted in characters: "Я" takes
    // two bytes in UTF-8, and a count in bytes would give a far larger excess.
    EXPECT_EQ(AddInfoExcess(fields), 1);
    fields.Name.chop(1);
    // Exactly 254 characters fit. The result is the number of characters to remove, so zero means
    // the text can be stored.
    EXPECT_EQ(AddInfoExcess(fields), 0);
}

} // namespace tarn
