// The pages every order can show: its history, its reports and its files.

#include "order_test_pages.h"

#include <orders/edit_order.h>
#include <orders/pages/file_frame.h>
#include <orders/pages/order_history_frame.h>
#include <orders/pages/report_frame.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::TTestHeadPage;

// Opens the pages either through the order editor or directly, on documents written with plain
// inserts. SetUp swaps in a document manager for the test, registers the history page and adds the
// two users whose names the history prints.
class CommonPagesTest : public test::OrderEditingTest
{
protected:
    void SetUp() override
    {
        OrderEditingTest::SetUp();
        if (!m_ready)
            return;
        // SetDocManager hands back the manager that was in place; it is kept so that TearDown can
        // return it.
        m_previousManager = SetDocManager(std::make_unique<TDocManager>());
        // The first test gives AddOrder this same name, by which the editor finds the page to
        // create.
        m_factory.RegisterView<TOrderHistroryFrame>(u"history"_s);
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) values "
             "(:u, 'ivanov', 'Иванов', 'A'), (8, 'petrov', 'Петров', 'A')"_s,
             {{u"u"_s, test::kDocTestUserId}});
    }
    void TearDown() override
    {
        // Without m_ready the manager was not replaced and m_previousManager is empty, so setting
        // it would remove the one in place.
        if (m_ready)
            SetDocManager(std::move(m_previousManager));
        OrderEditingTest::TearDown();
    }

    // Writes one event into the change log, with the time under the test's control. The key goes
    // into p5, which the history shows for a signing; an empty key is stored as null.
    void Log(int docId, const QString &event, int userId, const QString &time,
             const QString &key = {})
    {
        Exec(u"insert into s_change_log (doc_id, event_id, event_time, user_id, p5) "
             "values (:d, :e, :t, :u, :k)"_s,
             {{u"d"_s, docId},
              {u"e"_s, event},
              {u"t"_s, time},
              {u"u"_s, userId},
              {u"k"_s, key.isEmpty() ? QVariant() : QVariant(key)}});
    }
    // Finds the edit by its object name, so a renamed edit is noticed when the test runs, not when
    // it is compiled.
    static QString Text(const QWidget &page, const char16_t *edit)
    {
        return page.findChild<QLineEdit *>(QString::fromUtf16(edit))->text();
    }
    // Opens a page without the order editor around it; the document id is passed both as a
    // parameter and to Open.
    template <class TPage> std::unique_ptr<TPage> OpenPage(int docId)
    {
        auto page = std::make_unique<TPage>(&m_host);
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        page->SetOwnParams(std::move(params));
        page->Open(docId);
        return page;
    }
    // A stored compressed file whose body is the archive of the entries, kept as written.
    qint64 StoreArchive(const QList<test::TestZipEntry> &entries)
    {
        const QByteArray zip = test::WriteTestZip(m_files.filePath(u"body.zip"_s), entries);
        // The database assigns file_id, and returning hands it back in the same statement.
        return Value(u"insert into files (file_type, file_name, compressed, file_body) values "
                     "('DBF', 'ORDER.DBF', 'Y', :b) returning file_id"_s,
                     {{u"b"_s, zip}})
            .toLongLong();
    }
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // ASSERT_TRUE needs a function returning void. When it fails it leaves this helper and marks
    // the test as failed, but the caller goes on.
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QWidget m_host;
    QTemporaryDir m_files;
    std::unique_ptr<IDocManager> m_previousManager;
};

// The creation, the change and two signings are logged with fixed times, so the expected texts can
// be written out: 2024-03-01 09:15 becomes " 01.03.24 09:15", leading space included. After a save
// through the editor the last change must name the test's user instead of user 8.
TEST_P(CommonPagesTest, HistoryShowsTheNewestSigningAndTheChangeOfASaveWhenShownAgain)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s, u"history"_s});
    Log(docId, u"CREATEDOC"_s, test::kDocTestUserId, u"2024-03-01 09:15:00"_s);
    Log(docId, u"CHANGE"_s, 8, u"2024-03-02 10:00:00"_s);
    Log(docId, u"SIGN"_s, 8, u"2024-03-05 12:30:00"_s, u"KEY-1"_s);
    // Written last with an older clock: the newest signing is the highest log id.
    Log(docId, u"SIGN"_s, test::kDocTestUserId, u"2024-03-04 08:00:00"_s, u"KEY-2"_s);

    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    // The order was added with the views T_head and history, so index 1 is the history page.
    TfrmBaseOrderView &history = *editor.Views()->GetView(1);
    EXPECT_EQ(history.Caption(), u"Свойства"_s);
    EXPECT_EQ(Text(history, u"edCreated"), u" 01.03.24 09:15. Пользователь Иванов"_s);
    EXPECT_EQ(Text(history, u"edSigned"), u" 04.03.24 08:00. Пользователь Иванов. Ключ KEY-2"_s);
    EXPECT_EQ(Text(history, u"edLastChange"), u" 02.03.24 10:00. Пользователь Петров"_s);
    EXPECT_EQ(Text(history, u"edState"), u"Ввод"_s);

    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
    ASSERT_TRUE(editor.Save(true));
    editor.ShowPage(1);
    // The save logs its own CHANGE at the current time. Reading that time back avoids a comparison
    // with the clock, and the maximum is the new event because the logged one dates from 2024.
    const QDateTime saved =
        Value(u"select max(event_time) from s_change_log where doc_id = :d and event_id = "
              "'CHANGE'"_s,
              {{u"d"_s, docId}})
            .toDateTime();
    EXPECT_EQ(Text(history, u"edLastChange"),
              u" %1. Пользователь Иванов"_s.arg(saved.toString(u"dd.MM.yy hh:mm"_s)));
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(history, u"history"_s)));

    // A document never signed says so.
    const int unsigned_ = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    EXPECT_EQ(Text(*OpenPage<TOrderHistroryFrame>(unsigned_), u"edSigned"), u"<Нет данных>"_s);
}

// Covers both states of the list: greyed and disabled without reports, enabled with one row once a
// report refers to the order. The second half also measures that captions and texts fit their
// columns.
TEST_P(CommonPagesTest, AnOrderWithoutReportsShowsAGreyedList)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    const auto grid = [](const TReportFrame &page) {
        return page.findChild<TFiltereddxDBGrid *>(u"grdReportList"_s);
    };
    const std::unique_ptr<TReportFrame> empty = OpenPage<TReportFrame>(docId);
    EXPECT_EQ(empty->Caption(), u"Отчеты"_s);
    EXPECT_FALSE(grid(*empty)->isEnabled());
    EXPECT_EQ(grid(*empty)->palette().color(QPalette::Text), QColor(Qt::gray));

    const int report =
        AddDoc(TDocType::dtReport, TDocStatus::dsReceived, TDocKeepStatus::dksWork, u"R-77"_s);
    // order_doc_id links the report to the order, while doc_id is the report's own document.
    Exec(u"insert into reports (doc_id, out_form, order_doc_id) values (:r, 'F1', :d)"_s,
         {{u"r"_s, report}, {u"d"_s, docId}});
    Exec(u"update documents set doc_date = :t where doc_id = :r"_s,
         {{u"r"_s, report}, {u"t"_s, QDateTime(QDate(2026, 12, 16), QTime(10, 15, 42))}});
    // A second page is opened because the first one read its list before the report existed.
    const std::unique_ptr<TReportFrame> listed = OpenPage<TReportFrame>(docId);
    TFiltereddxDBGrid &reports = *grid(*listed);
    EXPECT_TRUE(reports.isEnabled());
    ASSERT_EQ(reports.model()->rowCount(), 1);
    EXPECT_EQ(reports.Column(0).Caption, u"Рег. номер"_s);
    EXPECT_FALSE(TReportFrame::AppliesToDocType(TDocType::dtPattern));
    // As wide as the editor shows its pages: every caption and text whole.
    listed->resize(900, 300);
    listed->show();
    // The show and resize events must be handled before the column widths mean anything.
    QCoreApplication::processEvents();
    QHeaderView *header = reports.horizontalHeader();
    for (int i = 0; i < reports.ColumnCount(); ++i) {
        // Grid columns and model columns are numbered separately, so the index is translated
        // before the header or the model is asked. Hidden sections are skipped because their size
        // is 0.
        const int logical = reports.ModelColumnOf(i);
        if (header->isSectionHidden(logical))
            continue;
        const QString text = reports.model()->index(0, logical).data().toString();
        // Strictly greater: a section exactly as wide as the text would leave no room for the
        // cell's margins.
        EXPECT_GT(header->sectionSize(logical), reports.fontMetrics().horizontalAdvance(text))
            << text.toStdString();
        EXPECT_GT(header->sectionSize(logical),
                  header->fontMetrics().horizontalAdvance(reports.Column(i).Caption))
            << reports.Column(i).Caption.toStdString();
    }
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(*listed, u"reports"_s)));
}

// Saves the stored archive through the page's button and the file dialog. The entry is called
// ORDER.DBF but the chosen name is a.dbf, so the content must arrive under the chosen name and no
// other file may appear or change.
TEST_P(CommonPagesTest, SavingACompressedFileWritesOnlyItsFirstEntryUnderTheChosenName)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    const qint64 fileId = StoreArchive({{"ORDER.DBF", "the order's table"}});
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'ORDER_DBF')"_s,
         {{u"d"_s, docId}, {u"f"_s, fileId}});
    QTemporaryDir target;
    // This file has the name of the archive's entry and lies in the target folder: unpacking the
    // entry there under its own name would overwrite it, which the comparison below would show.
    Write(target.filePath(u"ORDER.DBF"_s), "the user's own file");

    const std::unique_ptr<TFileFrame> page = OpenPage<TFileFrame>(docId);
    EXPECT_EQ(Text(*page, u"edFileName"), u"ORDER.DBF"_s);
    // The order has just the ORDER_DBF file, so the other three edits report no data and their
    // buttons stay disabled.
    for (const char16_t *edit : {u"edPacketName", u"edAnsFile", u"edAnsPacket"})
        EXPECT_EQ(Text(*page, edit), u"<нет данных>"_s);
    const auto button = [&page](const char16_t *name) {
        return page->findChild<QPushButton *>(QString::fromUtf16(name));
    };
    EXPECT_TRUE(button(u"btnSaveAsFile")->isEnabled());
    for (const char16_t *name : {u"btnSaveAsPacket", u"btnSaveAsAnsFile", u"btnSaveAsAnsPacket"})
        EXPECT_FALSE(button(name)->isEnabled());
    // As wide as the editor shows its pages.
    page->resize(900, 300);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(*page, u"files"_s)));

    QStringList filters;
    // Arranged before the click, which returns only after the modal dialog has closed. The filters
    // are copied out while the dialog still exists.
    test::WhenModalShown([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_NE(files, nullptr);
        filters = files->nameFilters();
        files->selectFile(target.filePath(u"a.dbf"_s));
        dialog->accept();
    });
    button(u"btnSaveAsFile")->click();
    // The first filter follows the extension of the stored name: ORDER.DBF gives *.dbf.
    EXPECT_EQ(filters, (QStringList{u"Файлы *.dbf (*.dbf)"_s, u"Все файлы (*.*)"_s}));
    EXPECT_EQ(Read(target.filePath(u"a.dbf"_s)), QByteArray("the order's table"));
    EXPECT_EQ(Read(target.filePath(u"ORDER.DBF"_s)), QByteArray("the user's own file"));
    // Hidden files are listed too, so a leftover temporary file would be seen. The sort is
    // case-sensitive and puts the capital O of ORDER.DBF before the small a of a.dbf.
    QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{u"ORDER.DBF"_s, u"a.dbf"_s}));
}

// The entry "../x" points out of the folder it is unpacked in. The save must throw EZipError and
// leave neither the entry nor the chosen file behind.
TEST_P(CommonPagesTest, AnArchiveEntryLeavingItsFolderIsRefusedAndNothingIsWritten)
{
    const qint64 fileId = StoreArchive({{"../x", "outside"}});
    QTemporaryDir target;
    // The test does not create this folder. Seen from inner, "../x" is the file x in target, which
    // is the first path checked below.
    const QString folder = target.filePath(u"inner"_s);
    EXPECT_THROW(SaveStoredFileAs(fileId, folder + u"/a.dbf"_s), EZipError);
    EXPECT_FALSE(QFile::exists(target.filePath(u"x"_s)));
    EXPECT_FALSE(QFile::exists(folder + u"/a.dbf"_s));
    // The list is empty for a folder that does not exist as well as for one without content, so
    // either outcome is accepted as long as no file, hidden ones included, remains.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// The pages run their statements on SQLite and on PostgreSQL, so each test is carried out on both.
INSTANTIATE_TEST_SUITE_P(BothKinds, CommonPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
