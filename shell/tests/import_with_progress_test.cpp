// The user's "Загрузить" of several document files: the documents are imported on a worker
// behind the progress window while the GUI thread's loop turns; "Отмена" stops between
// documents, a failed file is reported and takes nothing of the others with it.

#include <shell/import_with_progress.h>

#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/progress_turns.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <xml/document_loader.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A loader standing in for the templates' one: it writes a document numbered by the file's
// text on the calling thread's connection; a file whose text begins with "bad" is refused after
// its row was written, so only the import's transaction keeps the row out.
class ImportWithProgress : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        m_previousLoader = SetDocumentLoader([this](const QString &fileName, bool checkDuplicates) {
            EXPECT_TRUE(checkDuplicates);
            return load(fileName);
        });
    }
    void TearDown() override
    {
        SetWorkCancelPointHook(nullptr);
        SetDocumentLoader(std::move(m_previousLoader));
        OnBothDatabasesWithDataModule::TearDown();
    }

    int load(const QString &fileName)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++m_loadsOnGuiThread;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(u"Файл не открыт"_s);
        const QString number = QString::fromUtf8(file.readAll()).trimmed();
        const int docId =
            GetSQLValueFmt(u"insert into documents (doc_type, doc_num, doc_status, keep_status) "
                           "values ('ORDER', :n, 'EDIT', 'WORK') returning doc_id"_s,
                           {{u"n"_s, number}})
                .toInt();
        if (number.startsWith(u"bad"_s))
            throw Exception(u"Некорректный xml-документ. (%1)"_s.arg(number));
        ++m_loaded;
        if (m_onLoaded)
            m_onLoaded();
        return docId;
    }

    // The files, each holding its name as its text (the document's number).
    QStringList files(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names) {
            QFile file(QDir(m_dir.path()).filePath(name + u".xml"_s));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
            paths << file.fileName();
        }
        return paths;
    }

    QStringList numbers() const
    {
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.exec(u"select doc_num from documents order by doc_id"_s));
        QStringList result;
        while (query.next())
            result << query.value(0).toString();
        return result;
    }

    QTemporaryDir m_dir;
    ScopedScriptedMessages m_messages;
    TDocumentLoader m_previousLoader;
    std::atomic<int> m_loaded = 0;
    std::atomic<int> m_loadsOnGuiThread = 0;
    std::function<void()> m_onLoaded;
};

// Four files; the GUI thread's loop turns while the first is loaded, and "Отмена" clicked after
// it leaves that one document and none of the other three.
TEST_P(ImportWithProgress, RunsOffTheGuiThreadAndStopsBetweenDocuments)
{
    TGuiTicks gui;
    std::atomic<bool> turned = false;
    m_onLoaded = [&] {
        if (m_loaded == 1)
            turned = gui.WaitForTurns(3);
    };
    std::atomic<bool> cancelled = false;
    SetWorkCancelPointHook([&] {
        if (m_loaded == 1 && !cancelled.exchange(true))
            ClickCancelFromTheWorker();
    });

    const QList<int> made = ImportDocumentFiles(files({u"N-1"_s, u"N-2"_s, u"N-3"_s, u"N-4"_s}));

    EXPECT_TRUE(turned.load()) << "the GUI thread's loop stood still during the import";
    EXPECT_EQ(m_loadsOnGuiThread.load(), 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(numbers(), QStringList{u"N-1"_s});
    EXPECT_EQ(made.size(), 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// A failed file is reported by name with the question to go on; its partial rows are taken back
// and the documents before it stay. Yes goes on with the rest, No ends the import; the last
// file's failure is thrown.
TEST_P(ImportWithProgress, AFailedFileIsReportedAndLosesNoOtherDocument)
{
    struct Case
    {
        const char *name;
        QStringList files;
        QList<int> answers;
        QStringList documents;
        int questions;
        bool thrown;
    };
    const Case cases[] = {
        {"go on after the failure", {u"A-1"_s, u"bad-2"_s, u"A-3"_s}, {IDYES},
         {u"A-1"_s, u"A-3"_s}, 1, false},
        {"stop after the failure", {u"B-1"_s, u"bad-2"_s, u"B-3"_s}, {IDNO}, {u"B-1"_s}, 1,
         false},
        {"two failures, going on", {u"bad-1"_s, u"C-2"_s, u"bad-3"_s, u"C-4"_s},
         {IDYES, IDYES}, {u"C-2"_s, u"C-4"_s}, 2, false},
        {"the last file fails", {u"D-1"_s, u"D-2"_s, u"bad-3"_s}, {}, {u"D-1"_s, u"D-2"_s}, 0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from documents"_s);
        const qsizetype shownBefore = m_messages->Shown().size();
        for (int answer : c.answers)
            m_messages->QueueAnswer(answer);
        const QStringList paths = files(c.files);
        bool thrown = false;
        try {
            ImportDocumentFiles(paths);
        } catch (const EInfoException &error) {
            thrown = true;
            EXPECT_EQ(error.Message(), u"Не удалось загрузить документ [%1] \rНекорректный "
                                       "xml-документ. (%2)"_s.arg(paths.last(), c.files.last()));
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(numbers(), c.documents);
        const QStringList shown = m_messages->Shown().mid(shownBefore);
        ASSERT_EQ(shown.size(), c.questions) << shown.join(u'\n').toStdString();
        for (const QString &question : shown) {
            EXPECT_TRUE(question.startsWith(u"Не удалось загрузить документ ["_s))
                << question.toStdString();
            EXPECT_TRUE(question.endsWith(u"\rПродолжить загрузку остальных документов?"_s))
                << question.toStdString();
        }
        // Each question names its failed file, in the order of the files.
        QStringList failed;
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            if (c.files.at(i).startsWith(u"bad"_s))
                failed << paths.at(i);
        }
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown.at(i).contains(u"["_s + failed.at(i) + u"]"_s))
                << shown.at(i).toStdString();
        EXPECT_EQ(m_loadsOnGuiThread.load(), 0);
        EXPECT_EQ(ProgressWindow(), nullptr);
    }
}

// A file of another kind fails like a damaged one, named in the question; the others load.
TEST_P(ImportWithProgress, AFileOfAnotherKindIsReportedNotSkipped)
{
    QStringList paths = files({u"E-1"_s, u"E-3"_s});
    QFile other(QDir(m_dir.path()).filePath(u"notes.txt"_s));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("E-2");
    other.close();
    paths.insert(1, other.fileName());
    m_messages->QueueAnswer(IDYES);
    ImportDocumentFiles(paths);
    EXPECT_EQ(numbers(), (QStringList{u"E-1"_s, u"E-3"_s}));
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_EQ(m_messages->Shown().constFirst(),
              u"Не удалось загрузить документ [%1] \rФайлы такого типа не загружаются: выберите "
              "документы XML или DBF либо пакеты ZIP или CRY.\rПродолжить загрузку остальных "
              "документов?"_s.arg(other.fileName()));
}

// Orders in a DBF file of a registered layout, written by python's dbf module: one row per
// order, keyed by SEC_ID.
static QString writeOrderDbf(const QString &path, const QStringList &numbers)
{
    QStringList rows;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        rows << u"('01', '%1', datetime.date(2024, 3, 1), %2, 'A', 1)"_s.arg(numbers.at(i)).arg(i);
    const QString script =
        u"import sys, datetime, dbf\n"
        "t = dbf.Table(sys.argv[1], 'ORDER_T_ID C(8); CONTR_D_ID C(25); CREATEDATE D; "
        "SEC_ID N(10,0); SECURITY_C C(12); SECURITY_Q N(19,2)', codepage='cp1251', "
        "dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\n"
        "for row in [%1]:\n"
        "    t.append(row)\n"
        "t.close()\n"_s.arg(rows.join(u", "_s));
    RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
    return path;
}

// "Загрузить" and the automation's import take a ".dbf" file through the order loader: every
// order of the file with its summary columns, on the worker for the user's import.
TEST_P(ImportWithProgress, DbfFilesGoThroughTheOrderLoader)
{
    SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    const auto sqliteAgain = qScopeGuard([] { SetCurrentDBKind(TDBKind::SQLite); });
    const QString layout = writeOrderDbf(m_dir.filePath(u"layout.dbf"_s), {});
    QFile image(layout);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    QSqlQuery insert(m_db->db());
    ASSERT_TRUE(insert.prepare(u"insert into dbf_templates (template_id, dbf_template) "
                               "values (1, :image)"_s));
    insert.bindValue(u":image"_s, image.readAll());
    ASSERT_TRUE(insert.exec());
    exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, template_id, "
         "body_table) values (9101, '01', 'Y', 1, 'order01')"_s);

    const QList<int> made =
        ImportDocumentFiles({writeOrderDbf(m_dir.filePath(u"orders.DBF"_s), {u"D-1"_s, u"D-2"_s})});
    EXPECT_EQ(made.size(), 2);
    EXPECT_EQ(numbers(), (QStringList{u"D-1"_s, u"D-2"_s}));
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();

    const int docId = ImportDocumentFile(writeOrderDbf(m_dir.filePath(u"one.dbf"_s), {u"D-3"_s}),
                                         false);
    EXPECT_EQ(value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"D-3"_s));
    EXPECT_EQ(value(u"select count(*) from order_sec"_s).toInt(), 3);
    EXPECT_EQ(m_loaded.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, ImportWithProgress,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
