/*
 * Drives a field binder with a SQL dataset over a temporary SQLite table and checks both
 * directions: the current row shown in widgets, and user input carried back to the table. The
 * fixture opens a two-row dataset, then creates the binder on it; tests bind widgets and simulate
 * keys, clicks, signals or focus events. Input passes through three stages that are checked
 * separately: the widget's text, the field's value once the entry is confirmed, and the stored row
 * after Post. Tests that expect a refusal install the scripted messages first, so the warning is
 * recorded and can be counted.
 */
#include <platform/core/exceptions.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/data/field_control.h>
#include <foundation/data/sql_dataset.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Types text key by key as the user would; QTest::keyClicks takes only ASCII.
static void binderTestType(QWidget *widget, const QString &text)
{
    // One event per QChar, so the widget's change handlers run after each character. The key code
    // stays unknown; the character travels in the event's text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A control of our own as the program's edits are: shows the field in brackets, writes the
// text in upper case, refuses a text holding "!".
class BracketEdit final : public QLineEdit, public IFieldControl
{
public:
    explicit BracketEdit(QWidget *parent)
        : QLineEdit(parent)
    {
        // textEdited is emitted for user edits but not for setText, so ShowField can fill the
        // control without reporting a change.
        connect(this, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
        connect(this, &QLineEdit::returnPressed, this, [this] { NotifyFinished(); });
    }

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override
    {
        // The brackets prove that the control's own display is used; a null field leaves it empty.
        setText(field ? u'[' + field->AsString() + u']' : QString());
    }
    QVariant FieldValue(const TField &) const override
    {
        // Throwing is how the control refuses an entry: no value is returned, and the binder is
        // expected to warn and show the field again.
        if (text().contains(u'!'))
            throw EConvertError(u"Не читается: "_s + text());
        return text().toUpper();
    }
    void SetFieldReadOnly(bool readOnly) override { setReadOnly(readOnly); }
};

// Tests start in browse state on row 1, where every column has a value. Row 2 has nulls except in
// id, name and flag, so Next leads to the null cases.
class FieldBinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The declared lengths matter: varchar(40) is where the 40-character limits checked below
        // come from.
        exec(u"create table probe (id integer primary key, name varchar(40), code char(5), "
             "qty integer, born date, created datetime, flag boolean, note text)"_s);
        exec(u"insert into probe values (1, 'Иванов', 'AB', 7, '1980-05-17', "
             "'2024-01-31 09:05:00', 1, 'первая\nвторая')"_s);
        exec(u"insert into probe values (2, 'Петров', null, null, null, null, 0, null)"_s);
        m_set = std::make_unique<TSqlDataSet>();
        m_set->SetConnectionName(m_db.connectionName());
        m_set->SetSQL(u"select * from probe order by id"_s);
        m_set->Open();
        // The binder gets a plain pointer and does not own the dataset; one test destroys the
        // dataset first.
        m_binder = std::make_unique<TFieldBinder>(m_set.get());
    }

    void exec(const QString &sql) const
    {
        QSqlQuery query(m_db.db());
        // A fatal gtest assertion returns from the enclosing function, so this helper has to
        // return void.
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    // Reads the table with its own query instead of the dataset, so edits still held in the
    // dataset do not show up here. The column is concatenated because SQL identifiers cannot be
    // bound as parameters, and a missing row gives a marker text that differs from a null value.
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

    // Widgets live on a form, as they do in the program; the form outlives the binder.
    template <typename TWidget> TWidget *bound(const char *fieldName)
    {
        auto *widget = new TWidget(&m_form);
        m_binder->Bind(widget, QString::fromUtf8(fieldName));
        return widget;
    }

    // Members are destroyed in reverse order: the binder, the dataset, the form with its widgets,
    // and last the database they all worked on.
    test::TempSqliteDatabase m_db;
    QWidget m_form;
    std::unique_ptr<TSqlDataSet> m_set;
    std::unique_ptr<TFieldBinder> m_binder;
};

TEST_F(FieldBinderTest, LineEditFollowsTheCursorAndTypedTextIsPosted)
{
    auto *edit = bound<QLineEdit>("name");
    EXPECT_EQ(edit->text(), u"Иванов"_s);
    EXPECT_EQ(edit->maxLength(), 40);
    EXPECT_EQ(m_binder->Field(edit), &field("name"));
    m_set->Next();
    EXPECT_EQ(edit->text(), u"Петров"_s);
    m_set->First();
    EXPECT_EQ(edit->text(), u"Иванов"_s);
    EXPECT_EQ(m_set->State(), TDataSetState::Browse) << "showing a value writes nothing";

    // With everything selected, the first key replaces the old name instead of adding to it.
    edit->selectAll();
    binderTestType(edit, u"Сидоров"_s);
    EXPECT_EQ(m_set->State(), TDataSetState::Edit) << "the first keystroke starts the edit";
    EXPECT_EQ(field("name").AsString(), u"Иванов"_s) << "written when the user confirms";
    // Return moves the text into the field only; the table changes at Post.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field("name").AsString(), u"Сидоров"_s);
    m_set->Post();
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Сидоров"_s);

    // A command that does not take the focus posts what is still being typed.
    m_set->Next();
    // Nothing is selected and Return is not pressed, so the letter lands after "Петров" and Post
    // itself has to collect the pending "Петрова".
    binderTestType(edit, u"а"_s);
    m_set->Post();
    EXPECT_EQ(stored(u"name"_s, 2).toString(), u"Петрова"_s);
}

TEST_F(FieldBinderTest, PostStopsWhenPendingTextIsRefused)
{
    test::ScopedScriptedMessages messages;
    auto *edit = bound<QLineEdit>("qty");
    // The key goes in beside the 7 already shown, which makes the text no integer. Post must then
    // warn once, abort with an exception, stay in edit state and leave the stored 7 alone.
    binderTestType(edit, u"x"_s);
    EXPECT_THROW(m_set->Post(), EAbort);
    EXPECT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(m_set->State(), TDataSetState::Edit);
    EXPECT_EQ(stored(u"qty"_s, 1).toInt(), 7);
}

TEST_F(FieldBinderTest, RefusedTextsWarnAndTakeTheFieldsTextBack)
{
    test::ScopedScriptedMessages messages;
    auto *qty = bound<QLineEdit>("qty");
    auto *born = bound<QLineEdit>("born");
    struct Case
    {
        QLineEdit *edit;
        const char *typed;
        const char *kept;
    };
    // "31.02.1980" has the right shape but is no calendar day, so it is refused just like a word.
    // The kept texts are in display form: the stored 1980-05-17 is shown as 17.05.1980.
    const Case cases[] = {
        {qty, "семь", "7"},
        {qty, "7,5x", "7"},
        {born, "31.02.1980", "17.05.1980"},
        {born, "вчера", "17.05.1980"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages pile up over the cases, so each case compares with the count taken before it:
        // exactly one more.
        const qsizetype shown = messages->Shown().size();
        c.edit->selectAll();
        binderTestType(c.edit, QString::fromUtf8(c.typed));
        QTest::keyClick(c.edit, Qt::Key_Return);
        ASSERT_EQ(messages->Shown().size(), shown + 1);
        EXPECT_TRUE(messages->Shown().last().contains(QString::fromUtf8(c.typed)));
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept));
        EXPECT_EQ(m_binder->Field(c.edit)->Text(), QString::fromUtf8(c.kept));
    }
    // The typing put the dataset into edit state; Cancel drops that edit, and the row still holds
    // 7.
    m_set->Cancel();
    EXPECT_EQ(stored(u"qty"_s, 1).toInt(), 7);
}

TEST_F(FieldBinderTest, DateEditShowsNullBlankKeepsTheTimeAndWarnsOnRefusal)
{
    test::ScopedScriptedMessages messages;
    auto *created = bound<QDateEdit>("created");
    EXPECT_EQ(created->date(), QDate(2024, 1, 31));

    created->setDate(QDate(2024, 2, 10));
    // Setting the date in code does not emit editingFinished, so the test emits it to play the
    // user leaving the edit.
    Q_EMIT created->editingFinished();
    EXPECT_EQ(field("created").AsDateTime(), QDateTime(QDate(2024, 2, 10), QTime(9, 5)))
        << "a date-only edit leaves the time alone";

    // The handler refuses by throwing, and its text must reach the user unchanged. The year 2200
    // is over the limit, so the field keeps 10 February 2024 and the edit goes back to it.
    field("created").OnValidate = [](TField &, const QVariant &value) {
        if (value.toDateTime().date().year() > 2100)
            throw EConvertError(u"Дата позже 2100 года"_s);
    };
    created->setDate(QDate(2200, 1, 1));
    Q_EMIT created->editingFinished();
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().at(0), u"Дата позже 2100 года"_s);
    EXPECT_EQ(created->date(), QDate(2024, 2, 10)) << "the edit shows the field again";
    m_set->Post();
    EXPECT_EQ(stored(u"created"_s, 1).toString(), u"2024-02-10 09:05:00"_s);

    m_set->Next();
    EXPECT_EQ(created->text().trimmed(), QString()) << "null shows as the blank special text";
    // Row 2 had no time to preserve, so the new date is stored with midnight.
    created->setDate(QDate(2024, 3, 1));
    Q_EMIT created->editingFinished();
    EXPECT_EQ(field("created").AsDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // The edit's minimum stands for null: Qt shows the special text at that value, and confirming
    // it clears the field.
    created->setDateTime(created->minimumDateTime());
    Q_EMIT created->editingFinished();
    EXPECT_TRUE(field("created").IsNull());
}

TEST_F(FieldBinderTest, ChoicesAreWrittenAtOnce)
{
    auto *flag = bound<QCheckBox>("flag");
    auto *combo = new QComboBox(&m_form);
    // The list is filled before binding, so the field's text can be matched at once: "Иванов" is
    // item 0.
    combo->addItems({u"Иванов"_s, u"Петров"_s, u"Сидоров"_s});
    m_binder->Bind(combo, u"name"_s);
    EXPECT_TRUE(flag->isChecked());
    EXPECT_EQ(combo->currentIndex(), 0);

    flag->click();
    EXPECT_FALSE(field("flag").AsBoolean());
    combo->setCurrentIndex(2);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is sent by
    // hand.
    Q_EMIT combo->activated(2);
    EXPECT_EQ(field("name").AsString(), u"Сидоров"_s);
    m_set->Post();
    EXPECT_EQ(stored(u"flag"_s, 1).toInt(), 0);
    EXPECT_EQ(stored(u"name"_s, 1).toString(), u"Сидоров"_s);

    m_set->Edit();
    field("name").SetValue(u"Яковлев"_s);
    EXPECT_EQ(combo->currentIndex(), -1) << "a text outside the list selects nothing";
    m_set->Cancel();
    // Post has stored "Сидоров", so the row shown after Cancel is item 2, not the original item 0.
    EXPECT_EQ(combo->currentIndex(), 2) << "cancelling shows the row as it was";

    field("flag").ReadOnly = true;
    // The stored flag is 0, so the click would tick the box. The binder must untick it without
    // starting an edit.
    flag->click();
    EXPECT_FALSE(flag->isChecked()) << "a read-only field takes the click back";
    EXPECT_EQ(m_set->State(), TDataSetState::Browse);
}

// Some widgets signal a change even when code fills them, as QPlainTextEdit does with textChanged.
// The binder must not take its own display for user input, or merely moving between rows would
// start an edit. Both passes go to the null row and back, then close and reopen the dataset.
TEST_F(FieldBinderTest, ShowingRowsNeverWritesBack)
{
    bound<QLineEdit>("name");
    bound<QPlainTextEdit>("note");
    bound<QCheckBox>("flag");
    bound<QDateEdit>("born");
    auto *combo = new QComboBox(&m_form);
    // An editable combo can show text that is not in its list; here the list is empty.
    combo->setEditable(true);
    m_binder->Bind(combo, u"code"_s);
    for (int pass = 0; pass < 2; ++pass) {
        m_set->Next();
        m_set->Prior();
        m_set->Close();
        m_set->Open();
    }
    EXPECT_EQ(m_set->State(), TDataSetState::Browse);
    // With nothing pending, UpdateRecord reports success and does not start an edit.
    EXPECT_TRUE(m_binder->UpdateRecord());
    EXPECT_EQ(m_set->State(), TDataSetState::Browse) << "nothing was pending";
}

TEST_F(FieldBinderTest, CancellingAnAppendedRowShowsTheRowBefore)
{
    auto *edit = bound<QLineEdit>("name");
    // Appending from the last row makes row 2 the one to return to, which is why "Петров" is
    // expected after Cancel.
    m_set->Last();
    m_set->Append();
    EXPECT_EQ(edit->text(), QString());
    binderTestType(edit, u"Черновик"_s);
    m_set->Cancel();
    EXPECT_EQ(edit->text(), u"Петров"_s);
    EXPECT_EQ(m_set->RecordCount(), 2);
}

TEST_F(FieldBinderTest, MemoIsWrittenWhenTheFocusLeaves)
{
    auto *memo = bound<QPlainTextEdit>("note");
    EXPECT_EQ(memo->toPlainText(), u"первая\nвторая"_s);
    // appendPlainText starts a new paragraph, hence the extra line break in the expected text. The
    // change counts as an edit at once, but the field gets it later.
    memo->appendPlainText(u"третья"_s);
    EXPECT_EQ(m_set->State(), TDataSetState::Edit);
    // The form is never shown, so the loss of focus is simulated by sending the event straight to
    // the widget.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(memo, &leave);
    EXPECT_EQ(field("note").AsString(), u"первая\nвторая\nтретья"_s);
    m_set->Post();
    EXPECT_EQ(stored(u"note"_s, 1).toString(), u"первая\nвторая\nтретья"_s);
}

// A multi-line edit holds no more than its column, as a line edit does: what goes beyond is
// taken out where it went in, whatever way it came.
TEST_F(FieldBinderTest, MemoHoldsNoMoreThanItsColumn)
{
    auto *memo = bound<QPlainTextEdit>("name"); // varchar(40), "Иванов" shown
    const QString tail = QString(34, u'ф');     // 40 with the name
    struct Case
    {
        const char *what;
        std::function<void()> edit;
        QString expected;
    };
    // The cases run in order on one widget. Typing fills the name's 6 characters up to 40, so
    // "xyz" is dropped. Pasting at position 3 has room for 34 characters, so "ЛИШНЕЕ" goes while
    // "нов" behind it survives. Setting 300 characters keeps the first 40.
    const Case cases[] = {
        {"typed at the end", [&] {
             memo->moveCursor(QTextCursor::End);
             binderTestType(memo, tail + u"xyz"_s);
         },
         u"Иванов"_s + tail},
        {"pasted in the middle", [&] {
             // The case before left the memo full, so it starts again from six characters.
             memo->setPlainText(u"Иванов"_s);
             QTextCursor at = memo->textCursor();
             at.setPosition(3);
             memo->setTextCursor(at);
             memo->insertPlainText(tail + u"ЛИШНЕЕ"_s);
         },
         u"Ива"_s + tail + u"нов"_s},
        {"set whole", [&] { memo->setPlainText(QString(300, u'ж')); }, QString(40, u'ж')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        EXPECT_EQ(memo->toPlainText(), c.expected);
        QFocusEvent leave(QEvent::FocusOut);
        QCoreApplication::sendEvent(memo, &leave);
        EXPECT_EQ(field("name").AsString(), c.expected);
    }
    m_set->Post();
    EXPECT_EQ(stored(u"name"_s, 1).toString(), QString(40, u'ж'));
}

TEST_F(FieldBinderTest, ReadOnlyAndValidCharsComeFromTheField)
{
    field("code").ValidChars = u"0123456789"_s;
    auto *code = bound<QLineEdit>("code");
    auto *name = bound<QLineEdit>("name");
    // Moves the cursor to the end without selecting. Typing "1x2" after "AB" then adds 1 and 2,
    // while x is not among the valid characters.
    code->end(false);
    binderTestType(code, u"1x2"_s);
    EXPECT_EQ(code->text(), u"AB12"_s) << "letters already there stay, new ones are refused";

    field("name").ReadOnly = true;
    // The field's flag is changed directly, and Refresh then carries it over to the widget.
    m_binder->Refresh();
    EXPECT_TRUE(name->isReadOnly());
    field("name").ReadOnly = false;
    m_binder->Refresh();
    EXPECT_FALSE(name->isReadOnly());
    name->setReadOnly(true); // the form's own choice survives a refresh
    // The field is writable here, yet the widget must stay read-only: a refresh may lift only a
    // lock that the binder set itself.
    m_binder->Refresh();
    EXPECT_TRUE(name->isReadOnly());

    // Typing the code started an edit, which is dropped before the dataset is closed.
    m_set->Cancel();
    m_set->Close();
    EXPECT_TRUE(code->isReadOnly()) << "nothing to edit while the dataset is closed";
    EXPECT_EQ(code->text(), QString());
}

TEST_F(FieldBinderTest, OutlivesItsWidgetsAndItsDataSet)
{
    auto *gone = bound<QLineEdit>("name");
    auto *edit = bound<QLineEdit>("qty");
    // The widget is deleted while still bound, so the following Next has to pass over it and still
    // update the other one.
    delete gone;
    m_set->Next();
    EXPECT_EQ(edit->text(), QString());
    // The dataset goes before its binder. The widget then has no field and is locked, so typing
    // leaves nothing pending and UpdateRecord still succeeds.
    m_set.reset();
    EXPECT_EQ(m_binder->Field(edit), nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    binderTestType(edit, u"5"_s);
    EXPECT_TRUE(m_binder->UpdateRecord());
}

TEST_F(FieldBinderTest, OwnControlShowsAndWritesByItsRulesWhileTheBinderPosts)
{
    test::ScopedScriptedMessages messages;
    auto *edit = new BracketEdit(&m_form);
    m_binder->BindControl(edit, u"name"_s);
    EXPECT_EQ(TFieldBinder::Of(edit), m_binder.get());
    EXPECT_EQ(m_binder->DataField(edit), u"name"_s);
    EXPECT_EQ(edit->text(), u"[Иванов]"_s);
    m_set->Next();
    EXPECT_EQ(edit->text(), u"[Петров]"_s);

    edit->selectAll();
    binderTestType(edit, u"!"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(messages->Shown().size(), 1) << "the control's refusal is warned about";
    EXPECT_EQ(edit->text(), u"[Петров]"_s) << "and the field's value is shown again";

    // The shown text includes the brackets, so it is selected and replaced whole; otherwise they
    // would end up in the stored name.
    edit->selectAll();
    binderTestType(edit, u"сидоров"_s);
    EXPECT_EQ(m_set->State(), TDataSetState::Edit);
    m_set->Post(); // the pending entry is written before the row
    EXPECT_EQ(stored(u"name"_s, 2).toString(), u"СИДОРОВ"_s);

    // Locks the whole dataset rather than one field; Refresh passes this on through
    // SetFieldReadOnly.
    m_set->SetReadOnly(true);
    m_binder->Refresh();
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(FieldBinderTest, SwitchedOffWidgetsStopFollowingAndWriteNothing)
{
    auto *edit = bound<QLineEdit>("name");
    m_binder->SetEnabled(false);
    // The dataset moves to row 2 while the edit still shows row 1, so text written now would land
    // in the wrong row.
    m_set->Next();
    EXPECT_EQ(edit->text(), u"Иванов"_s) << "keeps what it showed";
    binderTestType(edit, u"х"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_set->State(), TDataSetState::Browse);
    EXPECT_EQ(field("name").AsString(), u"Петров"_s);

    // Switching on shows the current row again and discards what was typed meanwhile.
    m_binder->SetEnabled(true);
    EXPECT_EQ(edit->text(), u"Петров"_s);
}

TEST_F(FieldBinderTest, AWidgetBelongsToTheLastBinderThatBoundIt)
{
    auto *edit = bound<QLineEdit>("name");
    EXPECT_EQ(TFieldBinder::Of(edit), m_binder.get());
    {
        // Binding through a second binder takes the widget from the first, which then has no field
        // name for it. When the second one is destroyed, the widget belongs to no binder; it does
        // not go back to the first.
        TFieldBinder other(m_set.get());
        other.Bind(edit, u"code"_s);
        EXPECT_EQ(TFieldBinder::Of(edit), &other);
        EXPECT_TRUE(m_binder->DataField(edit).isEmpty());
    }
    EXPECT_EQ(TFieldBinder::Of(edit), nullptr);
    QLineEdit loose;
    EXPECT_EQ(TFieldBinder::Of(&loose), nullptr);
}

} // namespace tarn
