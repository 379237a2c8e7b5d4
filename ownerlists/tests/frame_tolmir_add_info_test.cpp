/*
 * Drives the frame with a single row held in memory while its dictionaries come from the test
 * database. The tests change fields of that row and look at what the frame does: the errors
 * CheckData hands to the shared syntax checker, the visibility of the status row and the text
 * shown for a code. One test also saves a picture of the frame.
 */
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>

#include <foundation/data/memory_dataset.h>
#include <ui/checks/order_syntax_checker.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The frame over an owner-list shareholder row, the association's dictionaries on the database.
class TolmirFrame : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, display_value, fixed_name, "
             "display_order, in_use) values ('TTAX', '1', 'Юридическое лицо - резидент', 'Y', 1, 'Y'), "
             "('TTAX', '2', 'ЮЛ-нерезидент', 'Y', 2, 'Y'), ('TTAX', '5', 'ФЛ-резидент', 'Y', 3, 'Y'), "
             "('TTAX', '6', 'ФЛ-нерезидент', 'Y', 4, 'Y'), ('TTAX', '7', 'Иное', 'Y', 5, 'Y'), "
             "('TTAX', '9', 'Прочее', 'Y', 6, 'Y'), "
             "('TPAY', '2', 'Банковский перевод', 'Y', 1, 'Y'), ('TACC', '3', 'Владелец', 'Y', 1, 'Y'), "
             "('TSTA', '4', 'Физическое лицо', 'Y', 1, 'Y')"_s);
        for (const char16_t *name : {u"ol_shareholder_id", u"individual_or_entity", u"tax_status_code",
                                     u"tm_tax_type", u"tm_pay_type", u"tm_acc_type", u"tm_own_status"})
            m_row.AddField(QString::fromUtf16(name), TFieldType::String, 10);
        // Starts as a legal entity with tax status 1 and tax type 1, a pair that passes the check.
        m_row.AppendRecord({u"1"_s, u"LEGL"_s, u"1"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s});
        m_frame = std::make_unique<TFrameTolMirAddInfoF>();
        m_frame->SetDataSet(&m_row);
        m_frame->resize(560, m_frame->sizeHint().height());
    }

    void TearDown() override
    {
        // The frame goes before the base class takes the database down, since its dictionaries
        // live there. After a skipped set-up the pointer is empty and the reset does nothing.
        m_frame.reset();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Each change is posted at once, so the frame sees a finished row and not one still being
    // edited.
    void set(const QString &field, const QString &value)
    {
        m_row.Edit();
        m_row.FieldByName(field).SetValue(value);
        m_row.Post();
    }

    TMemoryDataSet m_row;
    std::unique_ptr<TFrameTolMirAddInfoF> m_frame;
};

TEST_P(TolmirFrame, TheTaxCategoryMustFitTheTaxStatus)
{
    struct Case
    {
        const char *person, *status, *taxType;
        QString error; // empty: passes
    };
    const QString text = u"Заполнение поля \"Категория налогоплательщика\" не соотвествует "
                         "указанному \"Статусу налогоплательщика\" "_s;
    // For a legal entity type 1 goes with status 1 and type 2 with status 2; for an individual
    // type 5 passes with status 3 and type 6 with status 2. Type 7 passes with status 1 or none,
    // and an empty type or person raises nothing. The name of the status closes the error text:
    // LEGL, 1 and 2 end in the resident wording, LEGL, 2 and 1 in the non-resident one.
    const Case cases[] = {
        {"LEGL", "1", "1", {}},
        {"LEGL", "1", "7", {}},
        {"LEGL", "", "7", {}},
        {"LEGL", "1", "2", text + u"Налоговый резидент"_s},
        {"LEGL", "2", "2", {}},
        {"LEGL", "2", "1", text + u"Налоговый нерезидент"_s},
        {"INDV", "3", "5", {}},
        {"INDV", "2", "6", {}},
        {"INDV", "1", "6", text + u"Налоговый резидент"_s},
        {"LEGL", "1", "", {}},
        {"", "1", "9", {}},
    };
    // All three fields are set in every case, so nothing carries over from the case before.
    for (const Case &c : cases) {
        set(u"individual_or_entity"_s, QString::fromLatin1(c.person));
        set(u"tax_status_code"_s, QString::fromLatin1(c.status));
        set(u"tm_tax_type"_s, QString::fromLatin1(c.taxType));
        // The checker is shared, so each case opens a check of its own and reads the results
        // before EndCheck closes it.
        SyntaxChecker().BeginCheck(nullptr);
        m_frame->CheckData();
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i) {
            // Only errors are gathered; a message of another level would not fail the case.
            if (SyntaxChecker().Results().GetItem(i).Level == lvError)
                errors << SyntaxChecker().Results().GetItem(i).Text;
        }
        SyntaxChecker().EndCheck();
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList() : QStringList{c.error})
            << c.person << '/' << c.status << '/' << c.taxType;
    }
}

TEST_P(TolmirFrame, TheRegisteredPersonsStatusIsAskedOfIndividualsAndTheFrameIsShot)
{
    // A child widget counts as visible only when its parents are shown, so without this the row
    // would look hidden for an individual too.
    m_frame->show();
    EXPECT_FALSE(m_frame->OwnStatusRow()->isVisible()) << "a legal entity";
    set(u"individual_or_entity"_s, u"INDV"_s);
    EXPECT_TRUE(m_frame->OwnStatusRow()->isVisible());
    test::TShotFolder shots;
    shots.Save(*m_frame, u"tolmir_add_info"_s);
    const auto *name = m_frame->findChild<QLineEdit *>(u"edTaxName"_s);
    ASSERT_NE(name, nullptr);
    // The row holds the code 1; the text is its display value from the TTAX dictionary.
    EXPECT_EQ(name->text(), u"Юридическое лицо - резидент"_s);

    // A directory owner's row (no individual_or_entity) leaves the row as it is.
    TMemoryDataSet owner;
    for (const char16_t *field : {u"person_type", u"tax_category", u"tm_tax_type", u"tm_pay_type",
                                  u"tm_acc_type", u"tm_own_status"})
        owner.AddField(QString::fromUtf16(field), TFieldType::String, 10);
    owner.AppendRecord({u"LEGL"_s, u"1"_s});
    // The row was last shown for an individual. The new dataset has no field to decide by, so it
    // has to stay visible.
    m_frame->SetDataSet(&owner);
    EXPECT_TRUE(m_frame->OwnStatusRow()->isVisible());
    // The owner dataset is local and ends with this test, while the frame lives until TearDown, so
    // it is detached first.
    m_frame->SetDataSet(nullptr);
}

// Runs both frame tests on each database, because the dictionary texts are read from there.
INSTANTIATE_TEST_SUITE_P(Databases, TolmirFrame,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
