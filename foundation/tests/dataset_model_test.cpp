/*
 * Checks a table model laid over an SQL dataset, from painting cells to posting an edited row,
 * against a real SQLite table of three rows. The fixture builds the table and opens the dataset
 * afresh for each test; the test then wraps the dataset in a model and reads it through model
 * indexes. Some tests also bind a table view to the model, so that the current row travels both
 * ways between grid and dataset. Edits are checked from two sides: through the model for what the
 * user sees, and through a separate query for what reached the table. A model tester is attached
 * right after the model is made, to catch wrong row signals while the test runs.
 */
#include <platform/core/exceptions.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/sql_dataset.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Runs QAbstractItemModelTester in warning mode and turns what it reports into a test failure,
// so a broken model fails the test instead of aborting the whole executable.
class ModelTesterScope
{
public:
    explicit ModelTesterScope(QAbstractItemModel *model)
    {
        // The list is shared by all scopes in the process, so whatever an earlier test left has to
        // go first.
        failures().clear();
        // The handler goes in before the tester is made, because the tester already checks the
        // model in its constructor and those warnings must be caught too.
        previousHandler() = qInstallMessageHandler(&ModelTesterScope::handle);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelTesterScope()
    {
        // The tester ends while its reports still reach this handler; only then is the previous
        // handler put back and the list judged.
        m_tester.reset();
        qInstallMessageHandler(previousHandler());
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a destructor.
        EXPECT_TRUE(failures().isEmpty()) << failures().join(u'\n').toStdString();
    }
    Q_DISABLE_COPY_MOVE(ModelTesterScope)

private:
    // Qt takes a plain function as message handler, which cannot carry an object, so the state
    // sits in function statics. One scope at a time may be alive: a second would share both the
    // list and the saved handler.
    static QStringList &failures()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler &previousHandler()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Messages of other categories pass on to the handler that was there before, so normal
        // logging goes on during the test.
        if (context.category && qstrcmp(context.category, "qt.modeltest") == 0)
            failures().append(text);
        else if (previousHandler())
            previousHandler()(type, context, text);
    }

    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

class DataSetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows differ on purpose: the first is full, the second is mostly null with a small
        // negative amount, the third has a zero amount, a midnight time, a null flag and a ratio
        // of 1e20.
        exec(u"create table probe (id integer primary key, name varchar(40), amount numeric(15,2), "
             "qty integer, born date, created datetime, flag boolean, ratio real)"_s);
        exec(u"insert into probe values (1, 'Иванов', 1234.5, 7, '1980-05-17', "
             "'2024-01-31 09:05:00', 1, 0.25)"_s);
        exec(u"insert into probe values (2, 'Петров', -0.01, null, null, null, 0, null)"_s);
        exec(u"insert into probe values (3, 'Сидоров', 0, 12, '2001-12-31', "
             "'2023-06-01 00:00:00', null, 1e20)"_s);
        m_set = std::make_unique<TSqlDataSet>();
        m_set->SetConnectionName(m_db.connectionName());
        // Ordering by id makes record number n hold id n, which the tests count on.
        m_set->SetSQL(u"select * from probe order by id"_s);
        m_set->Open();
    }

    void exec(const QString &sql) const
    {
        // A failed statement leaves this helper only; the caller goes on with its next line.
        QSqlQuery query(m_db.db());
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    // Asks the database itself, so an edit the dataset still holds is not seen. The column name is
    // joined into the SQL because a placeholder cannot stand for a name. A missing row gives a
    // text of its own, which tells it apart from a null in an existing row.
    QVariant stored(const QString &column, int id) const
    {
        QSqlQuery query(m_db.db());
        query.prepare(u"select "_s + column + u" from probe where id = :id"_s);
        query.bindValue(u":id"_s, id);
        if (!query.exec() || !query.next())
            return u"<no row>"_s;
        return query.value(0);
    }

    TField &field(const char *name) const { return m_set->FieldByName(QString::fromUtf8(name)); }

    // Declared before the dataset and so destroyed after it: the dataset goes while its database
    // is still there.
    test::TempSqliteDatabase m_db;
    std::unique_ptr<TSqlDataSet> m_set;
};

TEST_F(DataSetModelTest, ShowsVisibleFieldsAsTheFieldsThemselvesWouldWithoutMovingTheCursor)
{
    // Hidden before the model is made, so name becomes column 0, amount column 1 and born column
    // 3.
    field("id").Visible = false;
    field("name").DisplayLabel = u"Фамилия"_s;
    // The parts are for positive, negative and zero values: 1234.5 is shown with a no-break space
    // and a decimal comma, and 0 becomes the word.
    field("amount").DisplayFormat = u",0.00;-,0.00;ноль"_s;
    field("amount").EditFormat = u"0.00"_s;
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);

    ASSERT_EQ(model.columnCount(), m_set->FieldCount() - 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Фамилия"_s);
    EXPECT_EQ(model.Field(0), &field("name"));
    EXPECT_EQ(model.Column(&field("id")), -1);
    EXPECT_EQ(model.Column(&field("ratio")), model.columnCount() - 1);

    // What each field says on its own row, walking the cursor there.
    std::vector<std::vector<std::pair<QString, QString>>> expected(3);
    for (int row = 0; row < 3; ++row) {
        // Record numbers start at 1, model rows at 0.
        m_set->SetRecNo(row + 1);
        for (int column = 0; column < model.columnCount(); ++column)
            expected[size_t(row)].emplace_back(model.Field(column)->DisplayText(),
                                               model.Field(column)->Text());
    }
    // The model must say the same for rows the cursor is not on.
    for (const int cursor : {1, 3}) {
        // With the cursor on the first and then on the last record, each of the three rows is read
        // at least once while the cursor is elsewhere.
        m_set->SetRecNo(cursor);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                SCOPED_TRACE(testing::Message() << "cursor " << cursor << ", row " << row << ", "
                                                << model.Field(column)->FieldName().toStdString());
                const QModelIndex cell = model.index(row, column);
                EXPECT_EQ(cell.data(Qt::DisplayRole).toString(),
                          expected[size_t(row)][size_t(column)].first);
                EXPECT_EQ(cell.data(Qt::EditRole).toString(),
                          expected[size_t(row)][size_t(column)].second);
                // The raw value is looked up by field index, not by column: with id hidden, column
                // 0 is field 1.
                EXPECT_EQ(cell.data(int(TDataSetModel::Role::Value)),
                          m_set->RowValue(row, model.Field(column)->Index()));
            }
        }
        EXPECT_EQ(m_set->RecNo(), cursor) << "painting does not move the cursor";
    }
    EXPECT_EQ(model.index(0, 1).data().toString(), u"1\u00A0234,50"_s);
    EXPECT_EQ(model.index(2, 1).data().toString(), u"ноль"_s);
    EXPECT_EQ(model.index(1, 3).data().toString(), QString()) << "null shows empty";
}

TEST_F(DataSetModelTest, RunsTextHooksForOtherRowsUnnoticed)
{
    // The hook reads a second field through the dataset, so its text is right only if the whole
    // dataset answers for the painted row, not just the field it was given.
    field("name").OnGetText = [](const TField &f, bool display) -> QString {
        return (display ? u"<"_s : u"["_s) + f.AsString() +
               f.DataSet().FieldByName(u"qty"_s).AsString();
    };
    int scrolls = 0;
    m_set->AfterScroll = [&scrolls](TDataSet &) { ++scrolls; };
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);
    QSignalSpy moves(m_set.get(), &TDataSet::currentRowChanged);

    struct Case
    {
        const char *position;
        bool bof;
        bool eof;
    };
    // The two ends are where Bof and Eof are set, flags that a plain move to another row and back
    // could lose.
    for (const Case c : {Case{"first", true, false}, Case{"last", false, true}}) {
        SCOPED_TRACE(c.position);
        c.bof ? m_set->First() : m_set->Last();
        const int recNo = m_set->RecNo();
        // First and Last may move the cursor themselves; clearing here leaves only what painting
        // causes to be counted.
        moves.clear();
        scrolls = 0;
        // The id column is visible in this test, so name is column 1. The second row's qty is null
        // and adds nothing to its text.
        EXPECT_EQ(model.index(0, 1).data().toString(), u"<Иванов7"_s);
        EXPECT_EQ(model.index(1, 1).data().toString(), u"<Петров"_s);
        EXPECT_EQ(model.index(2, 1).data(Qt::EditRole).toString(), u"[Сидоров12"_s);
        EXPECT_EQ(m_set->RecNo(), recNo);
        EXPECT_EQ(m_set->Bof(), c.bof);
        EXPECT_EQ(m_set->Eof(), c.eof);
        EXPECT_EQ(moves.count(), 0);
        EXPECT_EQ(scrolls, 0);
    }
    ASSERT_TRUE(m_set->AfterScroll) << "the form's handler is put back";
}

TEST_F(DataSetModelTest, EditedCellIsPostedWhenTheGridLeavesTheRow)
{
    test::ScopedScriptedMessages messages;
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);
    QTableView view;
    view.setModel(&model);
    // The view gets its model before it is bound, since setModel also puts a new selection model
    // into the view.
    model.BindView(&view);
    view.show();
    const int name = model.Column(&field("name"));
    EXPECT_EQ(view.currentIndex().row(), 0);

    EXPECT_TRUE(model.setData(model.index(0, name), u"Иванов"_s));
    EXPECT_TRUE(model.setData(model.index(1, name), u"Петров"_s));
    EXPECT_EQ(m_set->State(), TDataSetState::Browse) << "an unchanged value starts no edit";

    // The first real change puts the dataset into Edit; the model shows the new text at once while
    // the table keeps the old one.
    ASSERT_TRUE(model.setData(model.index(0, name), u"Иванова"_s));
    EXPECT_EQ(m_set->State(), TDataSetState::Edit);
    EXPECT_EQ(model.index(0, name).data().toString(), u"Иванова"_s);
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Иванов"_s) << "not posted while on the row";

    // Moving the grid moves the dataset, and leaving the first row posts it on the way.
    view.setCurrentIndex(model.index(2, name));
    EXPECT_EQ(m_set->RecNo(), 3);
    EXPECT_EQ(m_set->State(), TDataSetState::Browse);
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Иванова"_s);

    // The decimal comma is read as the field's own notation, giving 10.5, and submit posts without
    // leaving the row.
    ASSERT_TRUE(model.setData(model.index(2, model.Column(&field("amount"))), u"10,5"_s));
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(stored(u"amount"_s, 3).toDouble(), 10.5);

    m_set->First();
    EXPECT_EQ(view.currentIndex().row(), 0) << "the grid follows the dataset";
    // The row comes from the dataset, but the column stays where the user had it.
    EXPECT_EQ(view.currentIndex().column(), name);
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST_F(DataSetModelTest, RefusedEditsWarnAndKeepTheGridOnTheRow)
{
    test::ScopedScriptedMessages messages;
    // An empty qty can now be typed but not posted, which is the refusal the second half needs.
    field("qty").Required = true;
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);
    QTableView view;
    view.setModel(&model);
    model.BindView(&view);
    const int qty = model.Column(&field("qty"));

    // Text that is no number is refused at once: setData returns false, one warning quotes the
    // text and the old 7 stays.
    EXPECT_FALSE(model.setData(model.index(0, qty), u"семь"_s));
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().at(0).contains(u"семь"_s));
    EXPECT_EQ(model.index(0, qty).data().toString(), u"7"_s);

    // The user empties the cell in its editor and goes to another row: the view hands the text
    // over and submits, then the row change tries to post.
    view.show();
    view.setCurrentIndex(model.index(0, qty));
    view.edit(model.index(0, qty));
    auto *editor = view.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QString());
    view.setCurrentIndex(model.index(1, qty));
    // The count goes from 1 to 2; a warning from both the submit and the row change would make it
    // 3.
    ASSERT_EQ(messages->Shown().size(), 2) << "one warning for one refused post";
    EXPECT_TRUE(messages->Shown().at(1).contains(u"qty"_s));
    EXPECT_EQ(view.currentIndex().row(), 0) << "the grid stays on the row that did not post";
    EXPECT_EQ(m_set->RecNo(), 1);
    EXPECT_EQ(m_set->State(), TDataSetState::Edit);
    // The refused post keeps the user's empty text in the cell, to be corrected or reverted.
    EXPECT_EQ(model.index(0, qty).data().toString(), QString());

    model.revert();
    EXPECT_EQ(m_set->State(), TDataSetState::Browse);
    EXPECT_EQ(model.index(0, qty).data().toString(), u"7"_s);
    EXPECT_EQ(stored(u"qty"_s, 1).toInt(), 7);
}

TEST_F(DataSetModelTest, FollowsRowsTheDataSetInsertsAndDeletes)
{
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);
    QTableView view;
    view.setModel(&model);
    model.BindView(&view);
    const int name = model.Column(&field("name"));
    // Reads through the model, so it shows whether the model's rows kept up with the dataset.
    const auto names = [&model, name] {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list.append(model.index(row, name).data().toString());
        return list;
    };

    m_set->SetRecNo(2);
    // The new row goes in before the current second one, so it is model row 1, and it is shown
    // before it is posted.
    m_set->Insert();
    field("name").SetValue(u"Новиков"_s);
    EXPECT_EQ(names(), (QStringList{u"Иванов"_s, u"Новиков"_s, u"Петров"_s, u"Сидоров"_s}));
    EXPECT_EQ(view.currentIndex().row(), 1);
    m_set->Cancel();
    EXPECT_EQ(names(), (QStringList{u"Иванов"_s, u"Петров"_s, u"Сидоров"_s}));

    m_set->Append();
    field("name").SetValue(u"Яковлев"_s);
    m_set->Post();
    // The id was never set: SQLite gives the key on insert, and it is read back from the field
    // after the post.
    const int newId = field("id").AsInteger();
    EXPECT_EQ(stored(u"name"_s, newId).toString(), u"Яковлев"_s);
    EXPECT_EQ(names().last(), u"Яковлев"_s);
    EXPECT_EQ(view.currentIndex().row(), 3);

    // After the delete the cursor stays at record 1, now the former second row. The view changes
    // its own current index when a row is removed, and that must not push the dataset on.
    m_set->First();
    m_set->Delete();
    EXPECT_EQ(names(), (QStringList{u"Петров"_s, u"Сидоров"_s, u"Яковлев"_s}));
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"<no row>"_s);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(m_set->RecNo(), 1) << "removing the grid's row did not move the dataset again";
}

TEST_F(DataSetModelTest, ReportsStatusAndReadOnlyAndSurvivesTheDataSet)
{
    // With cached updates a post stays in the change log, so the row can report itself as
    // modified.
    m_set->SetCachedUpdates(true);
    TDataSetModel model(m_set.get());
    ModelTesterScope tester(&model);
    m_set->Edit();
    field("qty").SetValue(8);
    m_set->Post();
    const auto status = [&model](int row) {
        return model.index(row, 0)
            .data(int(TDataSetModel::Role::UpdateStatus))
            .value<TUpdateStatus>();
    };
    EXPECT_EQ(status(0), TUpdateStatus::Modified);
    EXPECT_EQ(status(1), TUpdateStatus::Unmodified);

    // This index is kept while the properties change, so flags must be worked out on each call. It
    // is not used after the columns are refreshed.
    const QModelIndex qty = model.index(0, model.Column(&field("qty")));
    EXPECT_TRUE(model.flags(qty) & Qt::ItemIsEditable);
    field("qty").ReadOnly = true;
    EXPECT_FALSE(model.flags(qty) & Qt::ItemIsEditable);
    field("qty").ReadOnly = false;
    m_set->SetReadOnly(true);
    EXPECT_FALSE(model.flags(qty) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(qty, u"9"_s));

    field("ratio").Visible = false;
    model.RefreshColumns();
    EXPECT_EQ(model.Column(&field("ratio")), -1);

    m_set->Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    m_set->Open();
    EXPECT_EQ(model.rowCount(), 3);
    // The model outlives its dataset here, with the tester still attached: it turns empty and its
    // index is invalid, so data gives an invalid value.
    m_set.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.DataSet(), nullptr);
    EXPECT_FALSE(model.index(0, 0).data().isValid());
}

} // namespace tarn
