#include <ui/grid/grid_excel_export.h>

#include <foundation/data/sql_dataset.h>
#include <foundation/settings/last_user_folder.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Prints every cell of the sheet as type:python type:value, one line per row, "|" between.
const QString kReadBack = uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print("|".join("%s:%s:%s" % (c.data_type, type(c.value).__name__, c.value) for c in row))
)"_s;

// A document list's grid over a small SQLite table: Cyrillic texts, whole and exact numbers,
// dates, nulls.
class DocListExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSqlQuery query(m_db.db());
        ASSERT_TRUE(query.exec(u"create table docs (id integer primary key, doc_num varchar(25), "
                               "qty integer, amount numeric(18,2), doc_date date)"_s));
        ASSERT_TRUE(query.exec(u"insert into docs (doc_num, qty, amount, doc_date) values "
                               "('Поручение №1', 7, '1500.25', '2024-03-01 00:00:00'), "
                               "('отчёт', null, '-0.5', null)"_s));
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select doc_num, qty, amount, doc_date from docs order by id"_s);
        m_set.Open();
        m_set.FieldByName(u"doc_num"_s).DisplayLabel = u"Номер"_s;
        m_set.FieldByName(u"doc_date"_s).DisplayLabel = u"Дата"_s;
        m_grid.SetDataSet(&m_set);
    }

    QString readBack(const QString &file) const
    {
        return QString::fromUtf8(test::RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, kReadBack, file}));
    }

    const test::TempSqliteDatabase m_db;
    const QTemporaryDir m_dir;
    TSqlDataSet m_set;
    TFiltereddxDBGrid m_grid;
};

// The title is one text in A1, whole at any length, even when it looks like a formula; the
// grid's captions and rows follow from row 2 with their types. An empty title still takes the
// first row. An existing file is replaced.
TEST_F(DocListExport, TitleInA1AboveTheCaptionsAndTypedRows)
{
    const QString longTitle = u"=Поручения и Отчеты / Список 1 "_s.repeated(10).left(300);
    ASSERT_EQ(longTitle.size(), 300);
    const QString rows =
        u"s:str:Номер|s:str:qty|s:str:amount|s:str:Дата\n"
        "s:str:Поручение №1|n:int:7|n:float:1500.25|d:datetime:2024-03-01 00:00:00\n"
        "s:str:отчёт|n:NoneType:None|n:float:-0.5|n:NoneType:None\n"_s;
    struct Case
    {
        const char *name;
        QString title;
        QString firstRow;
    };
    const Case cases[] = {
        {"300 characters", longTitle,
         u"s:str:"_s + longTitle + u"|n:NoneType:None|n:NoneType:None|n:NoneType:None\n"_s},
        {"empty", QString(),
         u"n:NoneType:None|n:NoneType:None|n:NoneType:None|n:NoneType:None\n"_s},
    };
    const QString file = m_dir.filePath(u"Список документов.xlsx"_s);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a spreadsheet");
    old.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportGridToExcel(m_grid, file, c.title);
        EXPECT_EQ(readBack(file), c.firstRow + rows);
    }
}

TEST_F(DocListExport, UnwritableFileIsAnErrorNamingIt)
{
    const QString file = m_dir.filePath(u"нет такой папки/Список.xlsx"_s);
    try {
        ExportGridToExcel(m_grid, file, u"Список"_s);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
    }
}

// The save dialog opens in the user's own folder, not where the program was started, with the
// list's name proposed; it offers spreadsheet files as .xlsx and gives a name typed without an
// extension that extension; cancelled, it gives nothing.
TEST(DocListExportDialog, OpensInTheUsersFolderWithTheListsNameAndAddsTheExtension)
{
    const QTemporaryDir dir;
    const test::TShotFolder shots;
    QStringList filters;
    QString startFolder;
    QString proposed;
    test::WhenModalShown([&](QDialog *shown) {
        auto *dialog = qobject_cast<QFileDialog *>(shown);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        startFolder = dialog->directory().absolutePath();
        proposed = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*shown, u"export_dialog"_s)));
        dialog->setDirectory(dir.path());
        dialog->selectFile(u"Список"_s);
        shown->accept();
    });
    EXPECT_EQ(AskExcelFileName(nullptr, u"Поручения - Архив"_s),
              QDir(dir.path()).filePath(u"Список.xlsx"_s));
    EXPECT_EQ(filters, QStringList({u"Файлы Excel(*.xlsx)"_s, u"Все файлы (*.*)"_s}));
    EXPECT_EQ(QDir(startFolder), QDir(LastUserFolder()));
    EXPECT_NE(QDir(startFolder), QDir::current());
    EXPECT_EQ(proposed, u"Поручения - Архив.xlsx"_s);

    test::WhenModalShown([](QDialog *shown) { shown->reject(); });
    EXPECT_EQ(AskExcelFileName(nullptr, QString()), std::nullopt);
}

} // namespace
} // namespace tarn
