// The folder table over the list the depository registered, and the depository's check errors
// of a shareholder.

#include <ownerlists/forms/ol_errors.h>
#include <ownerlists/forms/ol_shareholder_table.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <ownerlists/model/order62_model.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Owner list 500 of corporate action 7, whose registered list is document 700: the list has
// one client of its own; the registered one two, one of them removed ("DEL"). The depository
// checked the lists twice (reports 1 and 2) and found errors for "O'NE", one of them accepted.
class RegisteredList : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(7, 700, 'KD-7'), (8, 800, 'KD-8')"_s);
        exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (70, 700, 'ADD')"_s);
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, short_name) values "
             "(11, 1, 'OWN', 'OWN', 'ADD', 'Свой'), "
             "(71, 70, 'O''NE', 'O''NE', 'ADD', 'Первый'), "
             "(72, 70, 'GONE', 'GONE', 'DEL', 'Выбывший')"_s);
        exec(u"insert into ol_corp_action_cklst (ol_cacklst_id, corp_action_id, doc_id, report_id, "
             "result, shareholde, error_text, field_name, field_desc) values "
             "(1, 7, 900, 1, 'E', 'O''NE', 'Старая ошибка', 'inn', 'ИНН'), "
             "(2, 7, 901, 2, 'E', 'O''NE', 'Неверный ИНН', 'inn', 'ИНН'), "
             "(3, 7, 901, 2, 'W', 'O''NE', 'Нет адреса', 'address', 'Адрес'), "
             "(4, 7, 901, 2, 'R', 'O''NE', 'Принято', 'name', 'Наименование'), "
             "(5, 7, 901, 2, 'E', 'GONE', 'Чужая ошибка', 'kpp', 'КПП'), "
             "(6, 8, 902, 3, 'E', 'O''NE', 'Другое КД', 'ogrn', 'ОГРН')"_s);
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetCorpActionID(7);
    }

    void TearDown() override
    {
        m_model.reset();
        OnBothDatabasesWithDataModule::TearDown();
    }

    static QStringList codes(TDataSet &set)
    {
        QStringList values;
        for (set.First(); !set.Eof(); set.Next())
            values << set.FieldByName(u"sh_dtl_code"_s).AsString();
        return values;
    }

    std::unique_ptr<TDBOrder62> m_model;
    test::TShotFolder m_shots;
};

TEST_P(RegisteredList, TheTableShowsTheRegisteredListUnfilteredAndTheListAgainOnRefresh)
{
    TfrmOlShareholderTable table;
    table.Setup(m_model.get(), true, true, {}, {});
    table.ShowRegisteredList();
    // Every registered client, the removed one too: no category condition, no filter.
    EXPECT_EQ(codes(*table.GetDataSet()), (QStringList{u"O'NE"_s, u"GONE"_s}));
    EXPECT_EQ(table.CurrentFilter(), QString());
    EXPECT_EQ(m_model->GetCorpActionList()->DocID(), 700);
    EXPECT_EQ(m_model->GetCorpActionList(), m_model->GetCorpActionList()) << "kept";
    table.resize(900, 160);
    table.show();
    m_shots.Save(table, u"ol_registered_list"_s);

    // The frame still works on the editor's list.
    table.ShowCategory(QString());
    EXPECT_EQ(codes(*table.GetDataSet()), QStringList{u"OWN"_s});

    // Another corporate action drops the kept list; none leaves the table empty.
    m_model->SetCorpActionID(8);
    EXPECT_EQ(m_model->GetCorpActionList()->DocID(), 800);
    table.ShowRegisteredList();
    EXPECT_TRUE(table.IsListEmpty());
    m_model->SetCorpActionID(-1);
    EXPECT_EQ(m_model->GetCorpActionList(), nullptr);
    table.ShowRegisteredList();
    EXPECT_TRUE(table.IsListEmpty());
}

TEST_P(RegisteredList, TheErrorsAreTheNewestReportsUnacceptedOnesOfTheShareholder)
{
    struct Case
    {
        int corpAction;
        const char16_t *code;
        const char16_t *text;
    };
    static constexpr Case cases[] = {
        // a code holding a quote; the older report and the accepted finding left out
        {7, u"O'NE", u"- Неверный ИНН (ИНН [inn])\r- Нет адреса (Адрес [address])"},
        {7, u"GONE", u"- Чужая ошибка (КПП [kpp])"},
        {7, u"OWN", u""},
        {8, u"O'NE", u"- Другое КД (ОГРН [ogrn])"},
        {9, u"O'NE", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString() + " " + std::to_string(c.corpAction));
        EXPECT_EQ(TfrmOlErrors::GetErrorsText(c.corpAction, QString::fromUtf16(c.code)),
                  QString::fromUtf16(c.text));
    }

    TfrmOlErrors errors;
    errors.CorpActionID = 7;
    errors.ShowErrors(u"O'NE"_s);
    EXPECT_EQ(errors.qErrors().RecordCount(), 2);
    EXPECT_EQ(errors.grid()->DataSet(), &errors.qErrors());
    errors.resize(700, 140);
    errors.show();
    m_shots.Save(errors, u"ol_errors"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, RegisteredList,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
