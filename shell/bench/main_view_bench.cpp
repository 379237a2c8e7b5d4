// Opening a large category: the document list window, from the selection of the seeded
// "orders in work" category to its grid painting the first rows, against a bare QSqlQuery
// running the same assembled statement and reading every column of every row. The file
// database holds 100,000 orders in work with their orders rows. Prints both figures; fails
// when the window takes more than twice as long.

#include <shell/doc_list/doc_list_statement.h>
#include <shell/doc_list/filter/filter_frame_cache.h>
#include <shell/doc_list/main_view.h>

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDocuments = 100000;
constexpr int kOrdersInWork = 1; // the seeded category
constexpr int kDeleted = 10;     // the seeded category the window leaves between runs

void fillDocuments(QSqlDatabase db)
{
    QSqlQuery query(db);
    // The four ids are the ones the orders below refer to through id % 4 + 1, so each order has
    // its descriptor.
    query.exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
               "(1, '10', 'Y'), (2, '11', 'Y'), (3, '16', 'Y'), (4, '35/1', 'Y')"_s);
    static const char16_t *const statuses[] = {u"EDIT", u"CHECK", u"SIGN", u"SEND",
                                               u"DELIVER", u"ACCEPT", u"EXECUTE"};
    // One transaction holds all 200,000 inserts of the loop; without it SQLite would commit every
    // row separately, which is far slower.
    db.transaction();
    QSqlQuery document(db);
    // Prepared once and run again for each row. The values are bound by position, so the
    // addBindValue calls must keep the order of this column list.
    document.prepare(u"insert into documents (doc_id, doc_date, doc_type, doc_status, "
                     "keep_status, doc_num, doc_read) values (?, ?, 'ORDER', ?, 'WORK', ?, ?)"_s);
    QSqlQuery order(db);
    order.prepare(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate, "
                  "depo_acc_code, section_code, depz_with, contragent, sec_code_count, "
                  "secur_name, base, detalisation) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    const QDateTime start(QDate(2023, 1, 1), QTime(9, 0));
    for (int id = 1; id <= kDocuments; ++id) {
        // Documents lie 97 seconds apart, which spreads the last one about 112 days past the
        // start. The text form sorts in the same order as the time.
        const QString date = start.addSecs(id * 97).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        const QString number = u"%1/%2"_s.arg(id).arg(id % 365);
        document.addBindValue(id);
        document.addBindValue(date);
        document.addBindValue(QString::fromUtf16(statuses[id % 7]));
        document.addBindValue(number);
        document.addBindValue(id % 3 == 0 ? u"N"_s : u"Y"_s);
        document.exec();
        order.addBindValue(id);
        order.addBindValue(id % 4 + 1);
        order.addBindValue(number);
        order.addBindValue(date);
        // Padded with zeros to nine digits: id 1 gives 1001 and so MS000001001. The numbers repeat
        // after 9,000 documents.
        order.addBindValue(u"MS%1"_s.arg(id % 9000 + 1000, 9, 10, QChar(u'0')));
        order.addBindValue(u"%1"_s.arg(id % 50, 17, 10, QChar(u'0')));
        order.addBindValue(id % 2 == 0 ? u"Списание"_s : u"Зачисление"_s);
        order.addBindValue(u"Контрагент номер %1"_s.arg(id % 700));
        order.addBindValue(u"RU000A0JX0J%1, %2 шт."_s.arg(id % 10).arg(id * 3));
        order.addBindValue(u"Облигации федерального займа, выпуск %1"_s.arg(id % 40));
        order.addBindValue(u"Договор купли-продажи № %1 от 01.02.2023"_s.arg(id % 800));
        order.addBindValue(u"Детализация операции %1"_s.arg(id));
        order.exec();
    }
    db.commit();
}

// The program folder, the database with the data module on it, and the window: made once.
struct TBenchState
{
    tarn::test::TempProgramDir home;
    tarn::test::TempSqliteDatabase database;
    std::unique_ptr<tarn::TfrmMainView> view;

    TBenchState()
    {
        fillDocuments(database.db());
        tarn::InitThreadDU(database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
        tarn::CreateSettingsStore();
        tarn::SettingsStore()->SetInt(u"UserID"_s, 1);
        // Set before the window is built, and naming the deleted category, so that the large
        // category is not the one selected before the first measured run.
        tarn::SettingsStore()->SetStr(u"SelectedNode"_s, QString::number(kDeleted));
        view = std::make_unique<tarn::TfrmMainView>(nullptr);
        view->resize(1200, 700);
        view->show();
        // The window must be visible before anything is measured: a repaint of a hidden widget
        // draws nothing.
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("the window was not exposed");
    }
    ~TBenchState()
    {
        // The window goes first, while the data module and the settings it was built on still
        // exist. The database and the program folder are members, so they outlast this whole body.
        view.reset();
        tarn::FreeFilterFrames(); // widgets: before the application goes
        tarn::FreeSettingsStore();
        tarn::FreeThreadDU();
    }

    // A root category by its seeded caption.
    QTreeWidgetItem *root(const QString &caption) const
    {
        auto *tree = view->findChild<QTreeWidget *>(u"tvDocTypes"_s);
        // Without Qt::MatchRecursive only top-level items are searched. A missing caption ends the
        // program, so callers never get a null item.
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly);
        if (found.isEmpty() || found.first()->parent())
            qFatal("no root category %s", qPrintable(caption));
        return found.first();
    }
};

TBenchState &benchState()
{
    // Held by pointer so that main can destroy it while the QApplication still exists; a static
    // object would be destroyed only after main had returned. The first call must come after the
    // application is made, and no call may follow the delete in main.
    static TBenchState *state = new TBenchState;
    return *state;
}

QString categorySql()
{
    // The statement is read from the seeded category rather than repeated here, so the bare query
    // follows any change to the seed.
    QSqlQuery query(benchState().database.db());
    query.exec(u"select sql_str from doc_categories where doc_category_id = %1"_s.arg(
        kOrdersInWork));
    query.next();
    return tarn::AssembleDocListSQL(query.value(0).toString(), QString(),
                                    QString::fromUtf16(tarn::kDocListDefaultOrder));
}

void BareQuery(benchmark::State &state)
{
    const QSqlDatabase db = benchState().database.db();
    // Assembled outside the loop, so that only running the statement and reading its rows is
    // timed.
    const QString sql = categorySql();
    for (auto _ : state) {
        QSqlQuery query(db);
        // Lets the driver drop rows already read instead of keeping them for moving back.
        query.setForwardOnly(true);
        if (!query.exec(sql))
            qFatal("the statement failed");
        const int columns = query.record().count();
        qint64 rows = 0;
        while (query.next()) {
            // DoNotOptimize keeps the compiler from discarding values nobody uses, so every column
            // is really fetched.
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(query.value(i));
            ++rows;
        }
        if (rows != kDocuments)
            qFatal("%lld rows", rows);
    }
}

void OpenCategory(benchmark::State &state)
{
    TBenchState &bench = benchState();
    auto *tree = bench.view->findChild<QTreeWidget *>(u"tvDocTypes"_s);
    auto *grid = bench.view->findChild<tarn::TFiltereddxDBGrid *>(u"grdOrders"_s);
    QTreeWidgetItem *ordersInWork = bench.root(u"Поручения"_s);
    QTreeWidgetItem *deleted = bench.root(u"Удаленные"_s);
    for (auto _ : state) {
        state.PauseTiming();
        // Selecting the item that is already current signals no change, so each run first moves
        // away to the other category. The timer is paused because leaving is not part of the
        // opening.
        tree->setCurrentItem(deleted);
        state.ResumeTiming();
        tree->setCurrentItem(ordersInWork);
        // repaint() draws before it returns, whereas update() would only queue the painting for
        // the event loop, which this loop never enters, and the first rows would go unmeasured.
        grid->viewport()->repaint();
        // The full count is demanded, not just the painted rows, so the window is compared with
        // the bare query over the same number of records.
        if (bench.view->Orders().RecordCount() != kDocuments)
            qFatal("%d rows listed", bench.view->Orders().RecordCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which picks its platform plugin then; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fills the database and opens the window now, so that this setup does not fall into the first
    // benchmark's time.
    benchState();
    tarn::bench::RegisterFastestOf("BareQuery", BareQuery, 3, 0, 1);
    tarn::bench::RegisterFastestOf("OpenCategory", OpenCategory, 3, 0, 1);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareQuery", "OpenCategory", "bare QSqlQuery over the category's statement",
         "document list window opening the category", 2.0});
    // Done by hand before app leaves scope, since the window and the filter frames are widgets and
    // must not outlive the application.
    delete &benchState();
    return code;
}
