#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <foundation/data/sql_dataset.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class CodeEditPresets : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into securities (security_c, short_name, dc) values "
             "('SEC1', 'Первая', 'QVT'), ('SEC2', 'Вторая', 'SLF'), ('SEC3', 'Чужая', 'XYZ')"_s);
        exec(u"insert into settl_places (settl_place_id, dep_code) values (5, 'DEP5'), "
             "(6, 'DEP6')"_s);
        exec(u"insert into issue_codes values ('SEC1', 'DEP5', 'Y'), ('SEC2', 'DEP6', 'N')"_s);
    }

    QWidget m_form;
};

TEST_P(CodeEditPresets, SecuritiesOfAPlaceWithoutIssuesInUseFallBackToAll)
{
    struct Case
    {
        int place;
        bool placeSql;
        bool sec1Found;
        bool sec2Found;
    };
    const Case cases[] = {
        {5, true, true, false}, // SEC1 is in use there
        {6, false, true, true}, // nothing in use: every security of the two centres
        {0, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        TDBCodeEdit edit(&m_form);
        SetupSecurityCodeEdit(edit, false, QString(), c.place);
        EXPECT_EQ(edit.GetSQLText().contains(u"settl_place_id=:settl_place_id"_s), c.placeSql);
        EXPECT_EQ(edit.CaptionDialog(), u"Ценные бумаги"_s);
        EXPECT_EQ(edit.FieldCode(), u"security_c"_s);
        EXPECT_EQ(edit.FieldName(), u"short_name"_s);
        EXPECT_EQ(edit.Columns().Count(), 7);
        for (const auto &[code, found] :
             {std::pair(u"SEC1"_s, c.sec1Found), std::pair(u"SEC2"_s, c.sec2Found),
              std::pair(u"SEC3"_s, false)}) {
            edit.LookupCode(code);
            EXPECT_EQ(edit.Found(), found) << code.toStdString();
        }
        edit.LookupCode(u"SEC9"_s);
        EXPECT_EQ(edit.NameText(), u"Код бумаги не найден в справочнике"_s);
    }
}

TEST_P(CodeEditPresets, ExtraConditionTakesItsOwnBoundValues)
{
    TDBCodeEdit edit(&m_form);
    SetupSecurityCodeEdit(edit, true, u"and security_c <> :hidden"_s, 5,
                          {{u"hidden"_s, u"SEC1"_s}});
    // Nothing left at the place: all securities, still without the hidden one.
    EXPECT_FALSE(edit.GetSQLText().contains(u"settl_place_id"_s));
    edit.LookupCode(u"SEC1"_s);
    EXPECT_FALSE(edit.Found());
    edit.LookupCode(u"SEC2"_s);
    EXPECT_TRUE(edit.Found());
}

TEST_P(CodeEditPresets, CounterpartiesOfTheDepositoryItselfAreItsBranches)
{
    exec(u"insert into persons values ('P1', 'Филиал')"_s);
    TCodeEdit plain(&m_form);
    TDBCodeEdit bound(&m_form);
    for (TCustomCodeEdit *edit :
         {static_cast<TCustomCodeEdit *>(&plain), static_cast<TCustomCodeEdit *>(&bound)}) {
        edit->SetFieldCode(u"person_code"_s);
        edit->SetFieldName(u"short_name"_s);
    }
    SetupContragentCodeEdit(plain, u"QVT000000000"_s);
    SetupContragentDBCodeEdit(bound, u"DEP000000001"_s);
    EXPECT_EQ(plain.GetSQLText(), u"select * from q_contrag"_s);
    EXPECT_EQ(plain.CaptionDialog(), u"Филиалы и доверители"_s);
    EXPECT_EQ(bound.GetSQLText(), u"select * from q_CTOSD_contr"_s);
    EXPECT_EQ(bound.CaptionDialog(), u"Инвесторы / филиалы и доверители"_s);
    for (TCustomCodeEdit *edit :
         {static_cast<TCustomCodeEdit *>(&plain), static_cast<TCustomCodeEdit *>(&bound)}) {
        edit->LookupCode(u"P1"_s);
        EXPECT_TRUE(edit->Found());
        EXPECT_EQ(edit->NameText(), u"Филиал"_s);
    }
}

TEST_P(CodeEditPresets, DictionaryValuesAnswerByBoundCodes)
{
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, display_value, fixed_name, "
         "display_order, in_use) values ('GTAX', '01', 'Иное', 'N', 1, 'Y'), "
         "('GTAX', '02', 'Налог', 'Y', 2, 'Y'), ('GPAY', '01', 'Выплата', 'Y', 1, 'Y')"_s);
    const TCodeEditUtil &util = CodeEditUtil();
    EXPECT_EQ(util.DictViewName(), u"v_partad_dicts"_s);
    struct Case
    {
        QString dict;
        QString code;
        bool required;
        QString display;
    };
    const Case cases[] = {
        {u"GTAX"_s, u"01"_s, true, u"Иное"_s},
        {u"GTAX"_s, u"02"_s, false, u"Налог"_s},
        {u"GPAY"_s, u"01"_s, false, u"Выплата"_s},
        {u"GTAX"_s, u"99"_s, false, QString()},
        {u"GTAX"_s, QString(), false, QString()},
        {u"GTAX"_s, u"' or '1'='1"_s, false, QString()},
        {u"' or '1'='1"_s, u"01"_s, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.dict + u' ' + c.code).toStdString());
        EXPECT_EQ(util.IsNameRequired(c.dict, c.code), c.required);
        EXPECT_EQ(util.GetDisplayValue(c.dict, c.code), c.display);
    }
    // The answer is kept for the run; the name is read anew.
    exec(u"update partad_dicts set fixed_name = 'Y', display_value = 'Другое' "
         "where qvt_code = '01'"_s);
    EXPECT_TRUE(util.IsNameRequired(u"GTAX"_s, u"01"_s));
    EXPECT_EQ(util.GetDisplayValue(u"GTAX"_s, u"01"_s), u"Другое"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, CodeEditPresets,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
