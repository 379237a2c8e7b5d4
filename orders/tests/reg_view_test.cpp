// The registration form: what stops a save, what the save writes into documents, the period
// limit and the participant codes, and the panels by status.

#include "order_test_pages.h"

#include <orders/pages/order_reg_view.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Tests the registration form against a real order row. A test opens a page with OpenOrder,
// changes the row behind it with Set, then asks CanSave for a refusal, runs CheckTexts for the
// check's messages, or saves with SaveAndAccept and reads the tables back. m_docId ties these
// steps together: it names the order opened last, which Documents and CheckTexts use. The suite
// runs once per database kind listed at the end.
class RegViewTest : public test::OrderEditingTest
{
protected:
    // An order of the type with a period from 01.03.2024 00:00:00 to 31.03.2024 23:59:59 and
    // its registration form open for editing.
    std::unique_ptr<TfrmOrderRegView> OpenOrder(const QString &orderType,
                                                const QString &status = u"EDIT"_s)
    {
        // Overwritten by each call, so after a second OpenOrder in one test Documents and
        // CheckTexts no longer refer to the first order.
        m_docId = AddOrder(orderType, StrToDocStatus(status), {});
        // Written before the page opens, because Open loads the row; an update made later would
        // not be what the page starts from.
        Exec(u"update orders set execute_dt = '2024-03-01 00:00:00', "
             "expirat_dt = '2024-03-31 23:59:59' where doc_id = :d"_s,
             {{u"d"_s, m_docId}});
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, m_docId);
        params->SetStr(u"DocType"_s, u"ORDER"_s);
        params->SetStr(u"DocStatus"_s, status);
        params->SetStr(u"OrderDescID"_s, QString::number(Descriptor(orderType)));
        auto page = std::make_unique<TfrmOrderRegView>(&m_host);
        page->SetOwnParams(std::move(params));
        page->Open(m_docId);
        return page;
    }
    // The page's row of orders.
    static TDataSet &Body(const TfrmOrderRegView &page)
    {
        // Goes through the binder of the number edit to reach the dataset, so fields without a
        // control of their own can be read and set too. The edit must exist and be bound.
        return *TFieldBinder::Of(page.findChild<QLineEdit *>(u"ed_contr_d_id"_s))->DataSet();
    }
    // Writes the field as an edit would (after a save the row is browsed again).
    static void Set(TfrmOrderRegView &page, const QString &field, const QVariant &value)
    {
        page.EnsureEditMode();
        // The value goes straight into the dataset field and not through the control, so nothing
        // that depends on typing or focus runs here.
        Body(page).FieldByName(field).SetValue(value);
    }
    // The text must match the format in full, with leading zeros and seconds; otherwise Qt returns
    // an invalid date and time.
    static QDateTime At(const QString &text)
    {
        return QDateTime::fromString(text, u"dd.MM.yyyy hh:mm:ss"_s);
    }
    // SaveCommitted comes after the commit, when the written data is final; Save alone runs inside
    // the transaction.
    static void SaveAndAccept(TfrmOrderRegView &page)
    {
        TTransactionScope transaction;
        page.Save();
        transaction.Commit();
        page.SaveCommitted();
    }
    // The column name is joined into the SQL text, so pass only a literal name; the document id is
    // bound as a parameter.
    QVariant Documents(const QString &column) const
    {
        return Value(u"select "_s + column + u" from documents where doc_id = :d"_s,
                     {{u"d"_s, m_docId}});
    }
    // Returns each finding as its level, a space and its text, in the order of the results: "1
    // ..." is a warning and "2 ..." an error. The texts are copied out before EndCheck closes the
    // check.
    QStringList CheckTexts(TfrmOrderRegView &page)
    {
        SyntaxChecker().BeginCheck(nullptr);
        page.SyntaxCheck(m_docId);
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << QString::number(results.GetItem(i).Level) + u' ' + results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    // As a fixture member it outlives the pages, which are locals of the test bodies and are
    // destroyed first.
    QWidget m_host;
    int m_docId = 0;
};

TEST_P(RegViewTest, CanSaveGivesTheReasonsInTheirOrder)
{
    const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"10"_s);
    // Another order of the same type, number and forming date.
    const int other = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    Exec(u"update orders set contr_d_id = 'DUP-1' where doc_id = :d"_s, {{u"d"_s, other}});
    struct Case
    {
        const char *name;
        const char16_t *number;
        const char16_t *created, *start, *end;
        const char16_t *reason; // null: the save may go on
    };
    // Each refused row breaks one rule, so its reason can be compared whole. The limits are close:
    // a start at 10:00:00 against an end at 09:59:59 is one second too late.
    static constexpr Case cases[] = {
        {"empty number", u"", u"01.03.2024 00:00:00", u"01.03.2024 00:00:00",
         u"31.03.2024 23:59:59", u"Исходящий номер документа не может быть пустым"},
        {"a slash", u"N/1", u"01.03.2024 00:00:00", u"01.03.2024 00:00:00", u"31.03.2024 23:59:59",
         u"Исходящий номер документа может содержать только следующие символы: "
         u"\r0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?\r\n"},
        {"the same number and date", u"DUP-1", u"01.03.2024 00:00:00", u"01.03.2024 00:00:00",
         u"31.03.2024 23:59:59", u"Номер и дата формирования документа должны быть уникальны"},
        {"start after end", u"N-2", u"01.03.2024 00:00:00", u"10.03.2024 10:00:00",
         u"10.03.2024 09:59:59", u"Неправильный период исполнения"},
        {"forming date after start", u"N-2", u"05.03.2024 00:00:00", u"04.03.2024 23:00:00",
         u"31.03.2024 23:59:59", u"Дата формирования поручения больше даты периода исполнения"},
        {"another date keeps a number unique", u"DUP-1", u"02.03.2024 00:00:00",
         u"02.03.2024 00:00:00", u"31.03.2024 23:59:59", nullptr},
        {"an apostrophe is allowed", u"N'2", u"01.03.2024 00:00:00", u"01.03.2024 00:00:00",
         u"31.03.2024 23:59:59", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All four fields are set for every row, so no value is left over from the row before.
        Set(*page, u"contr_d_id"_s, QString::fromUtf16(c.number));
        Set(*page, u"createdate"_s, At(QString::fromUtf16(c.created)));
        Set(*page, u"execute_dt"_s, At(QString::fromUtf16(c.start)));
        Set(*page, u"expirat_dt"_s, At(QString::fromUtf16(c.end)));
        QString reason;
        EXPECT_EQ(page->CanSave(reason), c.reason == nullptr);
        // An allowed save must also leave the reason empty, not just return true.
        EXPECT_EQ(reason, c.reason ? QString::fromUtf16(c.reason) : QString());
    }
}

TEST_P(RegViewTest, OnlyANewNumberOrDateReachesDocumentsAndTheNumberIsKeptExactly)
{
    const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"10"_s);
    Set(*page, u"contr_d_id"_s, u"N'7"_s);
    SaveAndAccept(*page);
    EXPECT_EQ(Documents(u"doc_num"_s), QVariant(u"N'7"_s));
    EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, m_docId}}),
              QVariant(u"N'7"_s));

    // The period alone leaves documents as it is.
    Exec(u"update documents set doc_num = 'KEPT' where doc_id = :d"_s, {{u"d"_s, m_docId}});
    // KEPT differs from the order's own number N'7, so if this save touched documents, the marker
    // would be lost.
    Set(*page, u"expirat_dt"_s, At(u"20.03.2024 23:59:59"_s));
    SaveAndAccept(*page);
    EXPECT_EQ(Documents(u"doc_num"_s), QVariant(u"KEPT"_s));

    // A new date alone rewrites the number as well: KEPT gives way to N'7.
    Set(*page, u"createdate"_s, At(u"02.03.2024 00:00:00"_s));
    SaveAndAccept(*page);
    EXPECT_EQ(Documents(u"doc_num"_s), QVariant(u"N'7"_s));
    // The date is compared inside the query, so the result does not depend on the type the driver
    // returns for the column.
    EXPECT_EQ(Value(u"select count(*) from documents where doc_id = :d and "
                    "doc_date = '2024-03-02 00:00:00'"_s,
                    {{u"d"_s, m_docId}}),
              QVariant(1));
}

TEST_P(RegViewTest, TheLongestPeriodCountsInDaysAndNoLimitWhenNull)
{
    // The leading 2 is the error level that CheckTexts puts before the text.
    const QString tooLong = u"2 Установленный период исполнения превышает максимально допустимый"_s;
    struct Case
    {
        const char *name;
        QVariant limit;
        const char16_t *end;
        bool error;
    };
    // The start stays at 01.03.2024 00:00:00. An end on the 31st covers 31 calendar days and
    // exceeds 30; an end on the 30th covers exactly 30 and passes. Zero means no limit, just as
    // null does: 306 days pass.
    const Case cases[] = {
        {"30 days, to the 31st", 30, u"31.03.2024 23:59:59", true},
        {"30 days, to the 30th", 30, u"30.03.2024 23:59:59", false},
        {"no limit", QVariant(), u"31.12.2024 23:59:59", false},
        {"limit 0", 0, u"31.12.2024 23:59:59", false},
    };
    const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"10"_s);
    Exec(u"insert into order_codes (order_type_id, hde_max_period) values ('10', null)"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The limit changes while the page stays open, so the check has to read it anew each time.
        // The row inserted above gives this update something to hit.
        Exec(u"update order_codes set hde_max_period = :p where order_type_id = '10'"_s,
             {{u"p"_s, c.limit}});
        Set(*page, u"expirat_dt"_s, At(QString::fromUtf16(c.end)));
        EXPECT_EQ(CheckTexts(*page).contains(tooLong), c.error);
    }
}

TEST_P(RegViewTest, AnElevenCharacterReceiverIsAWarningAndCyrillicAnError)
{
    const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"10"_s);
    // The untouched order yields no findings, which lets the later comparisons demand the exact
    // list.
    EXPECT_EQ(CheckTexts(*page), QStringList());
    Set(*page, u"deposit_c"_s, u"QVT00000000"_s);
    EXPECT_EQ(CheckTexts(*page),
              QStringList{u"1 В поле \"Получатель поручения\" должно быть значение длиной 12 "
                          "символов"_s});
    Set(*page, u"deposit_c"_s, QString());
    // Eleven Latin characters and one Cyrillic letter make the required 12, so only the alphabet
    // is at fault. The emptied receiver is reported in the same pass, ahead of the initiator.
    Set(*page, u"contrag_c"_s, u"DEP00000000Ж"_s);
    EXPECT_EQ(CheckTexts(*page),
              (QStringList{u"2 Обязательное поле \"Получатель поручения\" должно быть заполнено"_s,
                           u"2 В поле \"Инициатор поручения\" не должно содержаться русских "
                           "символов"_s}));
}

TEST_P(RegViewTest, PanelsFollowTheStatusAndTheTypesWithoutPeriod)
{
    // isHidden tells whether the panel itself was hidden; isVisible would be false for every panel
    // here, as the host window is never shown.
    const auto hidden = [](const TfrmOrderRegView &page, const char16_t *panel) {
        return page.findChild<QWidget *>(QString::fromUtf16(panel))->isHidden();
    };
    {
        const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"10"_s, u"NACCEPT"_s);
        EXPECT_FALSE(hidden(*page, u"pnRejected"));
        EXPECT_TRUE(hidden(*page, u"pnRegNums"));
        EXPECT_FALSE(hidden(*page, u"pnPeriod"));
        Set(*page, u"rejected"_s, u"Неверно указан счет депо"_s);
        m_host.resize(640, 420);
        page->resize(640, 420);
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(*page, u"regform"_s)));
        // OpenOrder does not pass these two parameters, so the page must fill them from its row:
        // the forming date without a time, the end of the period with it.
        EXPECT_EQ(page->Params()->GetStr(u"DocDate"_s), u"01.03.2024"_s);
        EXPECT_EQ(page->Params()->GetStr(u"expirat_dt"_s), u"31.03.2024 23:59:59"_s);
    }
    {
        // An order without an execution period: no panel, and no period to refuse.
        const std::unique_ptr<TfrmOrderRegView> page = OpenOrder(u"62"_s, u"ACCEPT"_s);
        EXPECT_TRUE(hidden(*page, u"pnPeriod"));
        EXPECT_FALSE(hidden(*page, u"pnRegNums"));
        // The start is nine days after the end, which CanSave refuses for type 10 but must let
        // through for type 62.
        Set(*page, u"execute_dt"_s, At(u"10.03.2024 00:00:00"_s));
        Set(*page, u"expirat_dt"_s, At(u"01.03.2024 00:00:00"_s));
        QString reason;
        EXPECT_TRUE(page->CanSave(reason)) << reason.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RegViewTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
