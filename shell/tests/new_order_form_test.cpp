// The new-document dialog of orders: the rows it writes, its checks and its number.

#include <shell/new_doc/new_order_form.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>
#include <shell/tests/new_doc_dialog.h>
#include <tests/support/held_commit.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/wait_bound.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/time_edit.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScopeGuard>

#include <functional>
#include <thread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::DialogChild;

// Runs the new-document dialog of orders modally against a test database, then compares the stored
// rows, the texts shown and the proposed number with what is expected. SetUp puts in the operation
// codes, the initiator's own code, the user and his right; a test then passes an act to RunDialog,
// which fills controls by name and presses OK or Cancel from inside the dialog. What the dialog
// wrote is read back by SQL, and what it said comes from the messages collected in m_messages. The
// tests of this fixture run on both databases; the table of refusals hangs on a derived fixture
// and runs on SQLite.
class NewOrderFormTest : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // When the base fixture has no database ready, nothing may be written here. m_messages
        // then stays null, which TearDown copes with.
        if (!m_ready)
            return;
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        // The periods are in days and decide the expiry the dialog proposes. 99 is left out on
        // purpose of the checks, which use it as the unknown code; ASADVICE is typed by no test,
        // yet the consent-notice case expects no complaint about its code.
        for (const auto &[code, period] : {std::pair{u"10"_s, 10},
                                           {u"13/0"_s, 3},
                                           {u"35"_s, 5},
                                           {u"62"_s, 1},
                                           {u"ASADVICE"_s, 1}}) {
            Exec(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
                 "values (:t, :p, 'Y', 'ORDER', :n)"_s,
                 {{u"t"_s, code}, {u"p"_s, period}, {u"n"_s, QString(u"Операция "_s + code)}});
            // The id is dropped here, but a later call for the same code has to give it again: the
            // first test compares Descriptor of "10" with the order_desc_id the dialog stored.
            Descriptor(code);
        }
        // The dialog takes this code as the initiator: the first test finds it in contrag_c
        // without having typed it.
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        // The clerk who opened the dialog holds the right that opened it.
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) "
             "values (:u, 'IVANOV', 'Иванов', 'A')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        // The right is a row of s_perm_items under this user's id; the test of rights deletes that
        // row and inserts it again while a dialog is open.
        Grant({u"CREATE"_s});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the counters and the message script go while the base fixture is
        // still up, and the base goes last. Resetting m_messages is harmless when SetUp returned
        // early and left it null.
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    // Shows the dialog of the kind modally and runs act inside it; Execute's answer.
    static bool RunDialog(TDocTypeExt kind, const std::function<void(TfrmNewOrder &)> &act,
                          int *newDocId = nullptr)
    {
        // A new dialog for each call, destroyed on return, so act must not keep its reference. The
        // id is handed out after a cancelled dialog too, and is then -1.
        TfrmNewOrder dialog(kind);
        return test::RunNewDocDialog(dialog, act, newDocId);
    }
    // The order's type, given as the clerk gives it.
    static void SetCode(QDialog &dialog, const QString &code)
    {
        // Leaving the edit matters as much as the text, since the tests rely on what the dialog
        // does once the code is given, such as proposing the expiry. It takes a plain QDialog so
        // that the fill functions of the refusal table can call it.
        test::SetCodeAndLeave(dialog, "ed_ORDER_T_ID", code);
    }
    // A column name cannot be a bound parameter, so it is joined into the statement, while the
    // document's id is bound.
    QVariant OrderValue(int docId, const QString &column) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from orders where doc_id = :d"_s,
                     {{u"d"_s, docId}});
    }

    // Held by pointer so that it can begin after the base SetUp and end before the base TearDown.
    // Shown() keeps growing during a test, so a test notes its size first and compares what was
    // added after that.
    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
};

TEST_P(NewOrderFormTest, OkWritesTheDocumentAndOrderRowsWithQuotesKeptExactly)
{
    const QDate today = QDate::currentDate();
    int orderId = 0;
    const bool ok = RunDialog(
        TDocTypeExt::dteOrder,
        [&](TfrmNewOrder &dialog) {
            SetCode(dialog, u"10"_s);
            // The apostrophe would end a string literal if the number were pasted into the SQL; it
            // has to come back unchanged from both doc_num and contr_d_id.
            DialogChild<QLineEdit>(dialog, "ed_contr_d_id").setText(u"N'1"_s);
            EXPECT_TRUE(
                test::TShotFolder::HasContent(test::TShotFolder().Save(dialog, u"new_order"_s)));
            dialog.accept();
        },
        &orderId);
    // Stops here if nothing was saved, since the queries below would otherwise look for a document
    // that does not exist.
    ASSERT_TRUE(ok);
    ASSERT_GT(orderId, 0);
    const QVariantMap id{{u"d"_s, orderId}};
    // Five columns joined into one text: ORDER, EDIT, WORK, N and the number N'1 give
    // ORDEREDITWORKNN'1.
    EXPECT_EQ(Value(u"select doc_type || doc_status || keep_status || doc_read || doc_num from "
                    "documents where doc_id = :d"_s,
                    id),
              QVariant(u"ORDEREDITWORKNN'1"_s));
    EXPECT_EQ(OrderValue(orderId, u"contr_d_id"_s), QVariant(u"N'1"_s));
    // The act typed neither the receiver nor the initiator, so these two values are the dialog's
    // own defaults.
    EXPECT_EQ(OrderValue(orderId, u"deposit_c"_s), QVariant(u"QVT000000000"_s));
    EXPECT_EQ(OrderValue(orderId, u"contrag_c"_s), QVariant(u"DEP000000001"_s));
    EXPECT_EQ(OrderValue(orderId, u"order_desc_id"_s).toInt(), Descriptor(u"10"_s));
    EXPECT_EQ(OrderValue(orderId, u"created_by"_s).toInt(), test::kDocTestUserId);
    EXPECT_EQ(OrderValue(orderId, u"createdate"_s).toDateTime(), QDateTime(today, QTime(0, 0)));
    // The first day counts towards the period: with 10 days, a start on 1 March at 00:00 expires
    // on 10 March at 23:59:59, hence nine days are added below, not ten.
    EXPECT_EQ(OrderValue(orderId, u"execute_dt"_s).toDateTime(), QDateTime(today, QTime(0, 0)));
    // Period 10 days: the tenth day's last second.
    EXPECT_EQ(OrderValue(orderId, u"expirat_dt"_s).toDateTime(),
              QDateTime(today.addDays(9), QTime(23, 59, 59)));

    int patternId = 0;
    ASSERT_TRUE(RunDialog(
        TDocTypeExt::dtePattern,
        [&](TfrmNewOrder &dialog) {
            SetCode(dialog, u"10"_s);
            // A template's name is stored in the order's description; single and double quotes
            // both have to survive.
            DialogChild<QLineEdit>(dialog, "ed_pattern_name").setText(u"Шаблон 'А' для \"Б\""_s);
            dialog.accept();
        },
        &patternId));
    EXPECT_EQ(Value(u"select doc_type from documents where doc_id = :d"_s, {{u"d"_s, patternId}}),
              QVariant(u"PATTERN"_s));
    EXPECT_EQ(OrderValue(patternId, u"description"_s), QVariant(u"Шаблон 'А' для \"Б\""_s));
}

TEST_P(NewOrderFormTest, AnOperationCodeMadeInactiveRollsBackAndLeavesNoDocument)
{
    int newDocId = 0;
    EXPECT_FALSE(RunDialog(
        TDocTypeExt::dteOrder,
        [&](TfrmNewOrder &dialog) {
            // The code must be given while its descriptor is still active. Switched off earlier,
            // it could fail at the lookup, and the save would not be what is tested.
            SetCode(dialog, u"10"_s);
            // Another workstation switches the format off after the code was looked up.
            Exec(u"update order_descriptors set isactive = 'N' where order_type_id = '10'"_s);
            // The save throws out of done(), so the exception is caught within the act, before it
            // can pass through the dialog's event loop.
            try {
                dialog.done(QDialog::Accepted);
                ADD_FAILURE() << "the save went through";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), u"Тип поручения \"10\" в базе данных не зарегистрирован "
                                       "либо не активен."_s);
            }
            EXPECT_TRUE(dialog.isVisible());
            // The failed save left the dialog open; without this Execute would not return.
            dialog.reject();
        },
        &newDocId));
    // The variable began at 0, so -1 shows that the dialog itself reported no document. The two
    // counts then show that neither table kept a row.
    EXPECT_EQ(newDocId, -1);
    EXPECT_EQ(Value(u"select count(*) from documents"_s), QVariant(0));
    EXPECT_EQ(Value(u"select count(*) from orders"_s), QVariant(0));
}

TEST_P(NewOrderFormTest, CancelGivesTheNumberBack)
{
    QString first;
    QString second;
    EXPECT_FALSE(RunDialog(TDocTypeExt::dteOrder, [&](TfrmNewOrder &dialog) {
        // Read before anything is typed: this is the number the dialog proposed on opening.
        first = DialogChild<QLineEdit>(dialog, "ed_contr_d_id").text();
        dialog.reject();
    }));
    EXPECT_FALSE(RunDialog(TDocTypeExt::dteOrder, [&](TfrmNewOrder &dialog) {
        second = DialogChild<QLineEdit>(dialog, "ed_contr_d_id").text();
        dialog.reject();
    }));
    // Two empty texts would also be equal, so the number must first be shown to exist.
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(second, first);
}

// OK with the server holding its commit past the bound (Ctrl+O on a server whose synchronous
// standby does not answer): whether the order was stored is not known yet, and the dialog stays,
// neither OK nor "Отмена" ending it while the server still holds the commit. Once the server has
// ended it, the dialog ends as the server says: an order stored is the dialog's result however
// it is closed (so the editor opens on it), one refused is stored by the next OK, under the same
// number; never a second order nor one nobody opens.
TEST_P(NewOrderFormTest, AnOkWhoseCommitTheServerHoldsEndsAsTheServerSays)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to hold a commit";
    // Shortens the wait for the server to two seconds while this object lives; the "2 с" in the
    // first expected text comes from it.
    const test::TWaitBound bound(std::chrono::seconds(2));
    // Closes the dialog with the given result and turns the outcome into a text to compare:
    // "<closed>" when done() returns, the message when the connection was lost. Another database
    // error gets a prefix, so it cannot pass for the expected words.
    const auto closeWords = [](TfrmNewOrder &dialog, int result) {
        try {
            dialog.done(result);
            return u"<closed>"_s;
        } catch (const EDatabaseError &e) {
            return e.ConnectionLost() ? e.Message() : u"<not the lost words> "_s + e.Message();
        }
    };
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored, then closed with \"Отмена\"" : "refused, then OK");
        // Each round stores one document and leaves it there, so the count is taken anew: the
        // first round goes from 0 to 1, the second from 1 to 2.
        const int before = Value(u"select count(*) from documents"_s).toInt();
        test::THeldCommit held(DU()->Connection(), u"orders"_s);
        ASSERT_EQ(held.Error(), QString());
        QString number;
        int newDocId = 0;
        const bool ok = RunDialog(
            TDocTypeExt::dteOrder,
            [&](TfrmNewOrder &dialog) {
                SetCode(dialog, u"10"_s);
                // Kept to find the order afterwards. In the refused round this also proves that
                // the second OK used the same number.
                number = DialogChild<QLineEdit>(dialog, "ed_contr_d_id").text();
                EXPECT_EQ(closeWords(dialog, QDialog::Accepted),
                          u"Сервер базы данных не ответил за 2 с, соединение с ним прервано. "
                          "Сохранены ли изменения, станет известно, когда сервер ответит: "
                          "программа скажет об этом при следующем сохранении.\rСоединение будет "
                          "восстановлено при следующем действии."_s);
                // Waits for at most 100 steps of 50 ms, about 5 seconds. Running out of tries is
                // not reported here; the expected texts that follow are the check.
                for (int tries = 0; tries < 100 && DU()->Db().AwaitsServer(); ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // "Отмена" is refused as well while the commit is held: closing now could leave a
                // stored order that nobody opens.
                EXPECT_EQ(closeWords(dialog, QDialog::Rejected),
                          u"Сервер базы данных еще не завершил сохранение изменений, прерванное "
                          "потерей соединения. Сохранены ли они, программа скажет при следующем "
                          "сохранении; это действие не выполнено."_s);
                EXPECT_TRUE(dialog.isVisible());
                // Release lets the held commit go through, Refuse makes it fail; an empty answer
                // means that the step itself worked.
                EXPECT_EQ(stored ? held.Release() : held.Refuse(), QString());
                EXPECT_EQ(closeWords(dialog, stored ? QDialog::Rejected : QDialog::Accepted),
                          u"<closed>"_s);
            },
            &newDocId);
        // True in both rounds, even in the one closed with Rejected: the order had been stored, so
        // Execute reports it as made.
        EXPECT_TRUE(ok);
        EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), before + 1);
        EXPECT_EQ(Value(u"select doc_id from orders where contr_d_id = :n"_s, {{u"n"_s, number}}),
                  QVariant(newDocId));
    }
}

// The receiver's and the initiator's codes show whole, their first characters in sight, in
// the dialog of orders and in that of directions (the order 62).
TEST_P(NewOrderFormTest, TheCodesOfReceiverAndInitiatorShowWhole)
{
    for (const TDocTypeExt kind : {TDocTypeExt::dteOrder, TDocTypeExt::dteDirection}) {
        SCOPED_TRACE(int(kind));
        RunDialog(kind, [&](TfrmNewOrder &dialog) {
            // The dialog has to be laid out before measuring, since the width of the edits decides
            // whether a code fits.
            dialog.show();
            QCoreApplication::processEvents();
            for (const char *name : {"ed_deposit_c", "ed_contrag_c"}) {
                auto &edit = DialogChild<TCodeEdit>(dialog, name);
                for (const QString &code : {u"QVT000000000"_s, u"DEP000000001"_s}) {
                    edit.setText(code);
                    // With the cursor at the end, an edit too narrow for the code scrolls and
                    // pushes its first characters out on the left.
                    edit.setCursorPosition(int(code.size()));
                    // Where the text begins: left of the edit when the edit has scrolled it.
                    const int start = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() -
                                      edit.fontMetrics().horizontalAdvance(code);
                    // The start is the cursor's place less the width of the text. With the cursor
                    // at 95 and a text 90 wide it is 5, in sight; with the cursor at 58 in a
                    // narrow edit it is -32, and the beginning is cut off.
                    EXPECT_GE(start, 0) << name << " " << code.toStdString();
                }
            }
            if (kind == TDocTypeExt::dteDirection) {
                EXPECT_TRUE(test::TShotFolder::HasContent(
                    test::TShotFolder().Save(dialog, u"new_direction"_s)));
            }
            dialog.reject();
        });
    }
}

// The right is read when OK is pressed, not when the dialog opened: taken away meanwhile, or
// its user deleted, OK is refused in words, nothing is written and the dialog stays open with
// what was typed; given back, the same OK creates the order with it.
TEST_P(NewOrderFormTest, OkReadsTheRightAsItIsPressed)
{
    // takeAway and giveBack are whole statements bound to the same user id. giveBack must undo
    // takeAway fully, or the second OK would be refused too.
    struct Case
    {
        const char *name;
        QString number;
        QString takeAway;
        QString giveBack;
        QString said;
    };
    const Case cases[] = {
        {"the right taken away", u"N-R1"_s,
         u"delete from s_perm_items where object_id = :u and permission_id = 'CREATE'"_s,
         u"insert into s_perm_items (object_id, permission_id) values (:u, 'CREATE')"_s,
         u"У Вас нет прав для совершения этой операции"_s},
        {"the user deleted", u"N-U1"_s,
         u"update s_users set user_status = 'D' where user_id = :u"_s,
         u"update s_users set user_status = 'A' where user_id = :u"_s,
         u"Пользователь «Иванов» удален администратором: действия от его имени больше "
         "невозможны"_s},
    };
    const QVariantMap user{{u"u"_s, test::kDocTestUserId}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString &number = c.number;
        int newDocId = 0;
        const bool created = RunDialog(
            TDocTypeExt::dteOrder,
            [&](TfrmNewOrder &dialog) {
                SetCode(dialog, u"10"_s);
                DialogChild<QLineEdit>(dialog, "ed_contr_d_id").setText(number);
                // Runs after the dialog has opened and been filled, so a right remembered from the
                // opening would wrongly let the OK through.
                Exec(c.takeAway, user);
                const qsizetype shownBefore = (*m_messages)->Shown().size();

                // This refusal is shown as a message and done() returns normally, unlike the
                // inactive code, whose save throws.
                dialog.done(QDialog::Accepted);

                EXPECT_EQ((*m_messages)->Shown().mid(shownBefore), QStringList{c.said});
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_EQ(DialogChild<QLineEdit>(dialog, "ed_contr_d_id").text(), number);
                EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 0);
                Exec(c.giveBack, user);
                // The same dialog with nothing typed again: the order must be created from what
                // the refusal left in the controls.
                dialog.done(QDialog::Accepted);
            },
            &newDocId);
        ASSERT_TRUE(created);
        EXPECT_EQ(OrderValue(newDocId, u"contr_d_id"_s), QVariant(number));
        // Empties both tables, because the next case again expects no documents after its refused
        // OK.
        Exec(u"delete from orders"_s);
        Exec(u"delete from documents"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, NewOrderFormTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// A fixture of its own gives these checks their own list of databases. It inherits the set-up and
// helpers; the tests written for the base fixture are not run again under this name.
class NewOrderFormChecks : public NewOrderFormTest
{
};

TEST_P(NewOrderFormChecks, RefusalsNameWhatIsWrong)
{
    // The codes listed here have no execution period; the case with 35 depends on it, both for the
    // hidden panel and for the skipped check.
    SetControlVar(u"SYS"_s, u"ORD_WO_EXEC_P"_s, u"62,35"_s);
    // Call it after SetCode: giving a code may set the expiry itself, as 13/0 shows, and would
    // overwrite these values.
    const auto setPeriod = [](QDialog &dialog, QDate from, QTime fromTime, QDate to, QTime toTime) {
        DialogChild<TqvtDateEdit>(dialog, "ed_execute_dt").SetDate(from);
        DialogChild<TqvtTimeEdit>(dialog, "ed_execute_tm").SetTime(fromTime);
        DialogChild<TqvtDateEdit>(dialog, "ed_expirat_dt").SetDate(to);
        DialogChild<TqvtTimeEdit>(dialog, "ed_expirat_tm").SetTime(toTime);
    };
    const int year = QDate::currentDate().year();
    struct Case
    {
        const char *name;
        TDocTypeExt kind;
        std::function<void(QDialog &)> fill;
        QStringList errors;
    };
    const Case cases[] = {
        {"an expiry before the start",
         TDocTypeExt::dteOrder,
         [&](QDialog &d) {
             SetCode(d, u"10"_s);
             // Created on 1 January, before the start on the 10th, so that the reversed period is
             // the one error. Today's date would usually be later than that start and add the
             // complaint about the creation date.
             DialogChild<TqvtDateEdit>(d, "ed_createdate").SetDate(QDate(year, 1, 1));
             setPeriod(d, QDate(year, 1, 10), QTime(0, 0), QDate(year, 1, 9), QTime(23, 59));
         },
         {u" - Неправильный период исполнения"_s}},
        {"an operation without a period skips the period but not the creation date",
         TDocTypeExt::dteOrder,
         [&](QDialog &d) {
             SetCode(d, u"35"_s);
             EXPECT_TRUE(d.findChild<QWidget *>(u"pnlExecuteDate"_s)->isHidden());
             // Created on the 11th with a start on the 10th, which is refused. The expiry on the
             // 9th is wrong as well, but must bring no second line for this code.
             DialogChild<TqvtDateEdit>(d, "ed_createdate").SetDate(QDate(year, 1, 11));
             setPeriod(d, QDate(year, 1, 10), QTime(0, 0), QDate(year, 1, 9), QTime(23, 59));
         },
         {u" - Дата формирования документа больше даты периода исполнения"_s}},
        {"13/0 expires at the end of 2004",
         TDocTypeExt::dteOrder,
         [&](QDialog &d) {
             SetCode(d, u"13/0"_s);
             // The fixed date wins over the period of 3 days given in SetUp. As the start is left
             // as the dialog proposed it, the expiry lies before it and the period is refused.
             EXPECT_EQ(DialogChild<TqvtDateEdit>(d, "ed_expirat_dt").Date(), QDate(2004, 12, 31));
             EXPECT_EQ(DialogChild<TqvtTimeEdit>(d, "ed_expirat_tm").Time(), QTime(23, 59, 59));
             EXPECT_FALSE(d.findChild<QWidget *>(u"pnlExecuteDate"_s)->isHidden());
         },
         {u" - Неправильный период исполнения"_s}},
        {"an empty number and an unknown code",
         TDocTypeExt::dteOrder,
         [&](QDialog &d) {
             // Two faults at once show that the errors are gathered into one message, in this
             // order, and not stopped at the first.
             SetCode(d, u"99"_s);
             DialogChild<QLineEdit>(d, "ed_contr_d_id").clear();
         },
         {u" - Неправильный код операции"_s, u" - Не указан исходящий № документа"_s}},
        {"a template needs its name, not a number",
         TDocTypeExt::dtePattern,
         [&](QDialog &d) {
             SetCode(d, u"10"_s);
             // The number is empty too, yet the missing name is the one thing a template is
             // refused for.
             DialogChild<QLineEdit>(d, "ed_contr_d_id").clear();
         },
         {u" - Не указано название шаблона"_s}},
        {"a consent notice checks receiver, initiator and code only",
         TDocTypeExt::dteAsAdvice,
         [&](QDialog &d) {
             // Three things are spoiled, the receiver, the number and the period, and the receiver
             // alone may be named.
             DialogChild<TCodeEdit>(d, "ed_deposit_c").SetCode(QString());
             DialogChild<QLineEdit>(d, "ed_contr_d_id").clear();
             setPeriod(d, QDate(year, 1, 10), QTime(0, 0), QDate(year, 1, 9), QTime(23, 59));
         },
         {u" - Не указан получатель документа"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype shownBefore = (*m_messages)->Shown().size();
        EXPECT_FALSE(RunDialog(c.kind, [&](TfrmNewOrder &dialog) {
            c.fill(dialog);
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible());
            // A refused OK leaves the dialog open, so it has to be cancelled for Execute to
            // return, with false.
            dialog.reject();
        }));
        // The heading ends with a lone \r and each error with \r\n; the unknown code with the
        // empty number thus gives one message of a heading and two lines, not two messages.
        QString expected = u"Невозможно сохранить изменения - \r"_s;
        for (const QString &error : c.errors)
            expected += error + u"\r\n"_s;
        EXPECT_EQ((*m_messages)->Shown().mid(shownBefore), QStringList{expected});
    }
    // Counted once after the whole table: no refused case may have left a document.
    EXPECT_EQ(Value(u"select count(*) from documents"_s), QVariant(0));
}

INSTANTIATE_TEST_SUITE_P(FileDatabase, NewOrderFormChecks,
                         ::testing::Values(test::TestDbKind::SQLite), test::TestDbKindName);

} // namespace tarn
