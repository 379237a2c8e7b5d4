#include <shell/automation/automation_server.h>

#include <documents/manager/doc_manager.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/session_bus.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <xml/document_loader.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The document manager of these tests: keeps what it was asked on the test's database and
// refuses moves to the deleted documents when told to.
class FakeDocManager final : public IDocManager
{
public:
    explicit FakeDocManager(QSqlDatabase db)
        : m_db(std::move(db))
    {}

    bool OpenDocument(int docId) override
    {
        opened.append(docId);
        return true;
    }
    bool DeleteDocument(int docId, bool checkPermission) override
    {
        deleteCheckedPermission = checkPermission;
        if (refuseDelete) {
            m_lastError = u"Нет права на удаление документов"_s;
            return false;
        }
        QSqlQuery query(m_db);
        query.prepare(u"update documents set keep_status = 'DEL' where doc_id = :doc_id"_s);
        query.bindValue(u":doc_id"_s, docId);
        return query.exec();
    }
    bool PrintDocument(int docId, bool preview, bool mayArchive) override
    {
        if (preview && mayArchive)
            printed.append(docId);
        return true;
    }
    QString GetLastError() const override { return m_lastError; }
    bool IsEditorOpen() const override { return false; }
    void ShowCurrentDocPreview(QWidget &) override {}

    QList<int> opened;
    QList<int> printed;
    bool refuseDelete = false;
    bool deleteCheckedPermission = false;

private:
    QSqlDatabase m_db;
    QString m_lastError;
};

// A session of its own: bus, program folder, logged-in user, a database with the fake
// manager, a loader that takes files beginning with "<doc" and refuses the rest, and the
// service registered on a connection of this test.
class AutomationService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.address().isEmpty());
        // An imported order's summary columns are written on the thread's data module.
        InitThreadDU(m_db.connectionName());
        CreateSettingsStore()->SetInt(u"UserID"_s, 1);
        auto manager = std::make_unique<FakeDocManager>(m_db.db());
        m_manager = manager.get();
        m_previousManager = SetDocManager(std::move(manager));
        m_previousLoader = SetDocumentLoader([this](const QString &fileName, bool checkDuplicates) {
            return fakeLoad(fileName, checkDuplicates);
        });
        m_connection = QDBusConnection::connectToBus(m_bus.address(), u"automation-test"_s);
        ASSERT_TRUE(m_server.Register(m_connection));
        QObject::connect(&m_server, &TAutomationServer::LastCallerLeft, &m_server,
                         [this] { ++m_lastCallerLeft; });
    }
    void TearDown() override
    {
        SetDocumentLoader(std::move(m_previousLoader));
        SetDocManager(std::move(m_previousManager));
        FreeSettingsStore();
        FreeThreadDU();
        QDBusConnection::disconnectFromBus(u"automation-test"_s);
    }

    static test::TGdbusResult call(const QString &method, const QStringList &args)
    {
        return test::GdbusCall(u"tarn.TARNTiver"_s, u"/TARNTiver"_s, u"tarn.ITARNTiver."_s + method,
                               args);
    }

    // The file as gdbus's argument: a GVariant string.
    QString fileArg(const QString &name, const QByteArray &content) const
    {
        return u"'"_s + m_home.writeFile(name, content) + u"'"_s;
    }

    QVariant keepStatus(int docId) const
    {
        return test::QueryValue(m_db.db(),
                                u"select keep_status from documents where doc_id = :id"_s,
                                {{u"id"_s, docId}});
    }
    int documentCount() const
    {
        return test::QueryValue(m_db.db(), u"select count(*) from documents"_s).toInt();
    }

    // Runs where the service loads, on the thread's own data module; before it writes, waits
    // until the GUI thread has served an event posted now, which it can only do while the load
    // runs elsewhere.
    int fakeLoad(const QString &fileName, bool checkDuplicates)
    {
        EXPECT_FALSE(checkDuplicates);
        const bool onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        m_loadsOnGuiThread += onGuiThread ? 1 : 0;
        if (!onGuiThread) {
            std::atomic<bool> turned = false;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&turned] { turned = true; }, Qt::QueuedConnection);
            QDeadlineTimer deadline(10000);
            while (!turned && !deadline.hasExpired())
                QThread::msleep(5);
            m_guiTurnedDuringLoad += turned ? 1 : 0;
        }
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly) || !file.read(4).startsWith("<doc"))
            throw Exception(u"Файл \""_s + fileName + u"\" не является документом"_s);
        return GetSQLValueFmt(u"insert into documents (doc_type, doc_status, keep_status) "
                              u"values ('ORDER', 'EDIT', 'WORK') returning doc_id"_s,
                              {})
            .toInt();
    }

    test::TempProgramDir m_home;
    test::TestSessionBus m_bus;
    test::TempSqliteDatabase m_db;
    test::ScopedScriptedMessages m_messages;
    FakeDocManager *m_manager = nullptr; // owned by the installed slot
    std::unique_ptr<IDocManager> m_previousManager;
    TDocumentLoader m_previousLoader;
    QDBusConnection m_connection{QString()};
    TAutomationServer m_server;
    int m_lastCallerLeft = 0;
    std::atomic<int> m_loadsOnGuiThread = 0;
    std::atomic<int> m_guiTurnedDuringLoad = 0;
};

TEST_F(AutomationService, ServesTheFiveMethodsToAnotherProgram)
{
    const QString document = fileArg(u"in/order.xml"_s, "<doc/>");

    const test::TGdbusResult imported = call(u"ImportDoc"_s, {document});
    ASSERT_EQ(imported.exitCode, 0) << imported.error.toStdString();
    const int docId = test::QueryValue(m_db.db(), u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(imported.output, u"(%1,)"_s.arg(docId));

    EXPECT_EQ(call(u"ShowDoc"_s, {QString::number(docId)}).output, u"()"_s);
    EXPECT_EQ(call(u"ShowOrderPrintForm"_s, {QString::number(docId)}).output, u"()"_s);
    EXPECT_EQ(m_manager->opened, QList<int>{docId});
    EXPECT_EQ(m_manager->printed, QList<int>{docId});

    // Shown once and kept among the deleted documents; or left at work.
    EXPECT_EQ(call(u"ImportAndShowDoc"_s, {document, u"true"_s}).output, u"()"_s);
    EXPECT_EQ(call(u"ImportAndShowOrderPrintForm"_s, {document, u"false"_s}).output, u"()"_s);
    EXPECT_EQ(m_manager->opened, (QList<int>{docId, docId + 1}));
    EXPECT_EQ(m_manager->printed, (QList<int>{docId, docId + 2}));
    EXPECT_EQ(keepStatus(docId + 1), u"DEL"_s);
    EXPECT_TRUE(m_manager->deleteCheckedPermission) << "the automation user needs the right too";
    EXPECT_EQ(keepStatus(docId + 2), u"WORK"_s);
    EXPECT_TRUE(m_messages->Shown().isEmpty());
    // The three files were loaded on a worker while the GUI thread kept serving its events.
    EXPECT_EQ(m_loadsOnGuiThread, 0);
    EXPECT_EQ(m_guiTurnedDuringLoad, 3);
}

// A refusal reaches the caller as an error reply carrying its text; the service goes on.
TEST_F(AutomationService, RefusalsAnswerTheCallerWithTheirText)
{
    const QString document = fileArg(u"order.xml"_s, "<doc/>");
    const QString notADocument = fileArg(u"letter.xml"_s, "Dear sirs");
    const QString refusedByLoader =
        u"Файл \""_s + m_home.filePath(u"letter.xml"_s) + u"\" не является документом"_s;
    struct Case
    {
        QString method;
        QStringList args;
        bool refuseDelete;
        QString error;
        int documentsAfter;
    };
    const Case cases[] = {
        {u"ImportDoc"_s, {notADocument}, false, refusedByLoader, 0},
        {u"ImportAndShowDoc"_s, {notADocument, u"true"_s}, false, refusedByLoader, 0},
        {u"ImportDoc"_s,
         {u"'order.xml'"_s},
         false,
         u"Укажите полный путь к файлу документа: \"order.xml\""_s,
         0},
        {u"ImportAndShowDoc"_s,
         {document, u"true"_s},
         true,
         u"Нет права на удаление документов"_s,
         1},
        {u"ImportAndShowOrderPrintForm"_s,
         {document, u"true"_s},
         true,
         u"Нет права на удаление документов"_s,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.args.join(u' ').toStdString());
        m_manager->refuseDelete = c.refuseDelete;
        const test::TGdbusResult result = call(c.method, c.args);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.error,
                  u"Error: GDBus.Error:org.freedesktop.DBus.Error.Failed: "_s + c.error);
        EXPECT_EQ(documentCount(), c.documentsAfter);
    }
    // The refused moves leave the loaded documents at work.
    EXPECT_EQ(
        test::QueryValue(m_db.db(), u"select count(*) from documents where keep_status = 'WORK'"_s),
        2);
    EXPECT_TRUE(m_messages->Shown().isEmpty());
}

// Every caller that left the bus is gone for the service: then it tells the program to end.
TEST_F(AutomationService, TellsWhenTheLastCallerHasLeft)
{
    EXPECT_EQ(call(u"ShowDoc"_s, {u"7"_s}).output, u"()"_s);
    QEventLoop loop;
    QObject::connect(&m_server, &TAutomationServer::LastCallerLeft, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (m_lastCallerLeft == 0)
        loop.exec();
    EXPECT_EQ(m_lastCallerLeft, 1);
}

} // namespace tarn
