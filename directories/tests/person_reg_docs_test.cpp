/*
 * Tests the list of a person's identity documents and its single-document editor, on both SQLite
 * and PostgreSQL. Only the document types come from the database; the documents are rows of a
 * memory data set that the list is attached to, so a test fills the rows, sets the kind of person
 * and the mode, and reads the check texts, grid cells or remaining rows. The kind decides which
 * documents are allowed, and changing it is a two-step matter: the list asks for consent first,
 * and the caller then sets the new kind.
 */
#include <directories/lists/person_reg_docs.h>

#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// One document row for setDocs. The defaults make a complete document, so a case names only what
// matters to it: {u"PASS"_s} is a passport with number, date and issuer filled in.
struct TDoc
{
    QString Type;
    QString Number = u"123456"_s;
    QDate Date = QDate(2020, 5, 12);
    QString Org = u"ОВД Центрального района"_s;
    QString OwnName;
};

// The documents list of a person over a memory copy of person_reg_docs, the association's
// document types on the database: "PASS" and "OGRN", "REGN" fixed, "OTHR" named by the row.
class PersonRegDocs : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // The fixed_name column is "N" for OTHR alone, which is what lets a row of that type show
        // a name of its own.
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('INDV', 'PASS', 'PASS', 'Паспорт гражданина РФ', 'Y', 1, 'Y'), "
             "('INDV', 'OTHR', 'OTHR', 'Иной документ', 'N', 2, 'Y'), "
             "('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', 1, 'Y'), "
             "('LEGL', 'REGN', 'REGN', 'Лист записи ЕГРЮЛ', 'Y', 2, 'Y'), "
             "('LEGL', 'STIC', 'STIC', 'Свидетельство о постановке на учет', 'Y', 3, 'Y')"_s);
        // The order of the fields matters: setDocs appends its values by position. The last field,
        // doc_place, gets no value there.
        m_rows.AddField(u"person_reg_doc_id"_s, TFieldType::Integer);
        m_rows.AddField(u"person_id"_s, TFieldType::Integer);
        m_rows.AddField(u"person_type"_s, TFieldType::String, 4);
        m_rows.AddField(u"doc_type"_s, TFieldType::String, 4);
        m_rows.AddField(u"doc_type_name"_s, TFieldType::String, 60);
        m_rows.AddField(u"doc_num"_s, TFieldType::String, 35);
        m_rows.AddField(u"doc_ser"_s, TFieldType::String, 35);
        m_rows.AddField(u"doc_date"_s, TFieldType::Date);
        m_rows.AddField(u"org"_s, TFieldType::String, 255);
        m_rows.AddField(u"doc_place"_s, TFieldType::String, 254);
        m_rows.Open();
        m_list = std::make_unique<TfrmPersonRegDocs>();
        m_list->resize(700, 160);
        m_list->SetPersonType(u"DO"_s);
        m_list->SetMode(int(TPersonEditMode::ForShareholder));
        m_list->SetDataSet(&m_rows);
    }
    void TearDown() override
    {
        // The list holds a pointer to m_rows, so it is destroyed while the rows still exist.
        m_list.reset();
        // The program's counter list holds a clone of this test's database.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    void setDocs(const QList<TDoc> &docs)
    {
        // Replaces all the rows, and numbers the new ones from 1 again. An empty own name and an
        // invalid date are stored as null, not as empty values.
        while (!m_rows.IsEmpty())
            m_rows.Delete();
        int key = 1;
        for (const TDoc &doc : docs)
            m_rows.AppendRecord({key++, 5, u"DO"_s, doc.Type,
                                 doc.OwnName.isEmpty() ? QVariant() : QVariant(doc.OwnName),
                                 doc.Number, QVariant(),
                                 doc.Date.isValid() ? QVariant(doc.Date) : QVariant(), doc.Org});
    }
    // Runs the list's checks in a round of their own on the shared checker and returns the texts
    // in the order reported; they are copied before EndCheck.
    QStringList check()
    {
        SyntaxChecker().BeginCheck(nullptr);
        m_list->CheckData();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    // Declared before the list that points to it, so it is destroyed after the list.
    TMemoryDataSet m_rows;
    std::unique_ptr<TfrmPersonRegDocs> m_list;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(PersonRegDocs, ChecksAsTheKindOfPersonAsks)
{
    const QDate today = QDate::currentDate();
    const QString dateError =
        u"Значение поля \"Дата выдачи документа\" не может быть больше текущей даты"_s;
    // One case: the kind of person, the mode, whether an OGRN document is demanded, the rows, and
    // the complete list of texts expected. The flag only governs the demand and the OGRN and REGN
    // rules tested with it: two OGRN documents are reported even when it is off.
    const struct
    {
        const char *name;
        QString kind;
        TPersonEditMode mode;
        bool checkForOGRN;
        QList<TDoc> docs;
        QStringList errors;
    } cases[] = {
        {"one passport", u"INDV"_s, TPersonEditMode::ForShareholder, false,
         {{u"PASS"_s}}, {}},
        {"two documents of an individual", u"INDV"_s, TPersonEditMode::ForShareholder, false,
         {{u"PASS"_s}, {u"PASS"_s}},
         {u"Для физического лица допускается указание только одного удостоверяющего "
          "документа"_s}},
        {"none", u"INDV"_s, TPersonEditMode::ForShareholder, false, {},
         {u"Должен быть указан хотя бы один удостоверяющий документ"_s}},
        {"issued today", u"INDV"_s, TPersonEditMode::ForShareholder, false,
         {{u"PASS"_s, u"1"_s, today}}, {}},
        {"issued tomorrow", u"INDV"_s, TPersonEditMode::ForShareholder, false,
         {{u"PASS"_s, u"1"_s, today.addDays(1)}}, {dateError}},
        {"OGRN and REGN", u"LEGL"_s, TPersonEditMode::ForShareholder, true,
         {{u"OGRN"_s}, {u"REGN"_s}},
         {u"Указано одновременно два документа о присвоении ОГРН как с типом OGRN, так и "
          "REGN"_s}},
        {"two OGRN", u"LEGL"_s, TPersonEditMode::ForShareholder, true,
         {{u"OGRN"_s}, {u"OGRN"_s}},
         {u"Указано несколько документов с типом OGRN"_s}},
        {"no OGRN", u"LEGL"_s, TPersonEditMode::ForShareholder, true, {{u"STIC"_s}},
         {u"Необходимо указать документ о присвоении ОГРН с типом OGRN или REGN"_s}},
        {"two OGRN unchecked for OGRN", u"LEGL"_s, TPersonEditMode::ForShareholder, false,
         {{u"OGRN"_s}, {u"OGRN"_s}, {u"STIC"_s}},
         {u"Указано несколько документов с типом OGRN"_s}},
        {"an empty legal document, plain mode", u"LEGL"_s, TPersonEditMode::Simple, false,
         {{QString(), QString(), QDate(), QString()}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are cleared before the kind changes, so the documents of the previous case
        // never meet the new kind.
        setDocs({});
        m_list->SetPersonKind(c.kind);
        m_list->SetMode(int(c.mode));
        m_list->CheckForOGRN = c.checkForOGRN;
        setDocs(c.docs);
        // Compares the whole list, so an extra message fails a case just as a missing one does.
        EXPECT_EQ(check(), c.errors);
    }
    // An empty legal document is incomplete outside the plain mode.
    m_list->SetMode(int(TPersonEditMode::ForShareholder));
    // The last case's row is still there, a legal document with type, number, date and issuer all
    // empty. Only the mode has changed, and the same row now gives four results instead of none.
    EXPECT_EQ(check().size(), 4);
}

TEST_P(PersonRegDocs, ShowsTheRowsOwnNameWhereTheTypeAsksForIt)
{
    m_list->SetPersonKind(u"INDV"_s);
    setDocs({{u"OTHR"_s, u"1"_s, QDate(2020, 1, 1), u"Орган"_s, u"Вид на жительство"_s}});
    const TDataSetModel &model = *m_list->grid()->DataModel();
    // The name is shown in a column of its own, "doc_type#1", and not under the field's plain
    // name. A negative result would mean that there is no such column.
    const int nameColumn = model.ColumnOfName(u"doc_type#1"_s);
    ASSERT_GE(nameColumn, 0);
    EXPECT_EQ(model.index(0, nameColumn).data().toString(), u"Вид на жительство"_s);
    // This row has its own name too, but the type PASS has a fixed one, so the dictionary's name
    // must win.
    setDocs({{u"PASS"_s, u"1"_s, QDate(2020, 1, 1), u"Орган"_s, u"Что-то свое"_s}});
    EXPECT_EQ(model.index(0, nameColumn).data().toString(), u"Паспорт гражданина РФ"_s);
    m_list->show();
    test::TShotFolder().Save(*m_list, u"person_reg_docs"_s);
}

TEST_P(PersonRegDocs, AChangeOfKindDeletesTheDocumentsOnlyWhenAgreed)
{
    m_list->SetPersonKind(u"LEGL"_s);
    setDocs({{u"OGRN"_s}, {u"STIC"_s}});
    m_messages->QueueAnswer(IDNO);
    EXPECT_FALSE(m_list->ConfirmPersonKindChange(u"INDV"_s));
    EXPECT_EQ(m_messages->Shown().last(),
              u"Изменение типа лица приведет к удалению всех удостоверяющих документов.\r\n"
              "Изменить тип лица?"_s);
    // The list is already of the kind LEGL, so there is nothing to change and the result is false;
    // no answer is queued for this call.
    EXPECT_FALSE(m_list->ConfirmPersonKindChange(u"LEGL"_s));
    m_messages->QueueAnswer(IDYES);
    // Consent alone does not switch the kind; the caller does that next, and the rows are examined
    // only after both calls.
    ASSERT_TRUE(m_list->ConfirmPersonKindChange(u"INDV"_s));
    m_list->SetPersonKind(u"INDV"_s);
    EXPECT_TRUE(m_rows.IsEmpty());
    EXPECT_FALSE(m_list->bt_Add()->isEnabled() && m_rows.RecordCount() >= 1);

    // Copies of another person's documents get keys of their own and this list's person type.
    TMemoryDataSet source;
    source.AddField(u"person_reg_doc_id"_s, TFieldType::Integer);
    source.AddField(u"person_type"_s, TFieldType::String, 4);
    source.AddField(u"doc_type"_s, TFieldType::String, 4);
    source.AddField(u"doc_num"_s, TFieldType::String, 35);
    // The source has fewer fields than the list's rows, and its key 900 and type "DR" are chosen
    // so that a plain copy of either would be noticed.
    source.AppendRecord({900, u"DR"_s, u"PASS"_s, u"4510 123456"_s});
    m_list->LoadFromDataSet(source);
    ASSERT_EQ(m_rows.RecordCount(), 1);
    m_rows.First();
    EXPECT_NE(m_rows.FieldByName(u"person_reg_doc_id"_s).AsInteger(), 900);
    EXPECT_EQ(m_rows.FieldByName(u"person_type"_s).AsString(), u"DO"_s);
    EXPECT_EQ(m_rows.FieldByName(u"doc_num"_s).AsString(), u"4510 123456"_s);
    // An individual may have only one document, so the copied row already fills the list and
    // nothing more can be added.
    EXPECT_FALSE(m_list->bt_Add()->isEnabled());

    // A read-only list refuses the change, even though the new kind differs and a document is
    // present.
    m_list->SetReadOnly(true);
    EXPECT_FALSE(m_list->ConfirmPersonKindChange(u"LEGL"_s));
}

// Opens the editor for both kinds over the same passport row, to take its picture. Cancelling must
// leave the editor with the kind it was given.
TEST_P(PersonRegDocs, EditorPicture)
{
    m_list->SetPersonKind(u"INDV"_s);
    setDocs({{u"PASS"_s}});
    test::TShotFolder shots;
    for (const QString &kind : {u"INDV"_s, u"LEGL"_s}) {
        TfrmPersonRegDoc editor;
        editor.SetPersonKind(kind);
        editor.SetMode(TPersonEditMode::ForShareholder);
        editor.SetDataSet(&m_rows);
        // The kind is captured by value and the folder by reference; both are used while Execute
        // is still running.
        test::WhenModalShown([&shots, kind](QDialog *dialog) {
            shots.SaveWithTitleBar(*dialog, u"person_reg_doc_"_s + kind);
            dialog->reject();
        });
        editor.Execute();
        EXPECT_EQ(editor.GetPersonKindCode(), kind);
    }
}

// Runs each test once for each database kind, since the document types are read from the database.
INSTANTIATE_TEST_SUITE_P(BothKinds, PersonRegDocs,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
