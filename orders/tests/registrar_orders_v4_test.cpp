// The receive and deliver orders 35, 35/1, 37, 36 and 38 in versions 4 and 5 of their pages, as
// a user makes them: created in the new-document dialog, filled through the shared frames (the
// parties, the settlement place, the bases with their dialog, the receiver's identity
// documents), saved and reopened; the rules the settlement place and the security drive. The
// directories' list frame is the tests' small one.

#include "order_page_fixture.h"
#include "registrar_fill_table.h"
#include "test_list_frame.h"

#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/pages/client_requisites_frames.h>
#include <orders/pages/order35_views4.h>
#include <orders/pages/order36_views4.h>
#include <orders/pages/order_doc_bases.h>
#include <orders/pages/registrator_code_frame.h>
#include <orders/pages/settlement_rules.h>

#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/transaction.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/tests/clerk_typing.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::kV4Pages;
using test::TOrderEntry;
using test::TV4Page;
using test::TypeAndLeave;

// A table of settlement places run through the rules that take a code and a BIC. It needs neither
// an editor nor a database, so it is a plain TEST and runs once, unlike the parameterised ones
// below.
TEST(SettlementRulesTest, ThePredicatesFollowTheirCodeLists)
{
    // One place and the answers expected for it: depository, account, main and bank belong, in
    // that order, to the first four predicates called in the loop.
    struct Case
    {
        const char16_t *code;
        const char16_t *bic;
        bool depository, account, main, bank;
    };
    // The account flag differs from the depository flag in one row: MC0009800000 wants an account
    // number without being a depository. RDK shows the weight of the BIC: alone it gives false for
    // both, with PLACEBIC it gives true for both.
    const Case cases[] = {
        {u"", u"", false, false, false, false},
        {u"", u"PLACEBIC", true, true, false, false},
        {u"RDK", u"PLACEBIC", true, true, false, false},
        {u"REG000000001", u"", true, true, false, false},
        {u"MC0009800000", u"", false, true, true, false},
        {u"RDK", u"", false, false, false, false},
        {u"DRAGA_RZQV", u"", false, false, false, true},
        // The bank's place under its other code counts as a depository in the first two lists.
        {u"RDKRZQV", u"", true, true, false, true},
        {u"MC0079900000", u"", true, true, false, false},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromUtf16(c.code);
        const QString bic = QString::fromUtf16(c.bic);
        // Names the failing row by its code and BIC, as in "RDK/PLACEBIC"; without it a failure
        // would not tell which row it came from.
        SCOPED_TRACE(QString(code + u'/' + bic).toStdString());
        EXPECT_EQ(IsDepositorySettlement(code, bic), c.depository);
        EXPECT_EQ(RequiresAccountNumber(code, bic), c.account);
        EXPECT_EQ(IsMainSettlementCode(code), c.main);
        EXPECT_EQ(IsBankSettlementCode(code), c.bank);
        // With an empty second argument the code alone decides, so the expected value is derived
        // from the main and bank columns instead of having a column of its own.
        EXPECT_EQ(RequiresPartyNameOf(code, QString()), c.main || c.bank);
        // The second argument is enough by itself: MC0009800000 there makes the name required for
        // all the rows, even the one whose code and BIC are both empty.
        EXPECT_TRUE(RequiresPartyNameOf(code, u"MC0009800000"_s));
    }
}

// Runs against the database kind given by the test parameter. Adds the directories the pages look
// into and short ways to the frames that the tests drive, so the securities' codes used below have
// their meaning from SetUp().
class RegistrarOrdersV4Test : public test::OrderPageTest
{
protected:
    // The catalog is chosen in the constructor because gtest runs it before SetUp(), so the choice
    // is already made when the base class sets itself up.
    RegistrarOrdersV4Test() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        // The base must go first: the inserts below need what it prepares, and m_ready is read
        // only after it. When it is not ready, no directory is filled.
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        AddParticipants({{u"DEP000000002"_s, u"Клиент"_s, true, true}});
        // The account belongs to DEP000000001, the same participant that CreateOn() passes for the
        // new orders.
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000001', 'S', 'MS1234567891')"_s);
        // RU0002 is kept by the main registrar; RU0003 (a kind that wants the settlement date)
        // and RU0005 are not settled over the bridge; RU0004
        // is of the group that needs a client's account; RU000AT0LM00 has the issuer's rules.
        Exec(u"insert into securities (security_c, short_name, isactive, qvt_dcc_bridge, "
             "registrator_code, sec_type_07, dc) values "
             "('RU0001', 'Акция первая', 'Y', 'Y', null, '1', 'QVT'), "
             "('RU0002', 'Акция главного реестра', 'Y', 'Y', 'MC0009800000', '1', 'QVT'), "
             "('RU0003', 'Не по мосту', 'Y', 'N', null, '3', 'QVT'), "
             "('RU0004', 'Облигация', 'Y', 'Y', null, '5', 'QVT'), "
             "('RU0005', 'Пай не по мосту', 'Y', 'N', null, '1', 'QVT'), "
             "('RU000AT0LM00', 'Толмир', 'Y', 'Y', null, '1', 'QVT')"_s);
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль')"_s);
        for (const QString &statement : test::RegistrarV4DirectoryStatements())
            Exec(statement);
    }

    // The descriptor is activated before the order is created, so that the order is made with it
    // active. The filling test confirms the result by comparing the editor's EditorUID() with the
    // uid of the table's page. Returns the document's id, which is expected to be above zero.
    int CreateOn(int descriptor, const QString &orderType)
    {
        ActivateDescriptor(descriptor);
        return CreateOrderIn(orderType, u"DEP000000001"_s);
    }
    int CreateOn(const TV4Page &page)
    {
        return CreateOn(page.Descriptor, QString::fromUtf16(page.OrderType));
    }

    // Looks the frame up by its object name anywhere below the page and dereferences it at once,
    // so the page must have it. The reference is good only as long as the editor lives.
    static TFrameRegistratorCode &Place(const TfrmEditOrder &editor)
    {
        return *Page(editor).findChild<TFrameRegistratorCode *>(u"FrameRegistratorCode"_s);
    }
    // Found in the same way as the settlement place, under the same precondition. The tests use
    // its Rows() to count the bases held by the page.
    static TfrmOrderDocBases &BasesFrame(const TfrmEditOrder &editor)
    {
        return *Page(editor).findChild<TfrmOrderDocBases *>(u"frmOrderDocBases"_s);
    }
    // Writes the page as the editor's save does, without the checks that an unfinished order
    // would fail.
    static void SavePage(const TfrmEditOrder &editor)
    {
        {
            // The inner block ends the transaction's scope before SaveCommitted() is called, so
            // the page hears of a committed save only after the commit. Moving that call inside
            // the block would break this order.
            TTransactionScope transaction;
            Page(editor).Save();
            transaction.Commit();
        }
        Page(editor).SaveCommitted();
    }
    // Types the code first and then the BIC. An empty argument is skipped and does not clear its
    // field: SettleAt(editor, u"", u"PLACEBIC001") touches the BIC alone, and with both empty
    // nothing is typed.
    static void SettleAt(const TfrmEditOrder &editor, const QString &code, const QString &bic = {})
    {
        if (!code.isEmpty())
            TypeAndLeave(*Place(editor).edReestrCode(), code);
        if (!bic.isEmpty())
            TypeAndLeave(*Place(editor).edReestrBic(), bic);
    }

    // Kept as a member so that the list frame stays installed for the whole life of the fixture
    // object, which gtest creates anew for each test.
    test::TTestListFrame::TInstalled m_lists;
};

// Takes the pages of kV4Pages one by one through the full round: create, fill, check, save,
// compare the tables, reopen, compare the controls. A failed ASSERT ends the whole test, so the
// pages after it are not reached.
TEST_P(RegistrarOrdersV4Test, EveryPageIsFilledThroughItsFramesSavedAndReopened)
{
    for (const TV4Page &page : kV4Pages) {
        const QString uid = QString::fromUtf16(page.Uid);
        SCOPED_TRACE(uid.toStdString());
        // The table follows the direction of the page and not its number: deliver orders are kept
        // in order36, the receive ones in order35.
        const QString table = page.Deliver ? u"order36"_s : u"order35"_s;
        const bool bridge = uid.startsWith(u"37"_s) || uid.startsWith(u"38"_s);
        const int docId = CreateOn(page);
        ASSERT_GT(docId, 0);
        const std::vector<TOrderEntry> entries = test::V4Entries(page);
        {
            // This block closes the editor before the tables are read and the order is opened
            // again, so the later comparisons cannot lean on values still held by the first
            // editor.
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            ASSERT_EQ(Page(*editor).EditorUID(), uid);
            // A security not settled over the bridge: the bridge pages warn.
            for (const TOrderEntry &entry :
                 test::V4SettlementEntries(page, bridge ? u"RU0005" : u"RU0001"))
                Enter(*editor, entry);
            // The place and the security are already entered at this point. They drive which other
            // fields are required or must stay empty, so swapping the two loops would fill the
            // page under different rules.
            for (const TOrderEntry &entry : entries)
                Enter(*editor, entry);
            test::CompleteV4Page(*editor, page);
            editor->show();
            // Showing the editor leaves events posted, layout requests among them; they are
            // delivered here so that the picture is taken of a laid-out window.
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                test::TShotFolder().Save(*editor, u"order_"_s + uid)));
            // The whole page as well, which the editor shows scrolled.
            QWidget &whole = Page(*editor);
            const QSize shown = whole.size();
            // The page is stretched to the height it asks for, so the picture has the part that
            // scrolling hides; its former size is put back afterwards.
            whole.resize(whole.width(), whole.sizeHint().height());
            EXPECT_TRUE(test::TShotFolder::HasContent(
                test::TShotFolder().Save(whole, u"page_"_s + uid)));
            whole.resize(shown);
            quint8 level = 0;
            // The texts begin with their severity digit, and level receives the highest outcome
            // expected here: 1 with the single warning of a bridge page, 0 with an empty list.
            const QStringList texts = CheckTexts(Page(*editor), level);
            const QStringList expected =
                bridge ? QStringList{u"1 Указанный код ценной бумаги не участвует в операциях по "
                                     "мосту ЖВТ-ДКК. Рекомендуем обновить справочник «Ценные "
                                     "бумаги»"_s}
                       : QStringList();
            // The whole list is compared, so an unexpected extra text fails the page as much as a
            // missing warning does.
            ASSERT_EQ(texts, expected) << texts.join(u'|').toStdString();
            EXPECT_EQ(level, bridge ? 1 : 0);
            // The editor would ask about the warning; the bridge pages are written as it does.
            if (bridge)
                SavePage(*editor);
            else
                ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        }
        for (const TOrderEntry &entry : entries) {
            // Stored is set where the column holds something other than the typed text; when it is
            // null, the typed text itself is expected in the column.
            const QString expected = QString::fromUtf16(entry.Stored ? entry.Stored : entry.Typed);
            EXPECT_EQ(Stored(docId, table, QString::fromUtf16(entry.Column)), expected)
                << QString::fromUtf16(entry.Column).toStdString();
        }
        // The basis is matched by its code and its number together, under this order's id, and
        // exactly one such row must exist.
        EXPECT_EQ(Value(u"select count(*) from order_doc_bases where doc_id = :d and "
                        "qvt_code = 'Q1' and ddoc_num = 'Д-1'"_s,
                        {{u"d"_s, docId}}),
                  QVariant(1));
        if (page.Deliver) {
            const bool registrar = uid.startsWith(u"36"_s);
            // The receiver's documents are stored under the order's own id with person_type 'O'.
            // The 36 pages are expected to have one passport row, the other deliver pages none.
            EXPECT_EQ(Value(u"select count(*) from person_reg_docs where person_id = :d and "
                            "person_type = 'O' and doc_num = '4501 123456'"_s,
                            {{u"d"_s, docId}}),
                      QVariant(registrar ? 1 : 0));
            EXPECT_EQ(Stored(docId, table, u"receiver_code"_s), u"CTR2"_s);
            EXPECT_EQ(Stored(docId, table, u"pr_jur_or_ind"_s), u"I"_s);
            EXPECT_EQ(Stored(docId, table, u"promise_ch"_s), u"N"_s);
        }
        if (uid.startsWith(u"37"_s)) {
            EXPECT_EQ(Stored(docId, table, u"need_cvit"_s), u"Y"_s);
        }
        // The prefix picks the 35/1 pages alone: "351_4" starts with it, "35_4" does not.
        if (uid.startsWith(u"351"_s)) {
            EXPECT_EQ(Stored(docId, table, u"reciv_payment"_s), u"Y"_s);
        }
        // A 38 has this code from its creation with the field locked, as the bridge test below
        // shows; here the code must also reach the table.
        if (uid.startsWith(u"38"_s)) {
            EXPECT_EQ(Stored(docId, table, u"reestr_cod"_s), u"MC0079900000"_s);
        }

        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
        // The controls are compared with the typed text and not with Stored, so a value that is
        // kept in another form must be turned back when the order is loaded.
        for (const TOrderEntry &entry : entries)
            EXPECT_EQ(Shown(*reopened, entry), QString::fromUtf16(entry.Typed))
                << QString::fromUtf16(entry.Control).toStdString();
        EXPECT_EQ(BasesFrame(*reopened).Rows().RecordCount(), 1);
        // Loading must not count as editing: values set while the page opens may not leave it
        // modified.
        EXPECT_FALSE(reopened->IsModified());
    }
}

// Saves a first state, changes both the body and the bases in a second editor, and cancels. What
// is left must be the first state, on the page and in the tables.
TEST_P(RegistrarOrdersV4Test, CancelDropsBodyChangesAndAddedBases)
{
    const int docId = CreateOn(kV4Pages[0]);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TypeAndLeave(*Control<QLineEdit>(*editor, u"edADD_INFO"_s), u"Первое"_s);
        test::AddV4Basis(*editor, u"Д-1"_s);
        SavePage(*editor);
    }
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TypeAndLeave(*Control<QLineEdit>(*editor, u"edADD_INFO"_s), u"Второе"_s);
    test::AddV4Basis(*editor, u"Д-2"_s);
    // Makes the later check meaningful: the page has to be modified before Cancel() for its
    // unmodified state afterwards to prove anything.
    EXPECT_TRUE(Page(*editor).IsModified());
    Page(*editor).Cancel();
    EXPECT_FALSE(Page(*editor).IsModified());
    EXPECT_EQ(BasesFrame(*editor).Rows().RecordCount(), 1);
    // Saving after the cancel shows that nothing was left pending: had "Второе" or the basis "Д-2"
    // stayed in memory, this save would write them.
    SavePage(*editor);
    EXPECT_EQ(Stored(docId, u"order35"_s, u"add_info"_s), u"Первое"_s);
    EXPECT_EQ(Value(u"select count(*) from order_doc_bases where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(1));
}

// The checks' texts that name a field of the sender's frame as required.
static bool isRequired(const QStringList &texts, const QString &caption)
{
    // Compares whole texts, including the leading "2 " and the quotes, so the caption must be the
    // full one. A caption that is merely part of another field's caption does not match.
    return texts.contains(u"2 Обязательное поле \"%1\" должно быть заполнено"_s.arg(caption));
}

// Each row gets a new order, on which the place, the security and perhaps the sender's BIC are
// entered and nothing else. Other checks may therefore complain too, and the test looks for its
// three texts instead of comparing the whole list.
TEST_P(RegistrarOrdersV4Test, TheSettlementPlaceDecidesWhatTheSenderNeeds)
{
    const QString account = u"Номер счета"_s;
    const QString name = u"Полное наименование юр.лица / ФИО физ.лица"_s;
    const QString bicError =
        u"2 Не допускается заполнение поля BIC/BEI при расчетах через реестродержателей"_s;
    struct Case
    {
        const char16_t *uid;
        const char16_t *code;
        const char16_t *bic;
        const char16_t *security;
        const char16_t *senderBic;
        bool accountRequired, nameRequired, bicRefused;
    };
    // REG000000001 with RU0001 wants the account on 351_4 but not on 35_4, so the rule depends on
    // the page. On 35_4 the same place with RU0002 wants both the account and the name, because
    // SetUp() gives that security the registrar MC0009800000.
    const Case cases[] = {
        // The base rule (351_4): a depository's place wants the sender's account.
        {u"351_4", u"", u"PLACEBIC001", u"RU0001", u"", true, false, false},
        {u"351_4", u"REG000000001", u"", u"RU0001", u"", true, false, false},
        {u"351_4", u"RDK", u"", u"RU0001", u"", false, false, false},
        // 35_4: the main registrar, by place or by the security's registrar.
        {u"35_4", u"MC0009800000", u"", u"RU0001", u"", true, true, false},
        {u"35_4", u"REG000000001", u"", u"RU0002", u"", true, true, false},
        {u"35_4", u"REG000000001", u"", u"RU0001", u"", false, false, false},
        // A BIC of the sender where a registrar settles.
        {u"37_4", u"RDK", u"", u"RU0001", u"SENDERBIC", false, false, true},
        {u"37_4", u"", u"", u"RU0001", u"SENDERBIC", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(QString::fromUtf16(c.uid) + u' ' + QString::fromUtf16(c.code) +
                             QString::fromUtf16(c.bic) + u' ' + QString::fromUtf16(c.security))
                         .toStdString());
        // Stays null when no page has the row's uid; the ASSERT below then stops the test before
        // the pointer is used.
        const TV4Page *page = nullptr;
        for (const TV4Page &candidate : kV4Pages)
            if (QString::fromUtf16(candidate.Uid) == QString::fromUtf16(c.uid))
                page = &candidate;
        ASSERT_NE(page, nullptr);
        const int docId = CreateOn(*page);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        SettleAt(*editor, QString::fromUtf16(c.code), QString::fromUtf16(c.bic));
        TypeAndLeave(*Control<QLineEdit>(*editor, u"edSECURITY_C"_s),
                     QString::fromUtf16(c.security));
        // Tests the first character: an empty literal means that the BIC field is not touched at
        // all.
        if (*c.senderBic)
            TypeAndLeave(*Control<QLineEdit>(*editor, u"frameSender.edBic"_s),
                         QString::fromUtf16(c.senderBic));
        const QStringList texts = CheckTexts(Page(*editor));
        EXPECT_EQ(isRequired(texts, account), c.accountRequired) << texts.join(u'|').toStdString();
        EXPECT_EQ(isRequired(texts, name), c.nameRequired) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.contains(bicError), c.bicRefused) << texts.join(u'|').toStdString();
    }
}

// Follows one 37 order through two settlement places to see which securities are found, then looks
// at a new 38, where the place is given.
TEST_P(RegistrarOrdersV4Test, TheBridgeOffersItsSecuritiesAndFixesItsPlace)
{
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kV4Pages[4])); // 37_4
        // The page's own class is needed to call its enter handler directly. Casting to a
        // reference throws std::bad_cast if the page is of another class, instead of giving a null
        // pointer.
        auto &page = dynamic_cast<TfrmOrder37View4 &>(Page(*editor));
        auto *security = Control<TCustomCodeEdit>(*editor, u"edSECURITY_C"_s);
        // Elsewhere every security is offered, and kinds 3 and 4 want the settlement date.
        SettleAt(*editor, u"REG000000001"_s);
        // Entering the field is imitated by calling its handler after the place is set and before
        // a security is typed. The same order is kept below when the place changes.
        page.edSECURITY_CEnter();
        TypeAndLeave(*security, u"RU0003"_s);
        EXPECT_TRUE(security->Found());
        const QString dateRequired = u"2 Обязательное поле \"Дата расчетов\" должно быть заполнено"_s;
        // RU0003 has sec_type_07 '3' in SetUp(), so the date is wanted; RU0001 has '1', and the
        // text must go once it is typed.
        EXPECT_TRUE(CheckTexts(page).contains(dateRequired));
        TypeAndLeave(*security, u"RU0001"_s);
        EXPECT_FALSE(CheckTexts(page).contains(dateRequired));
        // At the bridge registrar only the bridge's securities.
        TypeAndLeave(*Place(*editor).edReestrCode(), u"MC0079900000"_s);
        page.edSECURITY_CEnter();
        // The same security that was found at REG000000001: its qvt_dcc_bridge is 'N', so at the
        // bridge registrar it is not found, while RU0001 with 'Y' still is.
        TypeAndLeave(*security, u"RU0003"_s);
        EXPECT_FALSE(security->Found());
        TypeAndLeave(*security, u"RU0001"_s);
        EXPECT_TRUE(security->Found());
    }
    {
        // A new 38 settles at the bridge registrar, and the place cannot be changed.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kV4Pages[8])); // 38_4
        EXPECT_EQ(Place(*editor).edReestrCode()->text(), u"MC0079900000"_s);
        // Either way of locking the field is accepted, read-only or disabled, since both keep the
        // user from changing the code.
        EXPECT_TRUE(Place(*editor).edReestrCode()->isReadOnly() ||
                    !Place(*editor).edReestrCode()->isEnabled());
        EXPECT_FALSE(Place(*editor).btChoose()->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(*editor, u"cbNeedCvit"_s)->isEnabled());
    }
}

// An order with need_cvit set is imitated by writing the column past the page. Opening the order
// must drop the value, and saving must carry that into the table.
TEST_P(RegistrarOrdersV4Test, AnOlderReceiveOrderLosesItsCounterOrderWhenOpened)
{
    const int docId = CreateOn(kV4Pages[0]); // 35_4
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        // Saved once first, so that the order's row is in order35 when the update below looks for
        // it.
        SavePage(*editor);
    }
    Exec(u"update order35 set need_cvit = 'Y' where doc_id = :d"_s, {{u"d"_s, docId}});
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    // The field is already empty on opening, before any save, and its check box is both cleared
    // and disabled, so the user cannot set it again.
    EXPECT_EQ(Page(*editor).FieldText(u"need_cvit"_s), QString());
    EXPECT_FALSE(Control<QCheckBox>(*editor, u"cbNeedCvit"_s)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*editor, u"cbNeedCvit"_s)->isEnabled());
    EXPECT_EQ(Page(*editor).FieldText(u"reciv_payment"_s), u"N"_s);
    SavePage(*editor);
    // Asks for null in SQL, which an empty string would not satisfy in either SQLite or
    // PostgreSQL.
    EXPECT_EQ(Value(u"select count(*) from order35 where doc_id = :d and need_cvit is null"_s,
                    {{u"d"_s, docId}}),
              QVariant(1));
}

// The same receiver is judged differently by place: at REG000000001 the identity documents are
// refused, at MC0009800000 they are required. A BIC of an individual is an error of its own, shown
// beside the other.
TEST_P(RegistrarOrdersV4Test, TheReceiversDocumentsAndKindFollowThePlace)
{
    const QString refused = u"2 Для расчетов, проводимых через депозитарий, недопустимо наличие "
                            "удостоверяющих документов получателя"_s;
    const QString needed = u"2 Необходимо наличие удостоверяющих документов получателя для "
                           "расчетов, проводимых через реестродержателей / некоторых "
                           "депозитариев"_s;
    const QString individualBic =
        u"2 Не допускается заполнения поля BIC/BEI для физического лица"_s;
    struct Case
    {
        const char16_t *code;
        bool withDocuments; // the individual CTR2 with its passport
        const char16_t *bic;
        bool refusedShown, neededShown, individualBicShown;
    };
    // The first four rows cross the two places with and without documents. The fifth repeats the
    // first with a BIC added, so two errors are expected together: the refused documents and the
    // BIC.
    const Case cases[] = {
        {u"REG000000001", true, u"", true, false, false},
        {u"REG000000001", false, u"", false, false, false},
        {u"MC0009800000", false, u"", false, true, false},
        {u"MC0009800000", true, u"", false, false, false},
        {u"REG000000001", true, u"RECVBIC", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString() +
                     (c.withDocuments ? " with documents" : "") +
                     QString::fromUtf16(c.bic).toStdString());
        // A new order for each row, so that the receiver and documents of one row cannot reach the
        // next.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kV4Pages[6])); // 36_4
        SettleAt(*editor, QString::fromUtf16(c.code));
        // Typing the code is enough to bring in the receiver's kind and passport; the test enters
        // no document by hand.
        if (c.withDocuments)
            TypeAndLeave(*Control<QLineEdit>(*editor, u"frameReceiver.edClientCode"_s), u"CTR2"_s);
        if (*c.bic)
            TypeAndLeave(*Control<QLineEdit>(*editor, u"frameReceiver.edBic"_s),
                         QString::fromUtf16(c.bic));
        const QStringList texts = CheckTexts(Page(*editor));
        EXPECT_EQ(texts.contains(refused), c.refusedShown) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.contains(needed), c.neededShown) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.contains(individualBic), c.individualBicShown)
            << texts.join(u'|').toStdString();
    }
}

// Walks one order through several account types and securities without reopening it, so each step
// starts from what the former left, and the steps cannot be reordered freely.
TEST_P(RegistrarOrdersV4Test, OnlyANomineesAccountHasClientsAndTheIssuersSecuritiesWarn)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kV4Pages[6])); // 36_4
    auto &client = *Page(*editor).findChild<TframeClientRequisitions *>(u"frameReceiverClientReq"_s);
    auto *accountType = Control<QLineEdit>(*editor, u"frameReceiver.edACC_TYPE"_s);
    TypeAndLeave(*accountType, u"02"_s);
    TypeAndLeave(*client.edAccount(), u"ЛС-8"_s);
    TypeAndLeave(*client.edFullName(), u"Петров П.П."_s);
    // Proves that the client's account did reach the page's field, so that finding it empty after
    // the change of type means it was cleared.
    EXPECT_EQ(Page(*editor).FieldText(u"pr_client_acc"_s), u"ЛС-8"_s);
    // Another type clears the client and keeps it empty.
    TypeAndLeave(*accountType, u"01"_s);
    EXPECT_EQ(Page(*editor).FieldText(u"pr_client_acc"_s), QString());
    EXPECT_EQ(Page(*editor).FieldText(u"pr_client_name"_s), QString());
    EXPECT_TRUE(client.GetChecks().HasCheck(u"pr_client_acc"_s, TCheckKind::ckMustBeEmpty));
    // The field counts as closed when it is disabled or read-only; it fails only when it is
    // enabled and writable at once.
    EXPECT_FALSE(client.edAccount()->isEnabled() && !client.edAccount()->isReadOnly());
    // A nominee's account of a security of group 5 wants the client's account.
    TypeAndLeave(*accountType, u"02"_s);
    // The account type alone does not make the client's account required. It takes the type 02
    // together with RU0004, whose sec_type_07 is '5', and the check appears once that security is
    // typed.
    EXPECT_FALSE(client.GetChecks().HasCheck(u"pr_client_acc"_s, TCheckKind::ckRequired));
    TypeAndLeave(*Control<QLineEdit>(*editor, u"edSECURITY_C"_s), u"RU0004"_s);
    EXPECT_TRUE(client.GetChecks().HasCheck(u"pr_client_acc"_s, TCheckKind::ckRequired));
    // The check set by type 01 must be gone by now: with both in force, no value of the field
    // could satisfy them.
    EXPECT_FALSE(client.GetChecks().HasCheck(u"pr_client_acc"_s, TCheckKind::ckMustBeEmpty));

    // The issuer's securities: two warnings while no place and no information are given.
    const QString cost = u"1 При списании акций Толмира в количестве, превышающем зачисленное "
                         "депонентом в реестр, Депонент должен будет возместить затраты ЖВТ на "
                         "перемещение бумаг в реестр"_s;
    const QString information = u"1 Не заполнено поле «Дополнительная информация». Смотри "
                                "«Подсказку» по правилам заполнения поля"_s;
    TypeAndLeave(*Control<QLineEdit>(*editor, u"edSECURITY_C"_s), u"RU000AT0LM00"_s);
    QStringList texts = CheckTexts(Page(*editor));
    EXPECT_TRUE(texts.contains(cost)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(information));
    // The place and the information are given together before the next check, and with both filled
    // neither warning may remain.
    SettleAt(*editor, u"MC0009800000"_s);
    TypeAndLeave(*Control<QLineEdit>(*editor, u"edADD_INFO"_s), u"По правилам"_s);
    texts = CheckTexts(Page(*editor));
    EXPECT_FALSE(texts.contains(cost));
    EXPECT_FALSE(texts.contains(information));
}

// Compares which panels the pages of both versions show, then opens the help from one of them and
// reads the file that was opened.
TEST_P(RegistrarOrdersV4Test, VersionFiveShowsTheClientsAsPartiesAndTheHelp)
{
    Exec(u"insert into help_files (help_id, help_file) values ('ORD35_TOLM', :page)"_s,
         {{u"page"_s, QByteArray("<html><body>ORD35 help</body></html>")}});
    struct Case
    {
        // A position in the table, not a uid, so the rows depend on the order of kV4Pages; the uid
        // meant is noted beside each row, and the trace prints the one really found.
        int page; // of kV4Pages
        bool clientCodeShown, partyShown, helpShown;
    };
    // The client's code and the party panel exclude each other: the version 4 pages here show the
    // first, the version 5 pages the second. The help does not follow the version: 37_4 and 38_5
    // are both without it.
    const Case cases[] = {
        {0, true, false, true},   // 35_4
        {1, false, true, true},   // 35_5
        {4, true, false, false},  // 37_4
        {5, false, true, true},   // 37_5
        {6, true, false, true},   // 36_4
        {9, false, true, false},  // 38_5
    };
    for (const Case &c : cases) {
        const TV4Page &page = kV4Pages[c.page];
        SCOPED_TRACE(QString::fromUtf16(page.Uid).toStdString());
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(page));
        // The client stands on the depositor's side of the order: the sender's panel on deliver
        // pages, the receiver's on the receive ones.
        const QString party = page.Deliver ? u"pnSenderClientReq"_s : u"pnClientReceiverCaption"_s;
        // isHidden() tells whether the widget itself was hidden. isVisible() would also need its
        // parents to be on screen, and this test does not call show() on the editor.
        EXPECT_EQ(!Control<QWidget>(*editor, u"pnClientCode"_s)->isHidden(), c.clientCodeShown);
        EXPECT_EQ(!Control<QWidget>(*editor, party)->isHidden(), c.partyShown);
        EXPECT_EQ(!Control<QWidget>(*editor, u"pnHelp"_s)->isHidden(), c.helpShown);
    }
    // "Подсказка" opens the help page of the receive orders.
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kV4Pages[5])); // 37_5
    // The recorder has to exist before the click, as it is what collects the paths that are
    // opened.
    test::DesktopRecorder desktop;
    Control<QPushButton>(*editor, u"btHelp"_s)->click();
    // Fatal on purpose: constFirst() below needs a list that is not empty.
    ASSERT_EQ(desktop.opened().size(), 1);
    QFile page(desktop.opened().constFirst());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    // The text comes from the row inserted at the start under ORD35_TOLM, so finding it shows that
    // the opened file was written from that row.
    EXPECT_TRUE(page.readAll().contains("ORD35 help")) << page.fileName().toStdString();
}

// Runs each TEST_P above once on SQLite and once on PostgreSQL, with the kind's name in the test's
// name. A new test of this fixture joins both runs by itself.
INSTANTIATE_TEST_SUITE_P(BothKinds, RegistrarOrdersV4Test,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
