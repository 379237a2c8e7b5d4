#include "workflow_test_support.h"

#include <documents/filestore/file_store.h>
#include <documents/services/order_services.h>

#include <exchange/outgoing/order_sender.h>
#include <foundation/db/db_connection.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/held_commit.h>
#include <tests/support/wait_bound.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class WorkflowSigning : public test::WorkflowTest
{
protected:

    // The stored body and signature of the order's 'ORDER_XML' file.
    QByteArray StoredXml(int docId, QByteArray *signature) const
    {
        const qint64 fileId = Value(u"select file_id from doc_file where doc_id = :d "
                                    "and relation_type = 'ORDER_XML'"_s,
                                    {{u"d"_s, docId}})
                                  .toLongLong();
        QTemporaryDir out;
        const QString file = out.filePath(u"order.xml"_s);
        ExtractStoredFile(fileId, file, true, true);
        QFile body(file);
        QFile sign(out.filePath(u"order.SGN"_s));
        if (!body.open(QIODevice::ReadOnly) || !sign.open(QIODevice::ReadOnly))
            return {};
        *signature = sign.readAll();
        return body.readAll();
    }
};

TEST_P(WorkflowSigning, OrderIsSentAsSignedXmlUnderTheExportersPlainName)
{
    GrantAll();
    const int docId = AddOrder(TDocStatus::dsSign);
    ASSERT_TRUE(m_workflow.SignDocument(docId)) << m_manager.GetLastError().toStdString();

    EXPECT_EQ(StatusOf(docId), TDocStatus::dsSend);
    EXPECT_EQ(ChangeLog(docId), (QStringList{u"CHANGESTATUS SIGN>SEND"_s,
                                             u"SIGN > "_s + test::TFakeCrypto::KeyName()}));
    EXPECT_EQ(Value(u"select f.file_name from files f inner join doc_file df "
                    "on df.file_id = f.file_id where df.doc_id = :d and f.file_type = 'XML'"_s,
                    {{u"d"_s, docId}}),
              ExportName(docId));
    const QByteArray xml = "<order id=\"" + QByteArray::number(docId) + "\"/>";
    QByteArray signature;
    EXPECT_EQ(StoredXml(docId, &signature), xml);
    EXPECT_EQ(signature, "SIGN:" + xml);
    EXPECT_EQ(TempEntries(), QStringList());

    // Signed again after a rollback, the stored file is replaced, not added.
    ASSERT_TRUE(m_workflow.Rollback(docId));
    ASSERT_TRUE(m_workflow.PrepareToSend(docId)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(m_xmlWrites.load(), 2);
    EXPECT_EQ(Count(u"select count(*) from files"_s), 1);
    EXPECT_EQ(Count(u"select count(*) from doc_file where doc_id = :d"_s, {{u"d"_s, docId}}), 1);
    EXPECT_EQ(TempEntries(), QStringList());
}

TEST_P(WorkflowSigning, FailureAfterSigningLeavesNothingBehind)
{
    GrantAll();
    const int docId = AddOrder(TDocStatus::dsSign);
    m_crypto->FailKeyName = true;
    EXPECT_FALSE(m_workflow.SignDocument(docId));
    EXPECT_EQ(m_manager.GetLastError(), u"Ошибка формирования подписи\rСессия СКЗИ закрыта"_s);
    EXPECT_EQ(m_crypto->Signed.load(), 1);
    EXPECT_EQ(StatusOf(docId), TDocStatus::dsSign);
    EXPECT_EQ(ChangeLog(docId), QStringList());
    EXPECT_EQ(Count(u"select count(*) from files"_s), 0);
    EXPECT_EQ(Count(u"select count(*) from doc_file"_s), 0);
    EXPECT_EQ(TempEntries(), QStringList());
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
}

TEST_P(WorkflowSigning, PaperOnlyOrderIsRefusedBeforePermissionAndCrypto)
{
    struct Case
    {
        const char *name;
        QString orderType;
        QString addressee;
        bool refused;
    };
    const Case cases[] = {
        {"30 to a participant", u"30"_s, u"MC0001200000"_s, true},
        {"13/0 to a participant", u"13/0"_s, u"MC0001200000"_s, true},
        {"30 to the depository", u"30"_s, u"QVT000000000"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the permission the paper-only refusal still comes first.
        if (c.refused)
            GrantOnly({});
        else
            GrantAll();
        const int before = m_crypto->Initialized.load();
        const int docId =
            AddOrder(TDocStatus::dsSign, TDocKeepStatus::dksWork, c.orderType, c.addressee);
        EXPECT_EQ(m_workflow.SignDocument(docId), !c.refused);
        if (c.refused) {
            EXPECT_EQ(m_manager.GetLastError(),
                      u"Подписать невозможно. Поручение подается только в бумажном виде"_s);
            EXPECT_EQ(m_crypto->Initialized.load(), before);
            EXPECT_EQ(StatusOf(docId), TDocStatus::dsSign);
        } else {
            EXPECT_EQ(StatusOf(docId), TDocStatus::dsSend);
        }
    }
    EXPECT_EQ(m_xmlWrites.load(), 1);
}

TEST_P(WorkflowSigning, SecondLibrarySignsTheOrderTextIntoTheOrderRow)
{
    GrantAll();
    m_crypto->Validata = false;
    const int docId = AddOrder(TDocStatus::dsSign);
    ASSERT_TRUE(m_workflow.SignDocument(docId)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(Value(u"select signatur from orders where doc_id = :d"_s, {{u"d"_s, docId}}),
              u"AB"_s.repeated(98));
    EXPECT_EQ(StatusOf(docId), TDocStatus::dsSend);
    EXPECT_EQ(Count(u"select count(*) from files"_s), 0);
}

// The batch stops at the failing document; its failure reaches the caller with the step and
// the document named, in its own class: an expected one (a refused session is informational)
// must not turn into an internal error on the way.
TEST_P(WorkflowSigning, BatchStopsAtAFailingDocumentWithItsMessageAndClass)
{
    GrantAll();
    struct Case
    {
        const char *name;
        std::function<void()> raise;
        QString className;
        bool informational;
    };
    const Case cases[] = {
        {"plain", [] { throw Exception(u"Нет файлов пакета"_s); }, u"Exception"_s, false},
        {"informational", [] { throw EInfoException(u"Нет файлов пакета"_s); },
         u"EInfoException"_s, true},
        {"file", [] { throw EFileError(u"Нет файлов пакета"_s); }, u"EFileError"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_tranzit->OnPrepare = [&c](int, bool) -> std::function<void()> {
            c.raise();
            return {};
        };
        const int first = AddOrder(TDocStatus::dsSign);
        const int tranzit = AddDoc(TDocType::dtTranzit, TDocStatus::dsSign);
        const int third = AddOrder(TDocStatus::dsSign);
        const qsizetype shown = m_messages->Shown().size();
        m_messages->QueueAnswer(IDYES);
        Exec(u"update documents set doc_num = 'Т-2' where doc_id = :d"_s, {{u"d"_s, tranzit}});
        Exec(u"update documents set doc_num = '3' where doc_id = :d"_s, {{u"d"_s, third}});
        try {
            m_workflow.SignDocs({first, tranzit, third});
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), u"Не удалось Подписать документ: \r\nНет файлов пакета\r"
                                   "Обработка остановлена на документе № Т-2. Не подписаны "
                                   "документы: № Т-2, № 3."_s);
            EXPECT_EQ(e.ClassName(), c.className);
            EXPECT_EQ(dynamic_cast<const EInfoException *>(&e) != nullptr, c.informational);
        }
        EXPECT_EQ(m_messages->Shown().value(shown), u"Подписать выделенные документы?"_s);
        EXPECT_EQ(StatusOf(first), TDocStatus::dsSend);
        EXPECT_EQ(StatusOf(tranzit), TDocStatus::dsSign);
        EXPECT_EQ(ChangeLog(tranzit), QStringList());
        EXPECT_EQ(StatusOf(third), TDocStatus::dsSign);
        EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
    }
}

// The order editor's ruler of a test: the check of a document listed as incomplete finds
// errors and the clerk stops to fix them.
class TIncompleteOrdersRuler final : public IEditOrderRuler
{
public:
    explicit TIncompleteOrdersRuler(QList<int> incomplete)
        : m_incomplete(std::move(incomplete))
    {}
    bool CheckDocument(int docId, bool) override { return !m_incomplete.contains(docId); }
    bool EditDocument(int, bool) override { return true; }
    bool EditDone(bool) override { return true; }
    bool HasEditor() const override { return false; }
    int EditedDocID() const override { return 0; }
    QWidget *GetEditor() const override { return nullptr; }
    void CloseEditor() override {}

private:
    QList<int> m_incomplete;
};

// "Закончить обработку" over a selection stops at the first order that fails its check or is
// refused, and says where it stopped and which orders it left unsigned: the clerk sees only the
// one it stopped at. The orders before the stop are signed; one selected order stopped by its
// check is told by the check alone.
TEST_P(WorkflowSigning, ABatchThatStopsNamesTheOrdersItLeftUnsigned)
{
    GrantAll();
    const auto numbered = [this](TDocStatus status, const QString &number,
                                 TDocKeepStatus keep = TDocKeepStatus::dksWork) {
        const int docId = AddOrder(status, keep);
        Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
             {{u"n"_s, number}, {u"d"_s, docId}});
        return docId;
    };
    const int incomplete = numbered(TDocStatus::dsEdit, u"2"_s);
    const int complete = numbered(TDocStatus::dsEdit, u"1"_s);
    OrderServices().EditOrderRuler = std::make_unique<TIncompleteOrdersRuler>(QList{incomplete});
    const auto noRuler = qScopeGuard([] { OrderServices().EditOrderRuler.reset(); });

    m_messages->QueueAnswer(IDYES);
    EXPECT_FALSE(m_workflow.PrepareDocsToSend({incomplete, complete}));
    EXPECT_EQ(m_manager.GetLastError(), u"Обработка остановлена на документе № 2 для исправления "
                                        "ошибок. Не подписаны документы: № 2, № 1."_s);
    EXPECT_EQ(StatusOf(incomplete), TDocStatus::dsEdit);
    EXPECT_EQ(StatusOf(complete), TDocStatus::dsEdit);

    // A refusal: the archived order cannot be processed; the one before it is signed.
    const int archived = numbered(TDocStatus::dsEdit, u"4"_s, TDocKeepStatus::dksArchive);
    const int last = numbered(TDocStatus::dsEdit, u"5"_s);
    m_messages->QueueAnswer(IDYES);
    EXPECT_FALSE(m_workflow.PrepareDocsToSend({complete, archived, last}));
    EXPECT_EQ(m_manager.GetLastError(),
              u"Операция неприменима: поручение перенесено в архив\rОбработка остановлена на "
              "документе № 4. Не подписаны документы: № 4, № 5."_s);
    EXPECT_EQ(StatusOf(complete), TDocStatus::dsSend);
    EXPECT_EQ(StatusOf(last), TDocStatus::dsEdit);

    // Alone, the incomplete order is told by its check, as before.
    EXPECT_TRUE(m_workflow.PrepareDocsToSend({incomplete}));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    EXPECT_EQ(StatusOf(incomplete), TDocStatus::dsEdit);
}

// "Закончить обработку" settles what signing needs before it moves anything: a clerk without the
// right to sign, an order that goes on paper only and a password question answered with
// "Отмена" leave every order of the selection in "Ввод", its change log empty, and the refusal
// names the orders left. With the password given, the same selection is signed.
TEST_P(WorkflowSigning, ProcessingAsksWhatSigningNeedsBeforeTheFirstMove)
{
    const QStringList noSigning{u"DONEEDIT"_s, u"DONECHECKING"_s};
    const QStringList all = noSigning + QStringList{u"SIGNING"_s};
    const QString depository = u"QVT000000000"_s;
    struct Case
    {
        const char *name;
        QStringList rights;
        QString orderType, addressee;
        bool cancelPassword;
        QString refusal;
    };
    const Case cases[] = {
        {"no right to sign", noSigning, u"01"_s, depository, false,
         u"У Вас нет прав для совершения этой операции"_s},
        {"paper only", all, u"30"_s, u"MC0001200000"_s, false,
         u"Подписать невозможно. Поручение подается только в бумажном виде"_s},
        {"password cancelled", all, u"01"_s, depository, true,
         u"Не проинициализирована криптобиблиотека.\rНевозможно подписать документ"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(u"update documents set keep_status = 'ARCHIVE'"_s);
        GrantOnly(c.rights);
        m_crypto->CancelInitialize = c.cancelPassword;
        TDocIdList ids;
        for (const QString &number : {u"1"_s, u"2"_s}) {
            ids << AddOrder(TDocStatus::dsEdit, TDocKeepStatus::dksWork, c.orderType, c.addressee);
            Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
                 {{u"n"_s, number}, {u"d"_s, ids.last()}});
        }
        m_messages->QueueAnswer(IDYES);
        EXPECT_FALSE(m_workflow.PrepareDocsToSend(ids));
        EXPECT_EQ(m_manager.GetLastError(),
                  c.refusal + u"\rОбработка остановлена на документе № 1. Не подписаны "
                              "документы: № 1, № 2."_s);
        for (const int docId : ids) {
            EXPECT_EQ(StatusOf(docId), TDocStatus::dsEdit);
            EXPECT_EQ(ChangeLog(docId), QStringList());
        }
        EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
    }
    m_crypto->CancelInitialize = false;
    GrantAll();
    const TDocIdList ready = {AddOrder(TDocStatus::dsEdit), AddOrder(TDocStatus::dsCheck)};
    m_messages->QueueAnswer(IDYES);
    EXPECT_TRUE(m_workflow.PrepareDocsToSend(ready)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(StatusOf(ready[0]), TDocStatus::dsSend);
    EXPECT_EQ(StatusOf(ready[1]), TDocStatus::dsSend);
}

// An order another clerk moved on while this clerk's list or open editor still showed it where
// the action starts: "Подписать" and "Закончить обработку" say what became of it, as "Подписать
// все готовые" does, instead of "Операция неприменима" alone or nothing at all.
TEST_P(WorkflowSigning, ActionsOnAnOrderMovedOnMeanwhileSayWhatBecameOfIt)
{
    GrantAll();
    using TRun = bool (TDocWorkflow::*)(const TDocIdList &);
    struct Case
    {
        const char *name;
        TRun run;
        QString meanwhile; // what the other clerk's action left in the row
        QString said;
    };
    const QString notApplicable = u"Операция неприменима: "_s;
    const Case cases[] = {
        {"signed, then Подписать", &TDocWorkflow::SignDocs, u"doc_status = 'SEND'"_s,
         notApplicable + u"поручение теперь в состоянии «К отправке»"_s},
        {"signed, then Закончить обработку", &TDocWorkflow::PrepareDocsToSend,
         u"doc_status = 'SEND'"_s, notApplicable + u"поручение теперь в состоянии «К отправке»"_s},
        {"taken back, then Подписать", &TDocWorkflow::SignDocs, u"doc_status = 'EDIT'"_s,
         notApplicable + u"поручение теперь в состоянии «Ввод»"_s},
        {"archived, then Закончить обработку", &TDocWorkflow::PrepareDocsToSend,
         u"keep_status = 'ARCHIVE'"_s, notApplicable + u"поручение перенесено в архив"_s},
        {"deleted, then Подписать", &TDocWorkflow::SignDocs, u"keep_status = 'DEL'"_s,
         notApplicable + u"поручение перенесено в удаленные"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(TDocStatus::dsSign);
        Exec(u"update documents set "_s + c.meanwhile + u" where doc_id = :d"_s, {{u"d"_s, docId}});
        EXPECT_FALSE((m_workflow.*c.run)({docId}));
        EXPECT_EQ(m_manager.GetLastError(), c.said);
        EXPECT_EQ(ChangeLog(docId), QStringList()) << "nothing was moved";
    }
    EXPECT_EQ(m_crypto->Signed.load(), 0);
}

// "Подписать все готовые" tries every order whatever became of the one before and ends naming
// each it left unsigned under its refusal, orders refused alike on one line: a refusal followed
// by a success is said, not lost under the success. All signed, nothing is said.
TEST_P(WorkflowSigning, SigningAllReadyOrdersNamesEveryOrderLeftUnsigned)
{
    GrantAll();
    EXPECT_TRUE(m_workflow.SignAllReadyOrders());
    EXPECT_EQ(m_messages->Shown().last(), u"Нет готовых к подписанию поручений"_s);

    const auto numbered = [this](int docId, const QString &number) {
        Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
             {{u"n"_s, number}, {u"d"_s, docId}});
        return docId;
    };
    const QString participant = u"MC0001200000"_s;
    const int paperOnly = numbered(
        AddOrder(TDocStatus::dsSign, TDocKeepStatus::dksWork, u"30"_s, participant), u"1"_s);
    const int ready = numbered(AddOrder(TDocStatus::dsSign), u"2"_s);
    const int alsoPaperOnly = numbered(
        AddOrder(TDocStatus::dsSign, TDocKeepStatus::dksWork, u"13/0"_s, participant), u"3"_s);
    const int failing = numbered(AddOrder(TDocStatus::dsSign), u"4"_s);
    AddOrder(TDocStatus::dsSign, TDocKeepStatus::dksArchive);
    int signs = 0;
    m_crypto->OnSign = [&signs] {
        if (++signs == 2)
            throw Exception(u"Сессия СКЗИ закрыта"_s);
    };
    m_messages->QueueAnswer(IDYES);
    EXPECT_FALSE(m_workflow.SignAllReadyOrders());
    EXPECT_EQ(m_messages->Shown().last(), u"Вы действительно хотите подписать 4 поручений"_s);
    EXPECT_EQ(m_manager.GetLastError(),
              u"Не подписано поручений: 3 из 4.\r№ 1, № 3: Подписать невозможно. Поручение "
              "подается только в бумажном виде\r№ 4: Ошибка формирования подписи\rСессия СКЗИ "
              "закрыта"_s);
    EXPECT_EQ(StatusOf(paperOnly), TDocStatus::dsSign);
    EXPECT_EQ(StatusOf(ready), TDocStatus::dsSend);
    EXPECT_EQ(StatusOf(alsoPaperOnly), TDocStatus::dsSign);
    EXPECT_EQ(StatusOf(failing), TDocStatus::dsSign);

    Exec(u"update documents set doc_status = 'EDIT' where doc_id in (:a, :b)"_s,
         {{u"a"_s, paperOnly}, {u"b"_s, alsoPaperOnly}});
    m_messages->QueueAnswer(IDYES);
    EXPECT_TRUE(m_workflow.SignAllReadyOrders());
    EXPECT_EQ(m_manager.GetLastError(), QString());
    EXPECT_EQ(StatusOf(failing), TDocStatus::dsSend);
}

// "Подписать все готовые" reads the ready orders before its question; an order another clerk
// took back, signed, archived or deleted meanwhile is named with what became of it, not only
// with "Операция неприменима".
TEST_P(WorkflowSigning, SigningAllReadyOrdersSaysWhatBecameOfAnOrderThatLeftItsState)
{
    GrantAll();
    TDocIdList ids;
    for (const QString &number : {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}) {
        ids << AddOrder(TDocStatus::dsSign);
        Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
             {{u"n"_s, number}, {u"d"_s, ids.last()}});
    }
    bool once = false;
    m_crypto->OnSign = [&] {
        if (std::exchange(once, true))
            return;
        Exec(u"update documents set doc_status = 'EDIT' where doc_id = :d"_s, {{u"d"_s, ids[1]}});
        Exec(u"update documents set doc_status = 'SEND' where doc_id = :d"_s, {{u"d"_s, ids[2]}});
        Exec(u"update documents set keep_status = 'DEL' where doc_id = :d"_s, {{u"d"_s, ids[3]}});
        Exec(u"update documents set keep_status = 'ARCHIVE' where doc_id = :d"_s,
             {{u"d"_s, ids[4]}});
    };
    m_messages->QueueAnswer(IDYES);
    EXPECT_FALSE(m_workflow.SignAllReadyOrders());
    EXPECT_EQ(m_manager.GetLastError(),
              u"Не подписано поручений: 4 из 5.\r"
              "№ 2: Операция неприменима: поручение теперь в состоянии «Ввод»\r"
              "№ 3: Операция неприменима: поручение теперь в состоянии «К отправке»\r"
              "№ 4: Операция неприменима: поручение перенесено в удаленные\r"
              "№ 5: Операция неприменима: поручение перенесено в архив"_s);
    EXPECT_EQ(StatusOf(ids[0]), TDocStatus::dsSend);
    EXPECT_EQ(StatusOf(ids[1]), TDocStatus::dsEdit);
}

// A batch cut by a lost connection (the server ends the session as the second order's file is
// registered) keeps nothing of that order and says the loss in its own words, naming every
// order it left unsigned, in place of a bare "Действие не выполнено."; the next run, on the
// connection opened again, signs them.
using WorkflowSigningOnServer = WorkflowSigning;

TEST_P(WorkflowSigningOnServer, ABatchCutByALostConnectionNamesTheOrdersLeftUnsigned)
{
    GrantAll();
    struct Case
    {
        const char *name;
        std::function<bool(TDocWorkflow &, const TDocIdList &)> run;
        QString left;
    };
    const Case cases[] = {
        {"the selection", [](TDocWorkflow &w, const TDocIdList &ids) { return w.SignDocs(ids); },
         u"Обработка остановлена на документе № 2. Не подписаны документы: № 2, № 3."_s},
        {"every ready order",
         [](TDocWorkflow &w, const TDocIdList &) { return w.SignAllReadyOrders(); },
         u"Не подписано поручений: 2 из 3.\r№ 2, № 3."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(u"update documents set keep_status = 'ARCHIVE'"_s);
        TDocIdList ids;
        for (const QString &number : {u"1"_s, u"2"_s, u"3"_s}) {
            ids << AddOrder(TDocStatus::dsSign);
            Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
                 {{u"n"_s, number}, {u"d"_s, ids.last()}});
        }
        int signs = 0;
        const QString connection = m_db->connectionName();
        m_crypto->OnSign = [&signs, connection] {
            if (++signs == 2) {
                ASSERT_EQ(test::CutSessionAt(connection, u"insert on doc_file"_s), QString());
            }
        };
        m_messages->QueueAnswer(IDYES);
        try {
            c.run(m_workflow, ids);
            ADD_FAILURE() << "the loss was not said";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.ConnectionLost());
            EXPECT_EQ(e.Message(), ConnectionLostText(c.left));
        }
        EXPECT_EQ(StatusOf(ids[0]), TDocStatus::dsSend);
        EXPECT_EQ(StatusOf(ids[1]), TDocStatus::dsSign);
        EXPECT_EQ(StatusOf(ids[2]), TDocStatus::dsSign);
        EXPECT_EQ(Count(u"select count(*) from doc_file where doc_id = :d"_s, {{u"d"_s, ids[1]}}),
                  0);

        m_crypto->OnSign = {};
        m_messages->QueueAnswer(IDYES);
        EXPECT_TRUE(c.run(m_workflow, ids.mid(1))) << m_manager.GetLastError().toStdString();
        EXPECT_EQ(StatusOf(ids[1]), TDocStatus::dsSend);
        EXPECT_EQ(StatusOf(ids[2]), TDocStatus::dsSend);
        EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
    }
}

// A batch whose first order's COMMIT the server holds past the bound: whether that order was
// signed is not known yet, and the words say so naming it, the later ones left unsigned. Once the
// server has stored it, the next run says so and signs nothing, naming the orders it left; the
// run after that signs the rest, the first order signed once.
TEST_P(WorkflowSigningOnServer, ABatchWhoseCommitTheServerHoldsSaysWhatTheServerSaysOfItsOrder)
{
    GrantAll();
    const test::TWaitBound bound(std::chrono::seconds(1));
    const QString notKnownYet = ConnectionLostText(
        u"Сохранены ли изменения, станет известно, когда сервер ответит: программа скажет об "
        "этом при следующем сохранении."_s,
        u"Сервер базы данных не ответил за 1 с, соединение с ним прервано."_s);
    const QString stored = u"Изменения, сохранение которых прервала потеря соединения с сервером "
                           "базы данных, сохранены. Это действие не выполнено: повторите его, если "
                           "оно еще нужно."_s;
    struct Case
    {
        const char *name;
        std::function<bool(TDocWorkflow &, const TDocIdList &)> run;
        QString held;
        QString told;
    };
    const Case cases[] = {
        {"the selection", [](TDocWorkflow &w, const TDocIdList &ids) { return w.SignDocs(ids); },
         u"Обработка остановлена на документе № 1.\r"_s + notKnownYet +
             u"\rНе подписаны документы: № 2, № 3."_s,
         stored + u"\rОбработка остановлена на документе № 2. Не подписаны документы: № 2, № 3."_s},
        {"every ready order",
         [](TDocWorkflow &w, const TDocIdList &) { return w.SignAllReadyOrders(); },
         u"Обработка остановлена на документе № 1.\r"_s + notKnownYet +
             u"\rНе подписано поручений: 2 из 3.\r№ 2, № 3."_s,
         stored + u"\rНе подписано поручений: 2 из 2.\r№ 2, № 3."_s},
    };
    const auto said = [this](const Case &c, const TDocIdList &ids) {
        m_messages->QueueAnswer(IDYES);
        try {
            return c.run(m_workflow, ids) ? u"<signed>"_s : m_manager.GetLastError();
        } catch (const EDatabaseError &e) {
            return e.ConnectionLost() ? e.Message() : u"<not the lost words> "_s + e.Message();
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(u"update documents set keep_status = 'ARCHIVE'"_s);
        TDocIdList ids;
        for (const QString &number : {u"1"_s, u"2"_s, u"3"_s}) {
            ids << AddOrder(TDocStatus::dsSign);
            Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
                 {{u"n"_s, number}, {u"d"_s, ids.last()}});
        }
        {
            test::THeldCommit held(m_db->connectionName(), u"doc_file"_s);
            ASSERT_EQ(held.Error(), QString());
            EXPECT_EQ(said(c, ids), c.held);
            while (DU()->Db().AwaitsServer())
                QThread::msleep(20);
            ASSERT_EQ(held.Release(), QString());
        }
        EXPECT_EQ(said(c, ids.mid(1)), c.told);
        EXPECT_EQ(StatusOf(ids[0]), TDocStatus::dsSend);
        EXPECT_EQ(StatusOf(ids[1]), TDocStatus::dsSign);
        EXPECT_EQ(said(c, ids.mid(1)), u"<signed>"_s);
        EXPECT_EQ(StatusOf(ids[2]), TDocStatus::dsSend);
        EXPECT_EQ(Count(u"select count(*) from doc_file where doc_id = :d"_s, {{u"d"_s, ids[0]}}),
                  1);
    }
}

// One order is named too when the loss cuts its signing, where a bare "Действие не выполнено."
// left the clerk to find it: the moves before the signing stay, the signing is not stored.
TEST_P(WorkflowSigningOnServer, OneOrderCutByALostConnectionIsNamed)
{
    GrantAll();
    const int docId = AddOrder(TDocStatus::dsEdit);
    Exec(u"update documents set doc_num = '7' where doc_id = :d"_s, {{u"d"_s, docId}});
    const QString connection = m_db->connectionName();
    m_crypto->OnSign = [connection] {
        ASSERT_EQ(test::CutSessionAt(connection, u"insert on doc_file"_s), QString());
    };
    try {
        m_workflow.PrepareDocsToSend({docId});
        ADD_FAILURE() << "the loss was not said";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(), ConnectionLostText(u"Документ № 7 не подписан."_s));
    }
    EXPECT_EQ(StatusOf(docId), TDocStatus::dsSign);
    EXPECT_EQ(Count(u"select count(*) from doc_file where doc_id = :d"_s, {{u"d"_s, docId}}), 0);
}

TEST_P(WorkflowSigning, OrderTextToSignIsSavedWhereTheUserChose)
{
    const int docId = AddOrder(TDocStatus::dsSign);
    const QString folder = m_dir.filePath(u"chosen"_s);
    QDir().mkpath(folder);
    SettingsStore()->SetStr(u"LASTDIR"_s, folder);
    QString offered;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        offered = dialog->selectedFiles().value(0);
        dialog->selectFile(folder + u"/sign"_s);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog makes its override protected
    });
    m_workflow.DownloadOrderSign(docId);

    EXPECT_EQ(QFileInfo(offered).fileName(), u"OrderSign.txt"_s);
    EXPECT_EQ(m_dir.readFile(u"chosen/sign.txt"_s), "text of " + QByteArray::number(docId));
    EXPECT_EQ(QDir(SettingsStore()->GetStr(u"LASTDIR"_s)), QDir(folder));
    EXPECT_EQ(m_messages->Shown().last(),
              u"Строка для подписи поручения сохранена в файле «"_s + folder + u"/sign.txt»"_s);
}

// The transport of a test; the sending part records what it is handed.
class TWorkflowFakeSender final : public IOrderSender
{
public:
    QString TransportName() const override { return u"TEST"_s; }
};

TEST_P(WorkflowSigning, UnconfirmedPackagesAreSentAgainOnceEach)
{
    GrantAll();
    // Two orders waiting for confirmation travelled in one package.
    const QString package = m_dir.writeFile(u"in/PKG.zip"_s, "package");
    const QString xml = m_dir.writeFile(u"in/ORD.xml"_s, "<order/>");
    const qint64 packageId = AddToFiles(package, u"ZIP"_s, false, false);
    for (TDocStatus status : {TDocStatus::dsWConf, TDocStatus::dsWebDeliveredQVT}) {
        const int docId = AddOrder(status);
        const qint64 xmlId = AddToFiles(xml, u"XML"_s, false, false);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
             "values (:d, :f, 'ORDER_XML')"_s,
             {{u"d"_s, docId}, {u"f"_s, xmlId}});
        Exec(u"insert into file_file (file1_id, file2_id, file_file_rel_type) "
             "values (:p, :f, 'PED')"_s,
             {{u"p"_s, packageId}, {u"f"_s, xmlId}});
    }

    SettingsStore()->SetBool(u"IS_ARCHIVE"_s, true);
    EXPECT_FALSE(m_workflow.RepeatSending());
    EXPECT_TRUE(m_messages->Shown().last().startsWith(
        u"Отправка документов из архивной базы данных невозможна."_s));
    SettingsStore()->SetBool(u"IS_ARCHIVE"_s, false);

    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"FTP"_s);
    EXPECT_FALSE(m_workflow.RepeatSending());
    EXPECT_TRUE(m_manager.GetLastError().contains(u"«FTP»"_s));
    EXPECT_EQ(TempEntries(), QStringList());

    TWorkflowFakeSender sender;
    QStringList sent;
    QByteArray sentBody;
    m_sending->Sender = &sender;
    m_sending->OnSend = [&](IOrderSender &to, const QStringList &files) {
        EXPECT_EQ(&to, &sender);
        sent = files;
        QFile body(files.value(0));
        if (body.open(QIODevice::ReadOnly))
            sentBody = body.readAll();
    };
    m_messages->QueueAnswer(IDYES);
    EXPECT_TRUE(m_workflow.RepeatSending());
    EXPECT_EQ(m_messages->Shown().last(),
              u"Может быть повторно отправлено 1 пакетов(а). Отправить ?"_s);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().endsWith(u"/PKG.zip"_s));
    EXPECT_EQ(sentBody, "package");
    EXPECT_EQ(TempEntries(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, WorkflowSigning,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
// Only a server connection can be lost.
INSTANTIATE_TEST_SUITE_P(Db, WorkflowSigningOnServer,
                         ::testing::Values(test::TestDbKind::PostgreSQL), test::TestDbKindName);

} // namespace tarn
