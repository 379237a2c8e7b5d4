#include "journal_fixture.h"

#include <shell/system_messages/qvt_db_edit.h>
#include <shell/system_messages/system_message_form.h>
#include <shell/system_messages/system_messages_form.h>

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/widgets/ui_support/control_look.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class SystemMessages : public test::JournalOnBothDatabases
{
protected:
    QVariant rowValue(const QString &column, int smId) const
    {
        return value(u"select "_s + column + u" from system_messages where sm_id = :id"_s,
                     {{u"id"_s, smId}});
    }
};

TEST_P(SystemMessages, StoresLineBreaksAndQuotesAsGivenWithTheWorkstationsIdentity)
{
    EXPECT_EQ(GetLastSystemMessageId(), 0);
    AddSystemMessage(u"Первая строка\r\nвторая 'в кавычках'\rтретья \"тоже\""_s,
                     SystemMessageKind::Error);
    // A host name longer than the column is cut rather than losing the message.
    AddSystemMessage(u"Предупреждение"_s, SystemMessageKind::Warning, 1,
                     u"PC-1"_s + QString(40, u'x'));

    const int errorId = GetLastSystemMessageId();
    ASSERT_GT(errorId, 0);
    EXPECT_EQ(rowValue(u"description"_s, errorId).toString(),
              u"Первая строка:&вторая 'в кавычках':&третья \"тоже\""_s);
    EXPECT_EQ(rowValue(u"sm_type"_s, errorId).toString(), u"E"_s);
    EXPECT_EQ(rowValue(u"user_id"_s, errorId).toInt(), 2);
    EXPECT_EQ(rowValue(u"computer_name"_s, errorId).toString(), u"PC-7"_s);
    EXPECT_EQ(value(u"select user_id || computer_name || sm_type from system_messages "
                    "where sm_id <> :id"_s,
                    {{u"id"_s, errorId}})
                  .toString(),
              u"1PC-1"_s + QString(26, u'x') + u"W"_s);
    // Only an error moves the last error's id.
    AddSystemMessage(u"Сообщение"_s, SystemMessageKind::Message);
    EXPECT_EQ(GetLastSystemMessageId(), errorId);
}

TEST_P(SystemMessages, FailureIsLoggedNotThrown)
{
    exec(u"drop table system_messages"_s);
    AddSystemMessage(u"Потерянное сообщение"_s, SystemMessageKind::Error);
    EXPECT_TRUE(logText().contains(u"Системное сообщение не записано"_s))
        << logText().toStdString();
}

TEST_P(SystemMessages, ListShowsTodaysRowsNewestFirstAndTheMessageOnItsLines)
{
    const test::ScopedScriptedMessages messages;
    const test::TShotFolder shots;
    AddSystemMessage(u"Вчерашнее"_s, SystemMessageKind::Error);
    exec(u"update system_messages set create_date = '2001-01-01 10:00:00'"_s);
    AddSystemMessage(u"Ошибка отправки\r\n=============================\r\nстрока 2\r\nстрока 3"_s,
                     SystemMessageKind::Error);
    AddSystemMessage(u"Пакет получен"_s, SystemMessageKind::Message);
    SettingsStore()->SetInt(u"LAST_SHOWED_SYSTEM_MESSAGE_ID"_s, 0);

    TfrmSystemMessages list;
    list.show();
    TQVTQuery &rows = list.Messages();
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.GetStr(u"sm_type_desc"_s), u"Сообщение"_s);
    EXPECT_EQ(rows.GetStr(u"user_name"_s), u"Петров"_s);
    EXPECT_EQ(SettingsStore()->GetInt(u"LAST_SHOWED_SYSTEM_MESSAGE_ID"_s),
              GetLastSystemMessageId());
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(list, u"system_messages"_s)));

    auto *onlyErrors = list.findChild<QCheckBox *>(u"chbOnlyError"_s);
    onlyErrors->click();
    ASSERT_EQ(rows.RecordCount(), 1);

    TfrmSystemMessage message(rows, &list);
    message.show();
    EXPECT_EQ(message.findChild<QPlainTextEdit *>(u"edDescription"_s)->toPlainText(),
              u"Ошибка отправки\n\nстрока 2\nстрока 3"_s);
    EXPECT_EQ(message.findChild<QLabel *>(u"lbMessageCaption"_s)->text(), u"Ошибка:"_s);
    EXPECT_EQ(message.findChild<QLineEdit *>(u"edComputerName"_s)->text(), u"PC-7"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(message, u"system_message"_s)));
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST_P(SystemMessages, PriorAndNextWrapAroundWhenTheUserAgrees)
{
    const test::ScopedScriptedMessages messages;
    for (const QString &text : {u"первое"_s, u"второе"_s, u"третье"_s})
        AddSystemMessage(text, SystemMessageKind::Warning);
    TfrmSystemMessages list;
    TfrmSystemMessage message(list.Messages(), &list);
    auto *description = message.findChild<QPlainTextEdit *>(u"edDescription"_s);
    auto *prior = message.findChild<QPushButton *>(u"btnPrior"_s);
    auto *next = message.findChild<QPushButton *>(u"btnNext"_s);
    ASSERT_EQ(description->toPlainText(), u"третье"_s);

    messages->QueueAnswer(IDNO);
    prior->click();
    EXPECT_EQ(description->toPlainText(), u"третье"_s);
    messages->QueueAnswer(IDYES);
    prior->click();
    EXPECT_EQ(description->toPlainText(), u"первое"_s);
    messages->QueueAnswer(IDYES);
    next->click();
    EXPECT_EQ(description->toPlainText(), u"третье"_s);
    next->click();
    EXPECT_EQ(description->toPlainText(), u"второе"_s);
    EXPECT_EQ(messages->Shown(),
              QStringList({u"Достигнуто начало списка. Продолжить просмотр с конца?"_s,
                           u"Достигнуто начало списка. Продолжить просмотр с конца?"_s,
                           u"Достигнут конец списка. Продолжить просмотр с начала?"_s}));
}

INSTANTIATE_TEST_SUITE_P(Both, SystemMessages,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// A failed insert inside an open transaction: the server aborts the whole transaction unless
// the statement ran under its own savepoint.
class SystemMessagesInTransaction : public test::PostgresSuite
{
protected:
    void SetUp() override
    {
        PostgresSuite::SetUp();
        if (IsSkipped())
            return;
        InitThreadDU(pgDb().connectionName());
        SetCurrentDBKind(TDBKind::PostgreSQL);
        GetTarnLogFile().SetFileName(m_home.filePath(u"journal.log"_s));
    }
    void TearDown() override
    {
        if (DU())
            FreeThreadDU();
        FreeTarnLogFile();
        SetCurrentDBKind(TDBKind::SQLite);
    }

    test::TempProgramDir m_home;
};

TEST_F(SystemMessagesInTransaction, FailedInsertKeepsTheTransactionUsable)
{
    ASSERT_EQ(test::ExecSql(pgDb(), u"delete from system_messages"_s), QString());
    {
        TTransactionScope transaction;
        ExecSQL(u"alter table system_messages add constraint no_errors check (sm_type <> 'E')"_s);
        AddSystemMessage(u"Отвергнутое"_s, SystemMessageKind::Error, 1, u"PC-1"_s);
        AddSystemMessage(u"Принятое"_s, SystemMessageKind::Warning, 1, u"PC-1"_s);
        ExecSQL(u"alter table system_messages drop constraint no_errors"_s);
        transaction.Commit();
    }
    EXPECT_EQ(test::QueryValue(pgDb(), u"select string_agg(description, ',') "
                                       "from system_messages"_s),
              u"Принятое"_s);
    EXPECT_EQ(GetTarnTransaction().Depth(), 0);
}

TEST(QvtDBEdit, ColoursFollowTheStatesTheLayoutLeaves)
{
    struct Case
    {
        const char *name;
        bool readOnlyFirst;
        bool readOnly;
        bool required;
        bool expectReadOnly;
        bool expectRequired;
        TControlLook look;
    };
    const Case cases[] = {
        {"created", true, true, false, true, false, TControlLook::ReadOnly},
        {"both, read-only first", true, true, true, true, false, TControlLook::ReadOnly},
        {"both, required first", false, true, true, true, false, TControlLook::ReadOnly},
        {"required", true, false, true, false, true, TControlLook::Required},
        {"editable", true, false, false, false, false, TControlLook::Editable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TqvtDBEdit edit;
        if (c.readOnlyFirst) {
            edit.setProperty("ReadOnly", c.readOnly);
            edit.setProperty("Required", c.required);
        } else {
            edit.setProperty("Required", c.required);
            edit.setProperty("ReadOnly", c.readOnly);
        }
        edit.ensurePolished();
        EXPECT_EQ(edit.isReadOnly(), c.expectReadOnly);
        EXPECT_EQ(edit.Required(), c.expectRequired);
        EXPECT_EQ(ControlColor(&edit), ControlLookColor(&edit, c.look));
        EXPECT_EQ(edit.focusPolicy() == Qt::StrongFocus, !c.expectReadOnly);
    }
    TqvtDBEdit edit;
    edit.ensurePolished();
    edit.SetRequired(true);
    edit.SetReqColor(Qt::yellow);
    EXPECT_EQ(ControlColor(&edit), QColor(Qt::yellow));
    edit.SetReadOnly(true);
    EXPECT_FALSE(edit.Required());
    EXPECT_EQ(ControlColor(&edit), ControlLookColor(&edit, TControlLook::ReadOnly));
}

TEST(QvtDBEdit, DisablePasteIgnoresThePasteKey)
{
    QGuiApplication::clipboard()->setText(u"вставка"_s);
    TqvtDBEdit edit;
    edit.SetReadOnly(false);
    edit.ensurePolished();
    edit.SetDisablePaste(true);
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), QString());
    edit.SetDisablePaste(false);
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), u"вставка"_s);
}

} // namespace tarn
