// Two workstations on one database: a new document's first editing holds its lock against the
// other, and its creator's cancel removes it only while that lock still stands; a clerk the
// administrator deletes on his own workstation is stopped at his next action.

#include "doc_manager_fixture.h"
#include "other_session.h"

#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/new_doc_dialogs.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A new-document dialog that inserts its document with SQL of the test's own and counts the
// undos of its number.
class TInsertingDialog final : public INewDocDialog
{
public:
    TInsertingDialog(std::function<int()> insert, int &undone)
        : m_insert(std::move(insert))
        , m_undone(undone)
    {}
    bool Execute() override
    {
        m_docId = m_insert();
        return true;
    }
    int NewDocId() const override { return m_docId; }
    void UndoCreation() override { ++m_undone; }

private:
    std::function<int()> m_insert;
    int &m_undone;
    int m_docId = 0;
};

// The other workstation: Петров on his own computer.
TLockIdentity docOtherWorkstation()
{
    return {3, u"WS-B"_s};
}

} // namespace

class DocManagerTwoSessions : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        SettingsStore()->SetStr(u"ComputerName"_s, u"WS-A"_s);
        Grant({u"CREATE"_s});
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) "
             "values ('ORDER_NUM', 41, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate) +
                                    u" 00:00:00"_s)}});
        Exec(u"insert into order_codes (order_type_id, period) values ('70', 5)"_s);
        Descriptor(u"70"_s);
        for (const TNewDocDialogKind kind :
             {TNewDocDialogKind::Order, TNewDocDialogKind::Tranzit, TNewDocDialogKind::FilesDoc})
            NewDocDialogs().Register(kind, [this](const TNewDocRequest &) {
                return std::make_unique<TInsertingDialog>(
                    [this] {
                        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit,
                                                 TDocKeepStatus::dksWork, u"42"_s);
                        Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
                             {{u"d"_s, docId}, {u"od"_s, Descriptor(u"13"_s)}});
                        return docId;
                    },
                    m_undone);
            });
    }

    // A registered order, the source of a cancel order.
    int AddRegisteredOrder()
    {
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsExecute);
        Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
             "createdate, reg_n) values (:d, :od, 'DEP1', 'QVT000000000', 'N5', "
             "'2024-02-01 09:00:00', 'R1')"_s,
             {{u"d"_s, docId}, {u"od"_s, Descriptor(u"13"_s)}});
        return docId;
    }

    int DocLockRows(int docId) const
    {
        return Value(u"select count(*) from locks where lock_type = 'DOC_EDIT' and param = :p"_s,
                     {{u"p"_s, QString::number(docId)}})
            .toInt();
    }

    int m_undone = 0;
};

// Every road that makes a document and opens its editor holds the document's lock while the
// editor is open; the other workstation, on a connection of its own, is refused with the words
// naming the holder. Cancelled, the document goes with its number. But when an administrator
// removed the lock meanwhile and the other workstation took the document, the cancel removes
// nothing: the other's work is kept and the creator reads why.
TEST_P(DocManagerTwoSessions, NewDocumentsFirstEditingHoldsItsLockAndItsCancelRemovesOnlyUnderIt)
{
    struct Road
    {
        const char *name;
        std::function<void()> create;
        bool undoCounted; // the number goes back through the dialog's undo
    };
    const Road roads[] = {
        {"order by its dialog",
         [this] {
             EXPECT_TRUE(m_manager.CreateDocument(TDocType::dtOrder, 0, TDocTypeExt::dteOrder));
         },
         true},
        {"transit document by its dialog",
         [this] {
             EXPECT_TRUE(m_manager.CreateDocument(TDocType::dtTranzit, 1, TDocTypeExt::dteOrder));
         },
         true},
        {"file document by its dialog",
         [this] {
             EXPECT_TRUE(m_manager.CreateDocument(TDocType::dtFiles, 0, TDocTypeExt::dteFiles));
         },
         true},
        {"cancel order", [this] { EXPECT_TRUE(m_manager.CancelOrder(AddRegisteredOrder())); },
         false},
    };
    test::TOtherSession other(m_db->connectionName(), docOtherWorkstation());
    for (const Road &road : roads) {
        for (const bool lockTaken : {false, true}) {
            SCOPED_TRACE(std::string(road.name) +
                         (lockTaken ? ", lock taken over" : ", cancelled"));
            m_undone = 0;
            int created = 0;
            QString refusal;
            int rowsWhileEdited = 0;
            m_editor->OnEdit = [&](int docId, bool) {
                created = docId;
                rowsWhileEdited = DocLockRows(docId);
                refusal = other.Run([docId] { TDocLockScope lock(docId, true); });
                if (lockTaken) {
                    // The administrator removes the row ("Снятие блокировок"); the other
                    // workstation opens the document and holds it.
                    Exec(u"delete from locks where param = :p"_s,
                         {{u"p"_s, QString::number(docId)}});
                    EXPECT_EQ(other.Run([docId] {
                        GetDocLocks().Lock(TLockType::DOC_EDIT, QString::number(docId));
                    }),
                              QString());
                }
                return false;
            };
            const qsizetype shownBefore = m_messages->Shown().size();

            road.create();

            ASSERT_NE(created, 0);
            EXPECT_EQ(rowsWhileEdited, 1);
            EXPECT_TRUE(refusal.startsWith(u"Нельзя изменять документ пока идет изменение "
                                           "документа у пользователя \r \"Иванов\" на компьютере "
                                           "\"WS-A\""_s))
                << refusal.toStdString();
            const QStringList shown = m_messages->Shown().mid(shownBefore);
            if (!lockTaken) {
                EXPECT_EQ(Rows(u"documents"_s, u"doc_id = :id"_s, created), 0);
                EXPECT_EQ(Rows(u"orders"_s, u"doc_id = :id"_s, created), 0);
                EXPECT_EQ(m_undone, road.undoCounted ? 1 : 0);
                EXPECT_EQ(shown, QStringList());
                EXPECT_EQ(DocLockRows(created), 0);
                continue;
            }
            EXPECT_EQ(Rows(u"documents"_s, u"doc_id = :id"_s, created), 1);
            EXPECT_EQ(Rows(u"orders"_s, u"doc_id = :id"_s, created), 1);
            EXPECT_EQ(m_undone, 0) << "the number stays the document's";
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(u"не удален: блокировка документа, под которой он был "
                                          "открыт, снята"_s))
                << shown[0].toStdString();
            // Said after the editor closed: nothing of what was typed is left in a window.
            EXPECT_TRUE(shown[0].contains(u"Окно документа закрыто, а сам документ остался в "
                                          "списке документов"_s))
                << shown[0].toStdString();
            EXPECT_FALSE(shown[0].contains(u"остались в окне"_s)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(u"\"Петров\" на компьютере \"WS-B\""_s))
                << shown[0].toStdString();
            EXPECT_EQ(DocLockRows(created), 1) << "the other workstation's lock stands";
            EXPECT_EQ(other.Run([] { GetDocLocks().Unlock(); }), QString());
            EXPECT_EQ(DocLockRows(created), 0);
        }
    }
}

// The administrator deletes the clerk on his own workstation while the clerk's program runs:
// the clerk's next action of any kind is refused in words naming him and changes nothing. His
// status is read at each action: taken back, the same actions go through.
TEST_P(DocManagerTwoSessions, ADeletedUserIsStoppedAtHisNextActionOfAnyKind)
{
    Grant({u"DONEEDIT"_s, u"DELETE"_s});
    const int editable = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const int registered = AddRegisteredOrder();
    test::TOtherSession administrator(m_db->connectionName(), docOtherWorkstation());
    const auto setStatus = [&](const QString &status) {
        EXPECT_EQ(administrator.Run([status] {
            ExecSQLFmt(u"update s_users set user_status = :s where user_id = :u"_s,
                       {{u"s"_s, status}, {u"u"_s, test::kDocTestUserId}});
        }),
                  QString());
    };
    // What any of the actions would change.
    const auto footprint = [&] {
        return QStringList{
            Value(u"select count(*) from documents"_s).toString(),
            Value(u"select count(*) from s_change_log"_s).toString(),
            QString::number(LockRows()),
            QString::number(m_editor->Edited.size()),
            StatusOf(editable) + KeepStatusOf(editable),
            Value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, editable}})
                .toString(),
        };
    };
    // Each action answers what the clerk reads: its last error, its boxes or its refusal.
    struct Action
    {
        const char *name;
        std::function<QString()> run;
    };
    const auto boxesOf = [this](const std::function<void()> &act) {
        const qsizetype before = m_messages->Shown().size();
        act();
        return m_messages->Shown().mid(before).join(u'|');
    };
    const auto refusedAnswer = [this](bool answer) {
        EXPECT_FALSE(answer);
        return m_manager.GetLastError();
    };
    const Action actions[] = {
        {"opening for editing",
         [&] { return boxesOf([&] { EXPECT_TRUE(m_manager.OpenDocument(editable)); }); }},
        {"creating",
         [&] {
             return refusedAnswer(
                 m_manager.CreateDocument(TDocType::dtOrder, 0, TDocTypeExt::dteOrder));
         }},
        {"copying", [&] { return refusedAnswer(m_manager.CopyToNewDoc(editable)); }},
        {"cancel order", [&] { return refusedAnswer(m_manager.CancelOrder(registered)); }},
        {"deleting", [&] { return refusedAnswer(m_manager.DeleteDocs({editable})); }},
        {"marking processed", [&] { return refusedAnswer(m_manager.MarkAsProcessed({editable})); }},
        {"marking read", [&] { return refusedAnswer(m_manager.MarkDocsRead({editable})); }},
        {"printing",
         [&] {
             return boxesOf([&] { EXPECT_TRUE(m_manager.PrintDocument(editable, true, true)); });
         }},
        {"saving to a file",
         [&] { return boxesOf([&] { EXPECT_FALSE(m_manager.SaveToFile(editable)); }); }},
        {"a transition",
         [&] {
             const TDocTransitionAnswer answer =
                 RunDocTransition(editable, TDocTransition::DoneEdit);
             EXPECT_FALSE(answer.Moved());
             return answer.Refusal();
         }},
    };
    setStatus(u"D"_s);
    const QStringList before = footprint();
    for (const Action &action : actions) {
        SCOPED_TRACE(action.name);
        EXPECT_EQ(action.run(), u"Пользователь «Иванов» удален администратором: действия от его "
                                "имени больше невозможны"_s);
        EXPECT_EQ(footprint(), before);
    }

    setStatus(u"A"_s);
    EXPECT_TRUE(m_manager.OpenDocument(editable));
    EXPECT_EQ(m_editor->Edited.size(), 1);
    EXPECT_TRUE(RunDocTransition(editable, TDocTransition::DoneEdit).Moved());
    EXPECT_EQ(StatusOf(editable), u"CHECK"_s);
}

INSTANTIATE_TEST_SUITE_P(Db, DocManagerTwoSessions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
