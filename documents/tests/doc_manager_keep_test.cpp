// Keep-status changes of one document and of a selection.

#include "doc_manager_fixture.h"

#include <documents/services/progress_services.h>
#include <foundation/dm/locks.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class DocManagerKeep : public test::DocManagerTest
{
protected:
    // Counts the log entries for keep-status changes, so a test can tell a status that was really
    // changed from one that was left alone.
    int KeepChanges(int docId) const
    {
        return Rows(u"s_change_log"_s, u"doc_id = :id and event_id = 'CHNGKEEPSTAT'"_s, docId);
    }
};

// A lock held elsewhere is not a failure to the caller: DeleteDocument answers true with no error
// text, and only the message and the unchanged WORK status show that nothing was deleted.
TEST_P(DocManagerKeep, DeleteDocumentNeedsTheRightOnlyWhenAskedAndPassesALockHeldElsewhere)
{
    struct Case
    {
        const char *what;
        bool granted;
        bool checkPermission;
        bool lockedElsewhere;
        bool answer;
        QString error;
        QString keepAfter;
    };
    const QString noRights = u"У Вас нет прав для совершения этой операции"_s;
    const Case cases[] = {
        {"granted", true, true, false, true, {}, u"DEL"_s},
        {"refused", false, true, false, false, noRights, u"WORK"_s},
        {"not checked", false, false, false, true, {}, u"DEL"_s},
        {"locked elsewhere", true, true, true, true, {}, u"WORK"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the right granted to an earlier case has to go before
        // "refused" and "not checked" run.
        Exec(u"delete from s_perm_items where object_id = 7"_s);
        if (c.granted)
            Grant({u"DELETE"_s});
        // Not in "EDIT": the lock guards a keep-status change in every status.
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsCheck);
        std::unique_ptr<TLock> held;
        // The lock belongs to user 3 on another computer, so the manager meets it as somebody
        // else's.
        if (c.lockedElsewhere)
            held = std::make_unique<TLock>(TLockType::DOC_EDIT, QString::number(docId),
                                           TLockIdentity{3, u"PC-2"_s});
        const qsizetype shownBefore = m_messages->Shown().size();

        EXPECT_EQ(m_manager.DeleteDocument(docId, c.checkPermission), c.answer);

        EXPECT_EQ(m_manager.GetLastError(), c.error);
        EXPECT_EQ(KeepStatusOf(docId), c.keepAfter);
        // Each case has a new document, so the count is 1 after a deletion and 0 when the status
        // stayed WORK.
        EXPECT_EQ(KeepChanges(docId), c.keepAfter == u"DEL"_s ? 1 : 0);
        EXPECT_EQ(m_messages->Shown().size() - shownBefore, c.lockedElsewhere ? 1 : 0);
        // Our own lock goes first, so any row counted next would be one the manager left behind.
        held.reset();
        EXPECT_EQ(LockRows(), 0);
    }
}

// One of five documents does not exist and raises. With documents still to come the user is asked
// whether to continue; when the last one raises there is nothing to ask about, and the exception
// reaches the caller.
TEST_P(DocManagerKeep, DeleteDocsAsksAfterAFailingDocumentAndStopsOrGoesOn)
{
    Grant({u"DELETE"_s});
    struct Case
    {
        const char *what;
        // Counted from zero: 2 is the third document, 4 the last of five.
        int failing; // position of the document that raises
        int answer;  // to the question after it
        QList<bool> deleted;
        bool raises;
    };
    const Case cases[] = {
        {"Yes goes on", 2, IDYES, {true, true, false, true, true}, false},
        {"No stops", 2, IDNO, {true, true, false, false, false}, false},
        {"the last one raises", 4, IDYES, {true, true, true, true, false}, true},
    };
    const int missing = 999999;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList progress;
        // Both hooks refer to locals of this turn of the loop, so each turn installs its own pair
        // and TearDown drops the last one.
        ProgressServices().ShowProgress = [&](int value, const QString &text) {
            progress << QString::number(value) + u' ' + text;
        };
        int hidden = 0;
        ProgressServices().HideProgress = [&] { ++hidden; };
        TDocIdList ids;
        for (int i = 0; i < 5; ++i)
            ids << (i == c.failing ? missing : AddDoc(TDocType::dtOrder, TDocStatus::dsEdit));
        const qsizetype shownBefore = m_messages->Shown().size();
        m_messages->QueueAnswer(IDYES); // the confirmation
        // Not used up when the last document raises, since no question follows. That case stands
        // last, so the leftover answer reaches no other.
        m_messages->QueueAnswer(c.answer);

        if (c.raises) {
            EXPECT_THROW(m_manager.DeleteDocs(ids), Exception);
        } else {
            EXPECT_TRUE(m_manager.DeleteDocs(ids));
        }

        for (int i = 0; i < 5; ++i) {
            if (i == c.failing)
                continue;
            EXPECT_EQ(KeepStatusOf(ids[i]), c.deleted[i] ? u"DEL"_s : u"WORK"_s) << i;
        }
        QStringList expectedShown{u"Удалить выделенные документы?"_s};
        if (!c.raises)
            expectedShown << u"Ошибка при удалении документа\rНедействительный DocID (999999)\r"
                             "Продолжить удаление остальных документов?"_s;
        EXPECT_EQ(m_messages->Shown().mid(shownBefore), expectedShown);
        EXPECT_EQ(progress.first(), u"0 Удаление документа 1 из 5"_s);
        // The percentage counts the documents already done: before the second of five it is 1 *
        // 100 / 5 = 20.
        EXPECT_EQ(progress.value(1), u"20 Удаление документа 2 из 5"_s);
        // The progress display is hidden once in each case, also when DeleteDocs leaves by an
        // exception.
        EXPECT_EQ(hidden, 1);
        EXPECT_EQ(LockRows(), 0);
    }
}

TEST_P(DocManagerKeep, ListRunChecksTheRightForTheFirstDocumentOnly)
{
    // Without the right the first document is refused and the run ends there.
    const TDocIdList ids{AddDoc(TDocType::dtOrder, TDocStatus::dsEdit),
                         AddDoc(TDocType::dtOrder, TDocStatus::dsEdit)};
    m_messages->QueueAnswer(IDYES);
    // The question comes before the check of the right: the answer is used up although the run is
    // then refused.
    EXPECT_FALSE(m_manager.MoveToArchive(ids));
    EXPECT_EQ(m_manager.GetLastError(), u"У Вас нет прав для совершения этой операции"_s);
    EXPECT_EQ(KeepStatusOf(ids[1]), u"WORK"_s);

    // One document: nothing is asked; an empty list is no deletion at all.
    Grant({u"ARCHIVE"_s});
    EXPECT_TRUE(m_manager.MoveToArchive({ids[0]}));
    EXPECT_EQ(KeepStatusOf(ids[0]), u"ARCHIVE"_s);
    EXPECT_TRUE(m_manager.DeleteDocs({}));
    // Still just the question of the two-document run: neither the single document nor the empty
    // list added one.
    EXPECT_EQ(m_messages->Shown(), QStringList({u"Архивировать выделенные документы?"_s}));
}

// Runs each test above once per database kind, so its SQL has to work on both.
INSTANTIATE_TEST_SUITE_P(Db, DocManagerKeep,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
