// The small directories' item forms through the directory window, on both databases: the code
// lists and periods laid out from one table, depo accounts with their sections, grounds,
// entrustors and KRVH sections; the pictures of every editor.

#include <directories/bank/bank_requisites_frames.h>
#include <directories/directories.h>
#include <directories/items/agreement_items.h>
#include <directories/items/bank_props_item.h>
#include <directories/items/depo_account_items.h>
#include <directories/items/deponent_item.h>
#include <directories/items/participant_items.h>
#include <directories/items/plain_items.h>
#include <directories/items/transform_item.h>
#include <directories/plugins/directory_plugins.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/record_copy.h>
#include <foundation/dm/system_settings.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>
#include <shell/action_categories.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <shell/viewers/word_documents.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Replaces the whole content of an edit. The old text is selected first, so the one key event that
// follows overwrites it: "Другое O'K" typed over "Москва" leaves just "Другое O'K". Selection
// covers line edits and plain text edits; another widget class gets the event with nothing
// selected. A null edit fails the assertion, which returns from this helper alone, so the calling
// test carries on.
void type(QWidget *edit, const QString &text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(edit))
        memo->selectAll();
    // The text travels whole in one press and release with an unknown key code, so Cyrillic
    // letters and quotes need no key of their own. A read-only line edit ignores the event, which
    // the period test relies on.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
}

// What the zip tool gives back of a stored body: its only entry (unzip -p); empty, with a
// failure, when the archive does not hold exactly one entry.
QByteArray unzipOnlyEntry(const QByteArray &archive)
{
    // The unzip tool reads files, so the bytes go to a temporary folder that is removed with
    // everything in it when this function returns.
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"body.zip"_s);
    QFile file(zip);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    // Closing flushes the buffered bytes; the process started next would otherwise read a file
    // that may still be incomplete.
    file.close();
    QProcess list;
    // In this mode unzip prints the bare entry names, one to a line, with no header or totals to
    // strip before counting.
    list.start(u"unzip"_s, {u"-Z1"_s, zip});
    EXPECT_TRUE(list.waitForFinished());
    // The listing ends in a newline. Splitting "sheet.xsl\n" without dropping empty parts would
    // give two parts and count one entry as two.
    const qsizetype entries =
        QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
    EXPECT_EQ(entries, 1);
    // With several entries the next call would print their contents run together, and the
    // comparison would fail without showing why. Stopping here leaves the count as the reported
    // cause.
    if (entries != 1)
        return {};
    QProcess unzip;
    // With -p the entry's bytes go to standard output with no names or messages mixed in, so the
    // result can be compared byte for byte with the stored file.
    unzip.start(u"unzip"_s, {u"-p"_s, zip});
    EXPECT_TRUE(unzip.waitForFinished());
    return unzip.readAllStandardOutput();
}

// Persons: D1 a depositor with an account and its two sections, "O'K" the own depositor with a
// section of its KRVH account, C1 a client whose own code holds a quote, N1 a person that is no
// depositor.
class DirectoryItems : public test::DocStoreTest
{
protected:
    // Fills the database with what the tests share. The row counts and codes here are worked into
    // their expected values: D1 starts with two accounts and three sections, for instance, and
    // person ids 1 to 4 are taken. A row added here can therefore change what a later count or
    // ordered list must give.
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // A skip raised in the base SetUp returns from that function only. Without this check the
        // inserts below would still run for a database kind that is being skipped.
        if (IsSkipped())
            return;
        // Doubled quotes are SQL escapes: 'O''K' is stored as O'K and 'C''1' as C'1. Those quotes
        // are there to show that the windows and editors find and store such codes unchanged.
        Exec(u"insert into persons (person_code, short_name, person_id, is_deponent, is_client, "
             "is_entrustor, self_code) values "
             "('D1', 'Депонент один', 1, 'Y', 'N', 'N', null), "
             "('O''K', 'Свой депонент', 2, 'Y', 'N', 'N', null), "
             "('C1', 'Клиент', 3, 'N', 'Y', 'N', 'C''1'), "
             "('N1', 'Не депонент', 4, 'N', 'N', 'N', null)"_s);
        // Names the person O'K as the own depositor. The KRVH section test depends on it: its
        // section K'1 belongs to this person and not to the client.
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"O'K"_s);
        Exec(u"insert into account_types (account_type, description) values "
             "('01', 'Счет владельца')"_s);
        Exec(u"insert into section_types (section_type, description) values "
             "('00', 'Основной')"_s);
        // Both numbers satisfy the check tested in DepoAccountNumbersAreChecked: 123456789 modulo
        // 13 is 1, and 13 modulo 13 is 0, which are their last characters.
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('D1', '01', 'AB1234567891'), ('D1', '01', 'CD0000000130')"_s);
        // Section code S1 occurs under both accounts of D1, so a deletion that matched on the
        // section code alone would take too much. The last row puts K'1 under account KR0000000000
        // of O'K.
        Exec(u"insert into sections (person_code, account_code, section_type, section_code) "
             "values ('D1', 'AB1234567891', '00', 'S1'), ('D1', 'AB1234567891', '00', 'S2'), "
             "('D1', 'CD0000000130', '00', 'S1'), "
             "('O''K', 'KR0000000000', '00', 'K''1')"_s);
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        RegisterDirectoryEditors();
    }
    void TearDown() override
    {
        // The transforms' ids come from the program's counter list, made on this connection.
        FreeCounterList();
        // The base teardown comes after the counter list is released, because that list works on
        // the connection the base fixture set up.
        DocStoreTest::TearDown();
    }

    // Reads the first column of a query as strings, in the order the query gives; a null becomes
    // an empty string. It looks at the database and not at a window's rows, so what it returns has
    // really been saved. A failing query is reported with its SQL and yields an empty list, so a
    // test that expects no rows cannot pass on a mistyped statement.
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        QStringList out;
        while (query.next())
            out << query.value(0).toString();
        return out;
    }
    // Opens the window of kind (the key filter given); act runs while it is shown, then it
    // closes with OK, which saves.
    void withWindow(TDirectoryType kind, const std::function<void(TfrmDirectory &)> &act,
                    const QString &keyFields = {}, const QString &keyValues = {})
    {
        // The callback has to be set before ShowDirectory, since a modal window runs its own event
        // loop and does not return until something closes it. The key filter passes straight to
        // ShowDirectory; left empty, it opens the directory unfiltered.
        test::WhenModalShown([act](QDialog *dialog) {
            auto *window = qobject_cast<TfrmDirectory *>(dialog);
            ASSERT_NE(window, nullptr);
            // The action may open further dialogs from the window, as inEditor does. Each must be
            // closed before the action returns, because the accept that follows is what saves the
            // window's rows.
            act(*window);
            window->accept();
        });
        ShowDirectory(kind, keyFields, keyValues);
    }
    // Runs the window's add (or edit) with the editor driven by fill, which answers whether
    // to accept; the editor's picture is taken under shot.
    void inEditor(TfrmDirectory &window, bool add, const QString &shot,
                  const std::function<bool(QDialog &)> &fill)
    {
        // Set before the click at the end, which opens the editor modally. The order inside
        // matters: fill runs first, so the picture shows the filled form, and only then is the
        // editor accepted or rejected.
        test::WhenModalShown([this, fill, shot](QDialog *dialog) {
            const bool accept = fill(*dialog);
            if (!shot.isEmpty())
                m_shots.SaveWithTitleBar(*dialog, shot);
            if (accept) {
                // What leaving each edit writes (an offscreen dialog gets no focus changes).
                if (auto *item = dynamic_cast<TfrmDirectoryItemBase *>(dialog))
                    item->DataSource().UpdateRecord();
                // An accept the editor's checks refuse leaves the dialog open. That is how the
                // code below tells a refusal from a success, so tests that expect a refusal call
                // accept themselves and have fill return false.
                dialog->accept();
                if (dialog->isVisible()) {
                    // Lists the messages shown since the test began, which normally include the
                    // text of the check that refused. The test then goes on, so the failure is
                    // recorded without leaving a modal dialog waiting.
                    ADD_FAILURE() << "refused: "
                                  << m_messages->Shown().join(u" | "_s).toStdString();
                    // Answers the question that rejecting a changed editor brings up, so that the
                    // reject below can close it.
                    m_messages->QueueAnswer(IDNO); // not saved
                }
            }
            // Reached both when fill asked for a cancel and when an accept was refused. A dialog
            // left open here would block the test for good.
            if (dialog->isVisible())
                dialog->reject();
        });
        // btAddClick is given the button that was pressed, and for payment requisites the button
        // decides the kind of row. Editing has no such argument: it works on the window's current
        // row, so callers use Locate first.
        if (add)
            window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
        else
            window.btEditClick();
    }

    // Takes the place of the user at message boxes: answers are queued before the step that asks,
    // and Shown keeps the texts in order. The list grows through the whole test, which is why some
    // tests remember its size before a step and look only at what follows.
    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// Every plain list is added to, changed and deleted from through its window and editor; the
// required fields are painted required.
TEST_P(DirectoryItems, PlainListsAddChangeAndDeleteThroughTheirEditors)
{
    // One directory to run through add, change and delete. The position of a value carries
    // meaning: the first is used to find the row and must stay unchanged, and the last is the one
    // that is edited and read back.
    struct Case
    {
        // Selects the window to open. Here it is given directly; the test of the main window's
        // actions gets the kind from the action instead.
        TDirectoryType kind;
        const char *shot;
        QString table;
        QList<QPair<QString, QString>> values; // the first: the key; the last: the changed one
        // The fields whose edits must have the cyan background in a newly opened editor.
        QStringList required;
    };
    // The cases are independent because each one deletes its row again. The region refers to
    // country RU, for example, though the country case has already removed that row.
    const Case cases[] = {
        {dtCurrencies,
         "currency",
         u"currencies"_s,
         {{u"currency_code"_s, u"USD"_s},
          {u"central_bank_code"_s, u"840"_s},
          {u"name"_s, u"Доллар США"_s}},
         {u"currency_code"_s}},
        {dtCountries,
         "country",
         u"countries"_s,
         {{u"country_code"_s, u"RU"_s},
          {u"country_code_a3"_s, u"RUS"_s},
          {u"country_code_num"_s, u"643"_s},
          {u"short_name"_s, u"Россия"_s}},
         {u"country_code"_s}},
        {dtRegions,
         "region",
         u"regions"_s,
         {{u"region_code"_s, u"77"_s}, {u"country_code"_s, u"RU"_s}, {u"name"_s, u"Москва"_s}},
         {u"region_code"_s, u"country_code"_s}},
        {dtDistributionCenters,
         "distribution_center",
         u"distribution_centers"_s,
         {{u"distribution_center"_s, u"DC1"_s},
          {u"person_code"_s, u"D1"_s},
          {u"name"_s, u"Центр \"Один\" и O'Neil"_s}},
         {u"distribution_center"_s, u"person_code"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        const QString key = c.values.first().first;
        const QString last = c.values.last().first;
        // All four values are put in by one call, so a percent sign inside a value would not be
        // taken for a placeholder. For the first case this gives: select name from currencies
        // where currency_code = 'USD'.
        const QString select =
            u"select %1 from %2 where %3 = '%4'"_s.arg(last, c.table, key, c.values.first().second);
        // Adds the row. The editor's OK puts it among the window's rows and the window's OK saves
        // it, so the query comes after the window has closed.
        withWindow(c.kind, [&](TfrmDirectory &window) {
            inEditor(window, true, QString::fromLatin1(c.shot), [&](QDialog &dialog) {
                auto &editor = dynamic_cast<TfrmDirectoryItemPlain &>(dialog);
                for (const auto &[field, value] : c.values)
                    type(editor.Edit(field), value);
                // The colour is read after typing, so it also shows that a filled required field
                // keeps its marking.
                for (const QString &field : c.required)
                    EXPECT_EQ(editor.Edit(field)->palette().color(QPalette::Base), QColor(0, 255, 255))
                        << field.toStdString();
                return true;
            });
        });
        EXPECT_EQ(column(select), QStringList{c.values.last().second});

        // Opens a new window for the change, so the row comes from the database and not from what
        // the first window still held. The key is left alone, which lets the same query find the
        // row afterwards.
        withWindow(c.kind, [&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(key, c.values.first().second));
            inEditor(window, false, {}, [&](QDialog &dialog) {
                type(dynamic_cast<TfrmDirectoryItemPlain &>(dialog).Edit(last), u"Другое O'K"_s);
                return true;
            });
        });
        EXPECT_EQ(column(select), QStringList{u"Другое O'K"_s});

        // The answer to the delete question has to be waiting before the click. The window's own
        // OK then writes the deletion, and the query finds nothing.
        m_messages->QueueAnswer(IDYES);
        withWindow(c.kind, [&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(key, c.values.first().second));
            window.btDelClick();
        });
        EXPECT_EQ(column(select), QStringList());
    }
}

// A period: only the period is edited; the type and the depository's periods are shown.
TEST_P(DirectoryItems, APeriodEditsOnlyThePeriod)
{
    // Removes a PRD01 row that may already be there, so the values 3, 5 and 9 inserted next are
    // the ones the window shows.
    Exec(u"delete from order_codes where order_type_id = 'PRD01'"_s);
    Exec(u"insert into order_codes (order_type_id, period, hde_def_period, hde_max_period, "
         "in_use, doc_type, order_name) values ('PRD01', 3, 5, 9, 'Y', 'ORDER', "
         "'Перевод ценных бумаг между счетами депо')"_s);
    Descriptor(u"PRD01"_s);
    withWindow(dtPeriods, [&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"order_type_id"_s, u"PRD01"_s));
        inEditor(window, false, u"period"_s, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemPlain &>(dialog);
            // These edits can be found by field like the editable one; what sets them apart is the
            // read-only flag, not their absence.
            for (const char16_t *field :
                 {u"order_type_id", u"order_name", u"hde_def_period", u"hde_max_period"})
                EXPECT_TRUE(editor.Edit(QString::fromUtf16(field))->isReadOnly());
            EXPECT_EQ(editor.Edit(u"order_name"_s)->text(),
                      u"Перевод ценных бумаг между счетами депо"_s);
            // Typing into the read-only edit must have no effect: the stored maximum stays 9,
            // where a successful edit would have made it 1.
            type(editor.Edit(u"hde_max_period"_s), u"1"_s);
            type(editor.Edit(u"period"_s), u"7"_s);
            return true;
        });
    });
    // One string covers the whole row: the period went from 3 to 7, while the 5, the 9 and the
    // name are as inserted. Any other field that changed would show up here too.
    EXPECT_EQ(column(u"select period || '/' || hde_def_period || '/' || hde_max_period || '/' || "
                     "order_name from order_codes where order_type_id = 'PRD01'"_s),
              QStringList{u"7/5/9/Перевод ценных бумаг между счетами депо"_s});
}

// The depo account's check: two Latin capitals, nine digits and their number modulo 13 as one
// hexadecimal digit; exactly twelve characters.
TEST_P(DirectoryItems, DepoAccountNumbersAreChecked)
{
    // One account number and whether the row check must accept it.
    struct Case
    {
        QString code;
        bool passes;
    };
    const Case cases[] = {
        {u"AB1234567891"_s, true},  // 123456789 mod 13 = 1
        {u"AB1234567890"_s, false}, // wrong check character
        {u"ab1234567891"_s, false}, // lower case
        {u"AB000000012C"_s, true},  // 12 mod 13 = C
        {u"AB000000012c"_s, false},
        {u"AB123456789"_s, false}, // eleven characters
    };
    // The check needs only rows with these columns, so it runs on a memory table and saves
    // nothing. The field set matches what the account editor is given here: person, type, number
    // and the three agreement fields.
    TMemoryDataSet rows;
    for (const char16_t *field : {u"person_code", u"account_type", u"account_code", u"agr_name",
                                  u"agr_num"})
        rows.AddField(QString::fromUtf16(field), TFieldType::String, 255);
    rows.AddField(u"agr_date"_s, TFieldType::DateTime);
    rows.Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // The table holds a single row at a time: it is posted before the check and deleted at the
        // end of the loop, so an error can only come from the number of the current case.
        rows.Append();
        rows.FieldByName(u"person_code"_s).SetValue(u"D1"_s);
        rows.FieldByName(u"account_type"_s).SetValue(u"01"_s);
        rows.FieldByName(u"account_code"_s).SetValue(c.code);
        rows.Post();
        // Each case starts its own check, so errors of the number before do not count towards this
        // one.
        SyntaxChecker().BeginCheck(nullptr);
        // The function gets a factory and not an editor, so it makes the editor itself and runs
        // the rows through it. No window is shown, and the result says whether the rows passed.
        const bool passed = TfrmDirectoryItemBase::CheckRowsWithEditor(
            [] { return std::make_unique<TfrmDirectoryItemAccount>(); }, rows);
        // The texts are copied while the check is still open; EndCheck follows, and after it the
        // assertions use only the copies.
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        EXPECT_EQ(passed, c.passes) << texts.join(u" | "_s).toStdString();
        // The wording is compared only for codes of full length. For the eleven-character code the
        // test settles for the refusal itself.
        if (!c.passes && c.code.size() == 12) {
            EXPECT_TRUE(texts.contains(u"Неверно указан счет депо \"%1\""_s.arg(c.code)))
                << texts.join(u" | "_s).toStdString();
        }
        rows.Delete();
    }
}

// A new account through the window of one depositor's accounts; deleting an account deletes
// its sections in the same save, and a cancelled window deletes neither.
TEST_P(DirectoryItems, AnAccountGoesWithItsSections)
{
    // The window is limited to D1, and the editor is never given a person code. That the saved row
    // still reads D1/01/Д-1 shows that the new row takes it from the filter.
    withWindow(
        dtAccounts,
        [&](TfrmDirectory &window) {
            inEditor(window, true, u"account"_s, [&](QDialog &dialog) {
                // Nine digits 000000012 give 12 modulo 13, written as C, so this number passes the
                // check and the editor accepts it.
                type(dialog.findChild<QLineEdit *>(u"edAccountCode"_s), u"EF000000012C"_s);
                type(dialog.findChild<QLineEdit *>(u"edAccType"_s), u"01"_s);
                type(dialog.findChild<QLineEdit *>(u"edAgrNum"_s), u"Д-1"_s);
                // The name comes from account_types as soon as the type code 01 has been typed;
                // nothing has been saved at that point.
                EXPECT_EQ(dialog.findChild<QLineEdit *>(u"edAccTypeName"_s)->text(),
                          u"Счет владельца"_s);
                return true;
            });
        },
        u"PERSON_CODE"_s, u"D1"_s);
    EXPECT_EQ(column(u"select person_code || '/' || account_type || '/' || agr_num from accounts "
                     "where account_code = 'EF000000012C'"_s),
              QStringList{u"D1/01/Д-1"_s});

    // Without a number the sections cannot be opened.
    withWindow(
        dtAccounts,
        [&](TfrmDirectory &window) {
            // The number is left empty, so the button must answer with a message and open no
            // sections window. The editor is then cancelled, and the window closes with nothing to
            // save.
            inEditor(window, true, {}, [&](QDialog &dialog) {
                dialog.findChild<QPushButton *>(u"btnSections"_s)->click();
                return false;
            });
        },
        u"PERSON_CODE"_s, u"D1"_s);
    // This guards the front call below, which must not be made on an empty list. Since the first
    // message is the one compared, the successful add before it must have shown none.
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_EQ(m_messages->Shown().front(),
              u"Для заполнения справочника разделов счета депо\rнеобходимо заполнить поле "
              u"«Счет депо»"_s);

    // Written out instead of using withWindow, which always closes with OK, while this one must
    // also be able to cancel. Deleting happens in the window's rows first; whether it reaches the
    // database depends on how the window closes.
    const auto deleteAccount = [&](bool save) {
        test::WhenModalShown([save](QDialog *dialog) {
            auto *window = qobject_cast<TfrmDirectory *>(dialog);
            ASSERT_TRUE(window->GetDataSet()->Locate(u"ACCOUNT_CODE"_s, u"AB1234567891"_s));
            window->btDelClick();
            save ? window->accept() : window->reject();
        });
        ShowDirectory(dtAccounts, u"PERSON_CODE"_s, u"D1"_s);
    };
    // The order of the answers is the order of the questions: first the confirmation of the
    // delete, then the one about saving when the window is cancelled.
    m_messages->QueueAnswer(IDYES); // delete
    m_messages->QueueAnswer(IDNO);  // do not save
    deleteAccount(false);
    // All three sections of D1 are still stored, so deleting the account in the window had not yet
    // touched them in the database.
    EXPECT_EQ(column(u"select count(*) from sections where person_code = 'D1'"_s),
              QStringList{u"3"_s});
    m_messages->QueueAnswer(IDYES);
    deleteAccount(true);
    // S1 and S2 of the deleted account are gone, while S1 of the other account stays. The sections
    // are therefore matched by account and not by their own code.
    EXPECT_EQ(column(u"select account_code || '/' || section_code from sections "
                     "where person_code = 'D1'"_s),
              QStringList{u"CD0000000130/S1"_s});
    EXPECT_EQ(column(u"select account_code from accounts where person_code = 'D1' "
                     "order by account_code"_s),
              (QStringList{u"CD0000000130"_s, u"EF000000012C"_s}));
}

// A section and a ground through their windows; Enter does not break a ground's name.
TEST_P(DirectoryItems, SectionsAndGrounds)
{
    // Key fields and values are lists separated by semicolons and paired by position: PERSON_CODE
    // is D1 and ACCOUNT_CODE is CD0000000130. The new section takes both from there, since the
    // editor is only given its type and code.
    withWindow(
        dtSections,
        [&](TfrmDirectory &window) {
            inEditor(window, true, u"section"_s, [&](QDialog &dialog) {
                type(dialog.findChild<QLineEdit *>(u"edSectionType"_s), u"00"_s);
                type(dialog.findChild<QLineEdit *>(u"edSectionCode"_s), u"S'3"_s);
                // The client group stays hidden for a section of this ordinary account of D1.
                EXPECT_FALSE(dialog.findChild<QWidget *>(u"gbClient"_s)->isVisible());
                return true;
            });
        },
        u"PERSON_CODE;ACCOUNT_CODE"_s, u"D1;CD0000000130"_s);
    // The quote sorts before the digit, so S'3 comes ahead of the S1 the fixture put under this
    // account.
    EXPECT_EQ(column(u"select section_code from sections where account_code = 'CD0000000130' "
                     "order by section_code"_s),
              (QStringList{u"S'3"_s, u"S1"_s}));

    withWindow(dtBases, [&](TfrmDirectory &window) {
        inEditor(window, true, u"base_name"_s, [&](QDialog &dialog) {
            auto *memo = dialog.findChild<QPlainTextEdit *>(u"meBaseName"_s);
            type(memo, u"Договор"_s);
            QTest::keyClick(memo, Qt::Key_Return);
            // Sent directly and not through type, which would select everything and replace the
            // first word. The text continues after "Договор", so a line break let in by the Return
            // key would appear in the stored name.
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, u" купли-продажи"_s,
                                Qt::NoModifier);
            return true;
        });
    });
    EXPECT_EQ(column(u"select base from bases"_s), QStringList{u"Договор купли-продажи"_s});
}

// An entrustor is a depositor: another code warns and changes nothing; a depositor's code
// puts the person on the list.
TEST_P(DirectoryItems, OnlyADepositorBecomesAnEntrustor)
{
    // Opens the window and adds one code. If the editor stayed open after its OK, inEditor would
    // record a failure, so the warning for a wrong person has to close the editor all the same.
    const auto add = [&](const QString &code, const QString &shot) {
        withWindow(dtEntrustors, [&](TfrmDirectory &window) {
            inEditor(window, true, shot, [&](QDialog &dialog) {
                type(dialog.findChild<QLineEdit *>(u"edPERSON_CODE"_s), code);
                return true;
            });
        });
    };
    // N1 exists in persons but is no depositor, so this tests the kind of person and not merely an
    // unknown code.
    add(u"N1"_s, u"entrustor"_s);
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Можно добавить только элемент из справочника \"Депоненты\"."_s});
    EXPECT_EQ(column(u"select person_code from persons where is_entrustor = 'Y'"_s),
              QStringList());
    // D1 is already a person. Becoming an entrustor only sets the flag on its existing row, which
    // is what the query below reads.
    add(u"D1"_s, {});
    EXPECT_EQ(column(u"select person_code from persons where is_entrustor = 'Y'"_s),
              QStringList{u"D1"_s});
    // The list is read in a window opened anew, which shows that the directory selects its rows by
    // the saved flag. It holds D1 alone, although several persons exist.
    QStringList shown;
    withWindow(dtEntrustors, [&](TfrmDirectory &window) {
        TDataSet &rows = *window.GetDataSet();
        for (rows.First(); !rows.Eof(); rows.Next())
            shown << rows.FieldByName(u"PERSON_CODE"_s).AsString();
    });
    EXPECT_EQ(shown, QStringList{u"D1"_s});
}

// A KRVH section of the own depositor is tied to the client whose sections are shown, at
// once; codes holding quotes are found and stored as they are. A section of no KRVH account
// warns.
TEST_P(DirectoryItems, KrvhSectionsAreTiedToTheClient)
{
    // The filter value 3 is the person id of client C1. The section itself belongs to O'K, so the
    // person whose sections are shown and the owner of the section are different persons here.
    withWindow(
        dtKRVHSections,
        [&](TfrmDirectory &window) {
            inEditor(window, true, u"krvh_section"_s, [&](QDialog &dialog) {
                // The code alone is enough for the editor to find the section: account
                // KR0000000000 is filled in from it, quote included.
                type(dialog.findChild<QLineEdit *>(u"edSection"_s), u"K'1"_s);
                EXPECT_EQ(dialog.findChild<QLineEdit *>(u"edAccount"_s)->text(),
                          u"KR0000000000"_s);
                return true;
            });
            // Read in the same window, before its OK, so the section must appear in the list right
            // after the editor closes.
            QStringList shown;
            TDataSet &rows = *window.GetDataSet();
            for (rows.First(); !rows.Eof(); rows.Next())
                shown << rows.FieldByName(u"SECTION_CODE"_s).AsString();
            EXPECT_EQ(shown, QStringList{u"K'1"_s});
            // S1 exists, but only under the accounts of D1, so it must not be accepted as a
            // section of this kind. The complete message list compared below also shows that K'1
            // was added without a message.
            inEditor(window, true, {}, [&](QDialog &dialog) {
                type(dialog.findChild<QLineEdit *>(u"edSection"_s), u"S1"_s);
                return true;
            });
        },
        u"PERSON_ID_KRVH"_s, u"3"_s);
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Можно добавить только элемент из справочника \"Разделы КРВХ\"."_s});
    EXPECT_EQ(column(u"select person_code || '/' || section_code from sections "
                     "where person_id_krvh = 3"_s),
              QStringList{u"O'K/K'1"_s});

    // The section editor shows the client by its own code and ties the section to another.
    Exec(u"insert into persons (person_code, short_name, person_id, is_client, self_code) "
         "values ('C2', 'Клиент два', 5, 'Y', 'C''2')"_s);
    // The editor runs on a memory row that holds nothing but the client's id 3. The code it shows
    // can then only come from looking that id up in persons.
    TMemoryDataSet rows;
    for (const char16_t *field : {u"person_code", u"account_code", u"section_type",
                                  u"section_code"})
        rows.AddField(QString::fromUtf16(field), TFieldType::String, 20);
    rows.AddField(u"person_id_krvh"_s, TFieldType::Integer);
    rows.Open();
    rows.Append();
    rows.FieldByName(u"person_id_krvh"_s).SetValue(3);
    rows.Post();
    TfrmDirectoryItemSection editor;
    editor.SetDataSet(&rows);
    // Execute shows the editor itself as a modal dialog, so the callback is set before it is
    // called.
    test::WhenModalShown([](QDialog *dialog) {
        auto *client = dialog->findChild<TCodeEdit *>(u"ceClient"_s);
        EXPECT_EQ(client->text(), u"C'1"_s);
        client->SetCode(u"C'2"_s);
        // Called directly because a code set by the program brings no focus change. This step
        // turns C'2 into the id of that client; the row is then expected to hold 5 instead of 3.
        dynamic_cast<TfrmDirectoryItemSection *>(dialog)->ceClientExit();
        dialog->accept();
    });
    EXPECT_TRUE(editor.Execute());
    EXPECT_EQ(rows.FieldByName(u"person_id_krvh"_s).AsInteger(), 5);
}

// A depositor without a code leads nowhere; deleting a depositor deletes its accounts and
// sections in the same save; a client's editor shows its KRVH sections' button.
TEST_P(DirectoryItems, ADepositorGoesWithItsAccountsAndSections)
{
    // The editor of a new depositor is opened and its buttons pressed while the code is still
    // empty. Each press must show its message and end with EAbort, before a further window opens;
    // no callback is waiting that could close one.
    withWindow(dtDeponents, [&](TfrmDirectory &window) {
        inEditor(window, true, u"deponent"_s, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemDeponent &>(dialog);
            EXPECT_FALSE(dialog.findChild<QWidget *>(u"pnKRVH"_s)->isVisible());
            EXPECT_THROW(editor.btAccountsClick(), EAbort);
            EXPECT_THROW(editor.btAnketClick(), EAbort);
            return false;
        });
    });
    // Two presses give at least two messages. The first is compared in full, and the size check
    // keeps the front call from running on an empty list.
    ASSERT_GE(m_messages->Shown().size(), 2);
    EXPECT_EQ(m_messages->Shown().front(),
              u"Обязательное поле \"Код депонента\" должно быть заполнено"_s);

    // The same person table seen as clients: here the title differs and the KRVH panel is visible,
    // where the depositors' editor above keeps it hidden.
    withWindow(dtClients, [&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"C1"_s));
        inEditor(window, false, u"client"_s, [&](QDialog &dialog) {
            EXPECT_EQ(dialog.windowTitle(), u"Клиент (инвестор)"_s);
            EXPECT_TRUE(dialog.findChild<QWidget *>(u"pnKRVH"_s)->isVisible());
            return false;
        });
    });

    // A single answer is enough for the person with both accounts and all their sections; the
    // dependent rows raise no questions of their own.
    m_messages->QueueAnswer(IDYES);
    withWindow(dtDeponents, [&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"D1"_s));
        window.btDelClick();
    });
    EXPECT_EQ(column(u"select count(*) from persons where person_code = 'D1'"_s),
              QStringList{u"0"_s});
    EXPECT_EQ(column(u"select count(*) from accounts where person_code = 'D1'"_s),
              QStringList{u"0"_s});
    // Of the four sections the fixture stored, the three of D1 are gone and the one of O'K
    // remains, so the deletion does not reach past the depositor.
    EXPECT_EQ(column(u"select person_code from sections"_s), QStringList{u"O'K"_s});
}

// A cancelled questionnaire gives the depositor's row back as it was.
TEST_P(DirectoryItems, ACancelledQuestionnaireRestoresTheDepositor)
{
    // Three modal dialogs nest here: the depositors' window, the editor and the questionnaire.
    // Each callback is set just before the step that opens its dialog, so the innermost is set
    // within the editor's own fill.
    const auto questionnaire = [&](bool accept) {
        withWindow(dtDeponents, [&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"D1"_s));
            inEditor(window, false, {}, [&](QDialog &dialog) {
                test::WhenModalShown([this, accept](QDialog *anketa) {
                    auto *item = dynamic_cast<TfrmDirectoryItemBase *>(anketa);
                    ASSERT_NE(item, nullptr);
                    m_shots.SaveWithTitleBar(*anketa, u"deponent_anketa"_s);
                    // The change is made in the questionnaire's row and not through its controls,
                    // so the test does not depend on the layout of that form.
                    TDataSet &row = *item->DataSource().DataSet();
                    EnsureEditState(row);
                    row.FieldByName(u"short_name"_s).SetValue(u"Из анкеты"_s);
                    // The change is already posted when the questionnaire is cancelled. Dropping a
                    // pending edit would not bring the old name back; the earlier values have to
                    // be restored.
                    row.Post();
                    accept ? anketa->accept() : anketa->reject();
                    // If an accept were refused the dialog would stay open, so it is rejected here
                    // to let the test end.
                    if (anketa->isVisible())
                        anketa->reject();
                });
                dynamic_cast<TfrmDirectoryItemDeponent &>(dialog).btAnketClick();
                // The depositor's editor is accepted and the window saves afterwards. A name left
                // over from the cancelled questionnaire would therefore reach the database and be
                // found by the query.
                return true;
            });
        });
    };
    Exec(u"update persons set f_or_p = 'J' where person_code = 'D1'"_s);
    // Covers the questions that have no queued answer, however many the cancel brings up.
    m_messages->SetDefaultAnswer(IDNO);
    questionnaire(false);
    EXPECT_EQ(column(u"select short_name from persons where person_code = 'D1'"_s),
              QStringList{u"Депонент один"_s});
}

// The settings' "Анкета" opens the own depositor in the depositors' editor, its code fixed;
// a code that is no depositor's gets the warning.
TEST_P(DirectoryItems, TheSettingsQuestionnaireOpensTheOwnDepositor)
{
    QString title;
    // Starts as true so that the check below fails if the dialog never appears; a start value of
    // false would let that pass unnoticed.
    bool codeEnabled = true;
    test::WhenModalShown([&](QDialog *dialog) {
        title = dialog->windowTitle();
        codeEnabled = dialog->findChild<QLineEdit *>(u"edPersonCode"_s)->isEnabled();
        m_shots.SaveWithTitleBar(*dialog, u"own_deponent"_s);
        type(dialog->findChild<QLineEdit *>(u"edRtsCode"_s), u"RTS'1"_s);
        // This dialog is opened by EditOwnDepositor and not through inEditor, so the step that
        // writes the typed text into the row has to be made here.
        dynamic_cast<TfrmDirectoryItemBase *>(dialog)->DataSource().UpdateRecord();
        dialog->accept();
    });
    // Returns true for an editor closed with OK, and the changed code is already in the database
    // when it returns; there is no directory window around it to save.
    EXPECT_TRUE(EditOwnDepositor(u"O'K"_s));
    EXPECT_EQ(title, u"Депонент"_s);
    EXPECT_FALSE(codeEnabled);
    EXPECT_EQ(column(u"select rts_code from persons where person_code = 'O''K'"_s),
              QStringList{u"RTS'1"_s});
    // No callback is set for this call: N1 is not a depositor, so the function must return false
    // without showing an editor.
    EXPECT_FALSE(EditOwnDepositor(u"N1"_s));
    // Only the first 34 characters are compared, which ends the text inside the directory's name.
    // Reading the first message with a default avoids an index error if none was shown, and proves
    // that the successful call before showed none.
    EXPECT_EQ(m_messages->Shown().value(0).left(34), u"Код не найден в справочнике \"Депон"_s);
}

// New transforms draw consecutive ids above the largest stored one from the counter, which
// another connection's list never hands out again; the style sheet is stored zipped as one
// entry that unzip gives back byte for byte. One the program brought is only shown.
TEST_P(DirectoryItems, TransformsDrawTheirIdsAndKeepTheirStyleSheet)
{
    Exec(u"insert into transforms (transform_id, description, is_system) values "
         "(100, 'Отчет дилера', 'Y')"_s);
    // The counter is put level with the largest stored id, 100, so the next ids to be drawn are
    // 101 and 102.
    Exec(u"update s_counters set counter_value = 100 where counter_id = 'transform_id'"_s);
    QTemporaryDir dir;
    const QString sheet = dir.filePath(u"sheet.xsl"_s);
    // The line ending, the byte 1 and the byte 255 would not survive a conversion to text, so an
    // equal result shows that the sheet is handled as raw bytes throughout.
    const QByteArray body = "<xsl:stylesheet version=\"1.0\">\r\n\x01\xff</xsl:stylesheet>";
    {
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    }
    withWindow(dtTransform, [&](TfrmDirectory &window) {
        inEditor(window, true, u"transform"_s, [&](QDialog &dialog) {
            type(dialog.findChild<QLineEdit *>(u"edDescription"_s), u"Выгрузка"_s);
            // The file dialog is modal too, so its callback is set inside the editor's, just
            // before the click that opens it.
            test::WhenModalShown([&sheet](QDialog *open) {
                dynamic_cast<QFileDialog *>(open)->selectFile(sheet);
                open->accept();
            });
            dynamic_cast<TfrmDirectoryItemTransform &>(dialog).btOpenClick();
            EXPECT_EQ(dialog.findChild<QListWidget *>(u"lvFile"_s)->count(), 1);
            return true;
        });
        // The second transform is added in the same window with no style sheet, which the editor
        // accepts. Both new rows are waiting unsaved together, so their ids must already differ.
        inEditor(window, true, {}, [&](QDialog &dialog) {
            type(dialog.findChild<QLineEdit *>(u"edDescription"_s), u"Вторая"_s);
            return true;
        });
        // Moves from the row just added to the one marked as system. Its editor opens with the
        // view-only title and the button for loading a file switched off.
        ASSERT_TRUE(window.GetDataSet()->Locate(u"transform_id"_s, 100));
        inEditor(window, false, u"transform_system"_s, [&](QDialog &dialog) {
            EXPECT_EQ(dialog.windowTitle(), u"Преобразование [Только просмотр]"_s);
            EXPECT_FALSE(dialog.findChild<QWidget *>(u"btOpen"_s)->isEnabled());
            return false;
        });
    });
    // The ids follow the order of adding, and both new rows are marked N. The system row keeps its
    // description and its Y.
    EXPECT_EQ(column(u"select transform_id || '/' || description || '/' || is_system from "
                     "transforms order by transform_id"_s),
              (QStringList{u"100/Отчет дилера/Y"_s, u"101/Выгрузка/N"_s, u"102/Вторая/N"_s}));
    // A second counter list knows nothing of the ids held by the first and starts from the stored
    // counter. Had 101 and 102 not been written back, it would give one of them again. The test
    // asks only for a larger number, since the exact one is not the point.
    TCounterList other(m_db->db().connectionName());
    EXPECT_GT(other.NextId(u"transform_id"_s), 102);

    // The stored body is a zip of one entry holding the file as it was.
    QSqlQuery query(m_db->db());
    ASSERT_TRUE(query.exec(u"select file_body, file_name from transforms where transform_id = 101"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(1).toString(), u"sheet.xsl"_s);
    EXPECT_EQ(unzipOnlyEntry(query.value(0).toByteArray()), body);

    // Saved back to a file through the editor: the sheet as it was loaded, under the name the
    // save dialog offers, and nothing else left in the folder.
    QTemporaryDir target;
    // Filled inside the save dialog's callback and checked once all dialogs are closed.
    QString offered;
    withWindow(dtTransform, [&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"transform_id"_s, 101));
        inEditor(window, false, {}, [&](QDialog &dialog) {
            test::WhenModalShown([&](QDialog *save) {
                auto &files = dynamic_cast<QFileDialog &>(*save);
                // The proposed name is read before the folder and file are changed below;
                // afterwards the dialog would return the test's own choice.
                offered = files.selectedFiles().value(0);
                files.setDirectory(target.path());
                files.selectFile(target.filePath(u"back.xsl"_s));
                save->accept();
            });
            dynamic_cast<TfrmDirectoryItemTransform &>(dialog).btSaveClick();
            // The editor is cancelled after saving the file, so writing a sheet to disk needs no
            // change to the row.
            return false;
        });
    });
    EXPECT_TRUE(offered.endsWith(u"sheet.xsl"_s)) << offered.toStdString();
    QFile back(target.filePath(u"back.xsl"_s));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), body);
    // Hidden files are listed as well, so a temporary file left behind by the save would make the
    // list longer than one.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"back.xsl"_s});
}

// Each directory action of the main window for these kinds opens its window through the
// directory windows the main window is given, and a row is added, changed and deleted there
// through the kind's editor.
TEST_P(DirectoryItems, TheMainWindowsDirectoryActionsWorkThroughTheirEditors)
{
    // The agreement case needs a transit document type to name: TR01, with an active descriptor
    // added next.
    Exec(u"insert into order_codes (order_type_id, doc_type, order_name) values "
         "('TR01', 'TRANZIT', 'Договор рублевый')"_s);
    Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
         "(901, 'TR01', 'Y')"_s);
    RegisterDirectories();
    const std::unique_ptr<IDirectoryWindows> windows = MakeDirectoryWindows();
    // One action of the main window with the row to add. The first value finds the row and the
    // last one is changed, as in the test of the plain lists, but the values are variants because
    // the agreement also needs a byte array.
    struct Case
    {
        const char16_t *action;
        QString table;
        QList<QPair<QString, QVariant>> values; // the first: the key; the last: the changed one
        std::function<void(QDialog &)> more;    // what the editor needs beyond its row
    };
    // Several actions share the table persons, so their new codes RG1, D9 and C9 differ from the
    // fixture's. The transform is found by its description, because its id is drawn when the row
    // is added.
    const Case cases[] = {
        {u"acDirCountries", u"countries"_s,
         {{u"country_code"_s, u"RU"_s}, {u"short_name"_s, u"Россия"_s}}},
        {u"acDirCurrencies", u"currencies"_s,
         {{u"currency_code"_s, u"USD"_s}, {u"name"_s, u"Доллар США"_s}}},
        {u"acDirRegions", u"regions"_s,
         {{u"region_code"_s, u"77"_s}, {u"country_code"_s, u"RU"_s}, {u"name"_s, u"Москва"_s}}},
        {u"acDirDistributionCenters", u"distribution_centers"_s,
         {{u"distribution_center"_s, u"DC1"_s}, {u"person_code"_s, u"D1"_s},
          {u"name"_s, u"Центр"_s}}},
        {u"acDirIssuers", u"issuers"_s,
         {{u"person_code"_s, u"IS1"_s}, {u"fcsm_code"_s, u"1-01-00001-A"_s},
          {u"short_name"_s, u"Эмитент"_s}}},
        {u"acDirTransform", u"transforms"_s,
         {{u"description"_s, u"Выгрузка"_s}, {u"doc_type"_s, u"XML"_s}}},
        {u"acDirRegistrators", u"persons"_s,
         {{u"person_code"_s, u"RG1"_s}, {u"short_name"_s, u"Регистратор"_s}}},
        {u"acDirDeponents", u"persons"_s,
         {{u"person_code"_s, u"D9"_s}, {u"short_name"_s, u"Депонент"_s}}},
        {u"acDirClients", u"persons"_s,
         {{u"person_code"_s, u"C9"_s}, {u"short_name"_s, u"Клиент"_s}}},
        // The payment requisites' action opens the settlement participants they belong to.
        {u"acBankProps", u"trzt_contragents"_s,
         {{u"person_code"_s, u"D1"_s}, {u"contragent_type"_s, u"D"_s},
          {u"address"_s, u"Москва"_s}}},
        {u"acTrztAgreement", u"tranzit_agrement_text"_s,
         {{u"agrement_code"_s, u"AG1"_s}, {u"file_text"_s, QByteArray("PK")},
          {u"name"_s, u"Соглашение"_s}},
         [](QDialog &dialog) {
             // The document type is set in its edit and not in the row, as the types of an
             // agreement are stored in a table of their own.
             dialog.findChild<QLineEdit *>(u"order_rur"_s)->setText(u"TR01"_s);
         }},
    };
    for (const Case &c : cases) {
        const QString action = QString::fromUtf16(c.action);
        SCOPED_TRACE(action.toStdString());
        // The action's tag is the kind of directory the window is asked for. Zero would mean there
        // is no window to open, so the assertion stops the test before Show is called.
        const int kind = ActionPlace(action).Tag;
        ASSERT_NE(kind, 0);
        EXPECT_TRUE(windows->Available(kind));
        const QString key = c.values.first().first;
        const QString keyValue = c.values.first().second.toString();
        const QString last = c.values.last().first;
        const QString select = u"select %1 from %2 where %3 = '%4'"_s.arg(last, c.table, key, keyValue);
        // Like withWindow, but it goes through the main window's interface and catches the
        // program's exceptions. One thrown by the action is recorded as a failure and the window
        // still closes, so the trace names the action at fault.
        const auto inWindow = [&](const std::function<void(TfrmDirectory &)> &act) {
            test::WhenModalShown([act](QDialog *dialog) {
                auto *window = qobject_cast<TfrmDirectory *>(dialog);
                ASSERT_NE(window, nullptr);
                try {
                    act(*window);
                } catch (const Exception &e) {
                    ADD_FAILURE() << e.Message().toStdString();
                }
                window->accept();
            });
            windows->Show(kind);
        };
        // Writes a field directly into the editor's row, since the editors of these kinds do not
        // share a way to find an edit by field name.
        const auto write = [](QDialog &dialog, const QString &field, const QVariant &value) {
            auto &editor = dynamic_cast<TfrmDirectoryItemBase &>(dialog);
            TDataSet &row = *editor.DataSource().DataSet();
            // A new row is already in an inserting state and must stay there; only a row that is
            // merely being browsed has to be switched to editing.
            if (row.State() == TDataSetState::Browse)
                EnsureEditState(row);
            TField *target = row.FindField(field);
            ASSERT_NE(target, nullptr) << field.toStdString();
            target->SetValue(value);
            // The controls must show the new value now. inEditor later writes the controls back
            // into the row, and an edit still holding the old text could undo what was set here.
            editor.DataSource().Refresh();
        };

        inWindow([&](TfrmDirectory &window) {
            inEditor(window, true, {}, [&](QDialog &dialog) {
                for (const auto &[field, value] : c.values)
                    write(dialog, field, value);
                if (c.more)
                    c.more(dialog);
                return true;
            });
        });
        // The last value is compared as text because the column helper returns strings. The lookup
        // goes by the key, so a row saved without its key would not be found.
        EXPECT_EQ(column(select), QStringList{c.values.last().second.toString()});

        inWindow([&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(key, keyValue));
            inEditor(window, false, {}, [&](QDialog &dialog) {
                write(dialog, last, u"Другое"_s);
                return true;
            });
        });
        EXPECT_EQ(column(select), QStringList{u"Другое"_s});

        // One confirmation per case; the table is then expected to hold no row with this key.
        m_messages->QueueAnswer(IDYES);
        inWindow([&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(key, keyValue));
            window.btDelClick();
        });
        EXPECT_EQ(column(select), QStringList());
    }
}

// Payment requisites: a participant P1 (its identifier read back) with a rouble row R1 and a
// currency row C1.
class PaymentRequisites : public DirectoryItems
{
protected:
    // Adds to the data of DirectoryItems. Afterwards bank_props holds three rows: 9 belongs to
    // participant 999, and 10 and 11 to the participant under test. The counts in the tests start
    // from these three.
    void SetUp() override
    {
        DirectoryItems::SetUp();
        // Needed here as well: the check in DirectoryItems::SetUp returns only from that function
        // and does not end this one.
        if (IsSkipped())
            return;
        Exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США')"_s);
        // Another participant's requisites.
        Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
             "proper_cod) values (9, 999, 'DO', 'R', 'OTHER')"_s);
        Exec(u"insert into trzt_contragents (trzt_contragent_id, person_code, contragent_type) "
             "values (999, 'C1', 'D')"_s);
        // The id is left to the database, as it is when the editor adds a participant, and read
        // back right after. D1 has a single participant row, so the first value found is the right
        // one.
        Exec(u"insert into trzt_contragents (person_code, inn, contragent_type, short_name) "
             "values ('D1', '7707083893', 'D', 'Участник один')"_s);
        m_participant = column(u"select trzt_contragent_id from trzt_contragents "
                               "where person_code = 'D1'"_s)
                            .value(0);
        // The requisites refer to the participant by the id just read. Their own ids, 10 and 11,
        // are fixed so that a test can tell an updated row from a newly inserted one.
        Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
             "currency_c, bank_name, bank_bic, pay_accoun, proper_cod) values "
             "(10, :p, 'DO', 'R', 'RUB', 'Банк', '044525225', '40702810500000001234', 'R1')"_s,
             {{u"p"_s, m_participant.toInt()}});
        Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
             "currency_c, ow_acc, ow_swift, ow_bn_n1, ow_bn_n2, ow_b_swift, proper_cod) values "
             "(11, :p, 'DO', 'C', 'USD', 'DE89370400440532013000', 'SABRRUMM', 'First', "
             "'Bank', 'DEUTDEFF', 'C1')"_s,
             {{u"p"_s, m_participant.toInt()}});
    }

    // A valid rouble or currency row, written into the editor's row.
    static void fillRequisites(TfrmDirectoryItemBankProp &editor, const QString &properCode)
    {
        TDataSet &row = *editor.DataSource().DataSet();
        const QList<QPair<QString, QString>> rouble = {
            {u"bank_name"_s, u"Банк"_s},
            {u"bank_city"_s, u"Москва"_s},
            {u"bank_bic"_s, u"044525225"_s},
            {u"bank_corr"_s, u"30101810400000000225"_s},
            {u"pay_accoun"_s, u"40702810500000001234"_s},
            {u"inn"_s, u"7707083893"_s},
            {u"pay_name"_s, u"ООО Получатель"_s}};
        const QList<QPair<QString, QString>> currency = {{u"currency_c"_s, u"USD"_s},
                                                         {u"ow_acc"_s, u"DE89370400440532013000"_s},
                                                         {u"ow_b_swift"_s, u"DEUTDEFF"_s},
                                                         {u"ow_swift"_s, u"SABRRUMM"_s}};
        // A row that is being added is left in its state; a stored one has to be put into editing
        // before its fields can be set.
        if (row.State() == TDataSetState::Browse)
            EnsureEditState(row);
        for (const auto &[field, value] : editor.IsRouble() ? rouble : currency)
            row.FieldByName(field).SetValue(value);
        row.FieldByName(u"proper_cod"_s).SetValue(properCode);
        // Brings the values into the controls, so that the later write from controls to row
        // carries the same values.
        editor.DataSource().Refresh();
    }
    // Joins the fields that mark a row's kind and owner into one string, such as DO/R/RUB/
    // followed by the participant's id. A null in any of them makes the whole joined value null,
    // which comes out as an empty string and fails the comparison.
    QStringList stored(const QString &properCode) const
    {
        return column(u"select person_type || '/' || prop_curr || '/' || currency_c || '/' || "
                      "cast(person_id as varchar(12)) from bank_props where proper_cod = '"_s +
                      properCode + u"'"_s);
    }

    QString m_participant;
};

// New rouble and currency requisites open in their frame by the button that added them, a
// copy in the mode of the row copied; an edited code updates its row.
TEST_P(PaymentRequisites, TheModeFollowsTheButtonOrTheRow)
{
    // Two rows are added by button and two are copies. The copied codes C1 and R1 are of different
    // modes, so a copy that kept the mode of the case before would be noticed. The name also
    // serves as the picture's file name.
    const struct
    {
        const char *name;
        const char *button; // empty: a copy of the row coded copied
        QString copied;
        QString code;
        bool rouble;
    } cases[] = {
        {"bank_props_rouble", "btnAddRoubleRequisitions", {}, u"NEWR"_s, true},
        {"bank_props_currency", "btnAddCurrencyRequisitions", {}, u"NEWC"_s, false},
        {"bank_props_copy_currency", "", u"C1"_s, u"COPYC"_s, false},
        {"bank_props_copy_rouble", "", u"R1"_s, u"COPYR"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        withWindow(
            dtBankProps,
            [&](TfrmDirectory &window) {
                // The participant's rows only: another participant's stay out.
                EXPECT_EQ(window.GetDataSet()->RecordCount(),
                          column(u"select count(*) from bank_props"_s).value(0).toInt() - 1);
                // inEditor cannot be used here: it presses btAdd, while these cases use other
                // buttons or the copy command.
                test::WhenModalShown([&](QDialog *dialog) {
                    auto &editor = dynamic_cast<TfrmDirectoryItemBankProp &>(*dialog);
                    EXPECT_EQ(editor.IsRouble(), c.rouble);
                    // Asks whether the frame would be visible within the editor, which does not
                    // depend on the editor's own window being shown. Exactly one of the two frames
                    // must be on.
                    EXPECT_EQ(editor.frmRubleRequisitions()->isVisibleTo(&editor), c.rouble);
                    EXPECT_EQ(editor.frmCurrencyRequisitions()->isVisibleTo(&editor), !c.rouble);
                    EXPECT_EQ(editor.HelpKey(), c.rouble ? u"RUB_REQV"_s : u"CUR_REQV"_s);
                    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"edDictProperCode"_s)
                                  ->palette()
                                  .color(QPalette::Base),
                              QColor(0, 255, 255));
                    // The window is filtered by the participant's numeric id; the editor shows the
                    // person code that belongs to it.
                    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"cePersonCode"_s)->text(), u"D1"_s);
                    // Gives the row its own code before OK. For a copy this replaces the code
                    // taken over from the original, so the new row can be told from the one it
                    // came from.
                    fillRequisites(editor, c.code);
                    m_shots.SaveWithTitleBar(*dialog, QString::fromLatin1(c.name));
                    if (c.rouble) {
                        // The code rows line up with the requisites' edits.
                        const auto left = [dialog](const QWidget *widget) {
                            // Edits in different containers have positions relative to their own
                            // parents. Mapping both to the dialog gives left edges that can be
                            // compared.
                            return widget->mapTo(dialog, QPoint(0, 0)).x();
                        };
                        EXPECT_EQ(left(dialog->findChild<QLineEdit *>(u"cePersonCode"_s)),
                                  left(editor.frmRubleRequisitions()->edBankName()));
                    }
                    dialog->accept();
                    if (dialog->isVisible()) {
                        ADD_FAILURE() << m_messages->Shown().join(u" | "_s).toStdString();
                        dialog->reject();
                    }
                });
                if (c.copied.isEmpty()) {
                    // The button itself is handed over, because it determines whether a rouble or
                    // a currency row is started.
                    window.btAddClick(
                        window.findChild<QToolButton *>(QString::fromLatin1(c.button)));
                } else {
                    // Copying works on the current row, so the row to copy must be found first; a
                    // failed search would otherwise copy some other row.
                    ASSERT_TRUE(window.GetDataSet()->Locate(u"proper_cod"_s, c.copied));
                    window.btnCopyClick();
                }
            },
            u"person_id"_s, m_participant);
        EXPECT_EQ(stored(c.code),
                  QStringList{(c.rouble ? u"DO/R/RUB/"_s : u"DO/C/USD/"_s) + m_participant});
    }
    // Three rows from the fixture and one from each of the four cases make seven. The later checks
    // on this number show that editing adds no row.
    EXPECT_EQ(column(u"select count(*) from bank_props"_s), QStringList{u"7"_s});

    // The code of a stored row changed: the row itself, no new one.
    withWindow(
        dtBankProps,
        [&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(u"proper_cod"_s, u"R1"_s));
            inEditor(window, false, {}, [&](QDialog &dialog) {
                // The fixture's rouble row lacks the city, the correspondent account, the INN and
                // the payee's name. They are filled in under the old code, so that typing the new
                // code is the last change.
                fillRequisites(dynamic_cast<TfrmDirectoryItemBankProp &>(dialog), u"R1"_s);
                type(dialog.findChild<QLineEdit *>(u"edDictProperCode"_s), u"R1'X"_s);
                return true;
            });
            // Read before the window saves: the list's bank name column already follows the edited
            // row.
            EXPECT_EQ(window.GetDataSet()->FieldByName(u"bank_nm"_s).AsString(), u"Банк"_s);
        },
        u"person_id"_s, m_participant);
    // The row keeps its id 10 under the new code, which tells an update from a delete followed by
    // an insert. The doubled quote in the query stands for the single one in R1'X.
    EXPECT_EQ(column(u"select bank_prop_id from bank_props where proper_cod = 'R1''X'"_s),
              QStringList{u"10"_s});
    EXPECT_EQ(column(u"select count(*) from bank_props"_s), QStringList{u"7"_s});

    // An empty code is refused with its own text.
    withWindow(
        dtBankProps,
        [&](TfrmDirectory &window) {
            ASSERT_TRUE(window.GetDataSet()->Locate(u"proper_cod"_s, u"C1"_s));
            // A refusal is expected here, and inEditor would report it as a failure, so the dialog
            // is driven directly.
            test::WhenModalShown([&](QDialog *dialog) {
                auto &editor = dynamic_cast<TfrmDirectoryItemBankProp &>(*dialog);
                EnsureEditState(*editor.DataSource().DataSet());
                editor.DataSource().DataSet()->FieldByName(u"proper_cod"_s).Clear();
                editor.DataSource().Refresh();
                dialog->accept();
                EXPECT_TRUE(dialog->isVisible());
                // The refused dialog stays open and must be closed by hand. The row is then
                // unchanged, as the count of C1 at the end shows.
                dialog->reject();
            });
            window.btEditClick();
        },
        u"person_id"_s, m_participant);
    // The messages are joined and searched, so the text may stand among others without the test
    // depending on its position.
    EXPECT_TRUE(m_messages->Shown().join(u"|"_s).contains(u"Поле «Код реквизитов» должно быть заполнено"_s));
    EXPECT_EQ(column(u"select count(*) from bank_props where proper_cod = 'C1'"_s),
              QStringList{u"1"_s});
}

// The depository's own requisites all belong to its code.
TEST_P(PaymentRequisites, TheDepositorysRequisitesGetItsCode)
{
    // Opened without a key filter: the owner is the same for all rows of this directory, so the
    // editor shows its code without being told.
    withWindow(dtQVT_BankProps, [&](TfrmDirectory &window) {
        // The general add button is hidden, so a row can be started here only by a button that
        // also tells its kind; the rouble one is pressed below.
        EXPECT_FALSE(window.findChild<QToolButton *>(u"btAdd"_s)->isVisibleTo(&window));
        test::WhenModalShown([&](QDialog *dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemBankProp &>(*dialog);
            EXPECT_TRUE(editor.IsRouble());
            EXPECT_EQ(dialog->findChild<QLineEdit *>(u"cePersonCode"_s)->text(),
                      u"QVT000000000"_s);
            // The help keys of the rouble and currency modes belong to the participants'
            // requisites; for the depository's own the key stays empty even in rouble mode.
            EXPECT_TRUE(editor.HelpKey().isEmpty());
            // The block's required fields are marked from the first paint.
            EXPECT_EQ(ControlColor(dialog->findChild<QLineEdit *>(u"edBankName"_s)),
                      RequiredColor());
            fillRequisites(editor, u"QVT1"_s);
            m_shots.SaveWithTitleBar(*dialog, u"bank_props_depository"_s);
            dialog->accept();
            if (dialog->isVisible()) {
                ADD_FAILURE() << m_messages->Shown().join(u" | "_s).toStdString();
                dialog->reject();
            }
        });
        window.btAddClick(window.findChild<QToolButton *>(u"btnAddRoubleRequisitions"_s));
    });
    // The same editor class stores into another table here: clearing_organizations and not
    // bank_props. The owner's code was never typed, yet it is in the row.
    EXPECT_EQ(column(u"select person_code || '/' || prop_curr || '/' || currency_c from "
                     "clearing_organizations where proper_cod = 'QVT1'"_s),
              QStringList{u"QVT000000000/R/RUB"_s});
}

// A client participant needs its INN before its accounts or requisites open; a new
// participant's requisites open on the identifier its insert gave it.
TEST_P(PaymentRequisites, AParticipantLeadsToItsAccountsAndRequisites)
{
    withWindow(dtTrztContragents, [&](TfrmDirectory &window) {
        inEditor(window, true, u"trzt_contragent_client"_s, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemTrztContrF &>(dialog);
            // The INN edit follows the choice of participant kind: off at first, and on once the
            // client button has been clicked.
            EXPECT_FALSE(dialog.findChild<QLineEdit *>(u"edINN"_s)->isEnabled());
            dialog.findChild<QRadioButton *>(u"rbClient"_s)->click();
            EXPECT_TRUE(dialog.findChild<QLineEdit *>(u"edINN"_s)->isEnabled());
            type(dialog.findChild<QLineEdit *>(u"cePersonCode"_s), u"N1"_s);
            // Writes the typed code into the row first, so the buttons pressed next judge a
            // participant that has its code but no INN.
            editor.DataSource().UpdateRecord();
            // Remembers how many messages there were, so that only those of the two button presses
            // are compared.
            const int shown = int(m_messages->Shown().size());
            // Both buttons must stop with EAbort before saving or opening anything. No callback is
            // set, so a window that opened here would have nothing to close it.
            EXPECT_THROW(editor.Button1Click(), EAbort);
            EXPECT_THROW(editor.Button2Click(), EAbort);
            EXPECT_EQ(m_messages->Shown().mid(shown),
                      (QStringList{u"Введите код клиента"_s, u"Введите код клиента"_s}));
            return false;
        });
    });
    // The two rows are the fixture's, 999 and the one of D1. The cancelled editor has left no
    // participant behind.
    EXPECT_EQ(column(u"select count(*) from trzt_contragents"_s), QStringList{u"2"_s});

    QString filteredOn;
    withWindow(dtTrztContragents, [&](TfrmDirectory &window) {
        inEditor(window, true, u"trzt_contragent"_s, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemTrztContrF &>(dialog);
            type(dialog.findChild<QLineEdit *>(u"cePersonCode"_s), u"O'K"_s);
            type(dialog.findChild<QLineEdit *>(u"edAddress"_s), u"Москва"_s);
            editor.DataSource().UpdateRecord();
            // Answers the question that comes before the requisites open: the new participant has
            // to be saved first, because its id exists only after the insert.
            m_messages->QueueAnswer(IDYES);
            test::WhenModalShown([&](QDialog *requisites) {
                auto *bankProps = qobject_cast<TfrmDirectory *>(requisites);
                ASSERT_NE(bankProps, nullptr);
                EXPECT_EQ(bankProps->Kind(), dtBankProps);
                // Keeps the id the requisites window was filtered on, to be compared below with
                // the one the database gave. The filter must already hold a real id and select no
                // rows, since the participant is new.
                filteredOn = bankProps->KeyValue(u"person_id"_s);
                EXPECT_EQ(bankProps->GetDataSet()->RecordCount(), 0);
                requisites->reject();
            });
            editor.Button2Click();
            return true;
        });
    });
    const QStringList id =
        column(u"select trzt_contragent_id from trzt_contragents where person_code = 'O''K'"_s);
    ASSERT_EQ(id.size(), 1);
    // Proves that the window was opened on the id of the new row, and the next line that it was
    // not the id of the participant stored before.
    EXPECT_EQ(filteredOn, id.front());
    EXPECT_NE(id.front(), m_participant);
    // The kind was never chosen in this editor, so the D stored here is what a new participant
    // starts with.
    EXPECT_EQ(column(u"select contragent_type || '/' || address from trzt_contragents "
                     "where person_code = 'O''K'"_s),
              QStringList{u"D/Москва"_s});
}

// The editor wrote a new participant to open its requisites; cancelling the editor afterwards
// keeps the participant as written instead of blanking its row, which the window would then save.
TEST_P(PaymentRequisites, ACancelledEditorKeepsTheParticipantItSaved)
{
    withWindow(dtTrztContragents, [&](TfrmDirectory &window) {
        inEditor(window, true, {}, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TfrmDirectoryItemTrztContrF &>(dialog);
            type(dialog.findChild<QLineEdit *>(u"cePersonCode"_s), u"KEPT"_s);
            type(dialog.findChild<QLineEdit *>(u"edAddress"_s), u"Тверь"_s);
            editor.DataSource().UpdateRecord();
            m_messages->QueueAnswer(IDYES);
            // The requisites window is closed at once; the test needs only the save that opening
            // it brings about.
            test::WhenModalShown([](QDialog *requisites) { requisites->reject(); });
            editor.Button2Click();
            // Cancels the editor after its row has already been inserted. From here on a cancel
            // can no longer mean that the row never existed.
            return false;
        });
        // Checked while the window is still open, since its OK comes next and would save a blanked
        // row over the stored one.
        EXPECT_EQ(window.GetDataSet()->FieldByName(u"person_code"_s).AsString(), u"KEPT"_s);
    });
    EXPECT_EQ(column(u"select person_code || '/' || address from trzt_contragents "
                     "where person_code = 'KEPT'"_s),
              QStringList{u"KEPT/Тверь"_s});
    // The lookup by code above would not see an extra empty row, so blank codes are counted
    // separately.
    EXPECT_EQ(column(u"select count(*) from trzt_contragents where person_code is null or "
                     "person_code = ''"_s),
              QStringList{u"0"_s});
}

// Runs the suite once on each database, with the kind's name in the test's name. Tests defined on
// DirectoryItems are not repeated here, although this fixture derives from it: a parameterized
// test belongs to the suite it was defined on.
INSTANTIATE_TEST_SUITE_P(Databases, PaymentRequisites,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// Issuers and registrars: the issuer's regulator code is required once it has a code, a
// registrar's duplicate code gets its own text, and a cancelled questionnaire restores it.
TEST_P(DirectoryItems, IssuersAndRegistrars)
{
    // The first OK is meant to fail: the issuer has a code but the regulator's code is missing.
    // The test then supplies it in the same editor, and the OK that inEditor gives must succeed.
    withWindow(dtIssuers, [&](TfrmDirectory &window) {
        inEditor(window, true, u"issuer"_s, [&](QDialog &dialog) {
            EXPECT_FALSE(dialog.findChild<QLineEdit *>(u"edOGRN"_s)->isVisibleTo(&dialog));
            for (const char16_t *name : {u"edPersonCode", u"edFCSMCode"})
                EXPECT_EQ(dialog.findChild<QLineEdit *>(QString::fromUtf16(name))
                              ->palette()
                              .color(QPalette::Base),
                          QColor(0, 255, 255));
            type(dialog.findChild<QLineEdit *>(u"edPersonCode"_s), u"IS'1"_s);
            type(dialog.findChild<QLineEdit *>(u"edShortName"_s), u"Эмитент"_s);
            dynamic_cast<TfrmDirectoryItemBase &>(dialog).DataSource().UpdateRecord();
            bool errors = false;
            // The refused OK shows a list of errors as a dialog of its own. The flag records that
            // it really appeared, and the answer leads back to the editor.
            test::WhenModalShown([&errors](QDialog *list) {
                errors = true;
                list->done(IDYES); // back to the editor to mend it
            });
            dialog.accept();
            EXPECT_TRUE(errors);
            EXPECT_TRUE(dialog.isVisible()); // the regulator's code is missing
            type(dialog.findChild<QLineEdit *>(u"edFCSMCode"_s), u"1-01-00001-A"_s);
            // Leads to a second accept from inEditor, this time with both codes filled in.
            return true;
        });
    });
    EXPECT_EQ(column(u"select short_name || '/' || fcsm_code from issuers "
                     "where person_code = 'IS''1'"_s),
              QStringList{u"Эмитент/1-01-00001-A"_s});

    Exec(u"insert into persons (person_code, short_name, is_registrator, f_or_p) values "
         "('RG1', 'Регистратор', 'Y', 'J')"_s);
    withWindow(dtRegistrators, [&](TfrmDirectory &window) {
        inEditor(window, true, u"registrator"_s, [&](QDialog &dialog) {
            EXPECT_FALSE(
                dialog.findChild<QWidget *>(u"edMFUNVersionPartad"_s)->isVisibleTo(&dialog));
            // The stored code is RG1 and the one typed is rg1, so the duplicate is found
            // regardless of case. The message repeats the code as it was typed.
            type(dialog.findChild<QLineEdit *>(u"edPersonCode"_s), u"rg1"_s);
            dynamic_cast<TfrmDirectoryItemBase &>(dialog).DataSource().UpdateRecord();
            // Called here and not by inEditor, since the refusal is the expected outcome. The
            // editor is then cancelled and no second row is stored.
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible());
            return false;
        });
    });
    EXPECT_TRUE(m_messages->Shown().join(u'|').contains(
        u"Запись с таким кодом регистратора «rg1»\rуже присутсвует в справочнике.\rУкажите "
        u"другой код."_s))
        << m_messages->Shown().join(u" | "_s).toStdString();

    withWindow(dtRegistrators, [&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"RG1"_s));
        inEditor(window, false, {}, [&](QDialog &dialog) {
            // Changed in the editor before the questionnaire opens, so the restore has an unsaved
            // change to preserve.
            dialog.findChild<QCheckBox *>(u"cbSedParticipant"_s)->click();
            test::WhenModalShown([](QDialog *anketa) {
                auto *item = dynamic_cast<TfrmDirectoryItemBase *>(anketa);
                ASSERT_NE(item, nullptr);
                TDataSet &row = *item->DataSource().DataSet();
                EnsureEditState(row);
                row.FieldByName(u"short_name"_s).SetValue(u"Из анкеты"_s);
                // As with the depositor, the new name is posted before the cancel, so it is the
                // restore and not a dropped edit that brings the old name back.
                row.Post();
                anketa->reject();
            });
            dynamic_cast<TfrmDirectoryItemRegistrator &>(dialog).btAnketClick();
            return true;
        });
    });
    // The name is back to the stored one, while the box ticked before the questionnaire is saved
    // as Y. Cancelling must undo the questionnaire's changes only, not those made in the editor
    // earlier.
    EXPECT_EQ(column(u"select short_name || '/' || sedparticipant from persons "
                     "where person_code = 'RG1'"_s),
              QStringList{u"Регистратор/Y"_s});
}

INSTANTIATE_TEST_SUITE_P(Databases, DirectoryItems,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// General agreements: the depository's "1QVT" with its text, the user's "OWN1" (rouble TR01,
// currency TR02, signed by D1) and "REF1", which a transit document refers to. The desktop's
// application is a stand-in that appends to the document it is handed.
class Agreements : public DirectoryItems
{
protected:
    // Adds three agreements and their dependent rows, and puts a recorder in place of the
    // desktop's application. The replacements made here are undone in TearDown.
    void SetUp() override
    {
        DirectoryItems::SetUp();
        if (IsSkipped())
            return;
        Exec(u"insert into order_codes (order_type_id, doc_type, order_name) values "
             "('TR01', 'TRANZIT', 'Договор рублевый'), ('TR02', 'TRANZIT', 'Договор валютный')"_s);
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
             "(901, 'TR01', 'Y'), (902, 'TR02', 'Y')"_s);
        Exec(u"insert into tranzit_agrement_text (agrement_code, name, status) values "
             "('1QVT', 'Соглашение ЖВТ', 'A'), ('OWN1', 'Свое', 'A'), ('REF1', 'С документами', 'A')"_s);
        QTemporaryDir dir;
        // ZipFileToBytes takes a file name, so the document is written to disk and closed before
        // it is packed.
        QFile document(dir.filePath(u"ELAP.doc"_s));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(kDocument);
        document.close();
        m_stored = ZipFileToBytes(document.fileName());
        // There is no condition, so all three agreements get the same stored text. Its bytes are
        // kept in m_stored to tell later whether a text was left untouched.
        Exec(u"update tranzit_agrement_text set file_text = :b"_s, {{u"b"_s, m_stored}});
        Exec(u"insert into trzt_agr_order_rel (agrement_code, order_type_id, relation_type) "
             "values ('OWN1', 'TR01', 'RUB'), ('OWN1', 'TR02', 'CUR')"_s);
        Exec(u"insert into trzt_agr_contragents (agrement_code, person_code, commentary) values "
             "('OWN1', 'D1', 'подписано')"_s);
        // Only the reference is stored, under document id 5; it is what makes REF1 an agreement
        // that may not be deleted.
        Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agrement_code) values (5, 'REF1')"_s);
        // Answers at once that editing is finished, so that no test waits for a user. The handler
        // that was set before is kept and put back in TearDown.
        m_previousDone = SetWordEditDone([](const QString &) { return true; });
        // Receives the name of each file handed to the desktop. It notes whether the owner may
        // write to it, and only then appends the closing text, so a read-only file stays as it
        // was. The flag always describes the file handed over last.
        m_desktop = std::make_unique<test::DesktopRecorder>([this](const QString &fileName) {
            m_handedWritable = (QFile::permissions(fileName) & QFile::WriteOwner) != 0;
            QFile file(fileName);
            if (m_handedWritable && file.open(QIODevice::Append))
                file.write(" edited}");
        });
    }
    void TearDown() override
    {
        // The recorder's callback uses this fixture, so it goes first, before the earlier handler
        // is put back and the base fixture is torn down.
        m_desktop.reset();
        SetWordEditDone(std::move(m_previousDone));
        DirectoryItems::TearDown();
    }
    void locate(TfrmDirectory &window, const QString &code)
    {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"agrement_code"_s, code));
    }
    // Sets the two document types in their edits. They are not fields of the agreement's row but
    // rows in trzt_agr_order_rel, so a test that fills the row must set them separately.
    static void setTypes(QDialog &dialog, const QString &rouble, const QString &currency)
    {
        dialog.findChild<QLineEdit *>(u"order_rur"_s)->setText(rouble);
        dialog.findChild<QLineEdit *>(u"order_cur"_s)->setText(currency);
    }
    // Shows the three tables as one sorted list. The prefixes keep them apart and in the order P,
    // R, T: participants, type relations, then the agreements themselves. A test can thus compare
    // everything a save may touch at once, for example R:OWN1/TR01/RUB.
    QStringList state() const
    {
        return column(u"select 'T:' || agrement_code || '/' || coalesce(name, '') from "
                      "tranzit_agrement_text union all "
                      "select 'R:' || agrement_code || '/' || order_type_id || '/' || "
                      "relation_type from trzt_agr_order_rel union all "
                      "select 'P:' || agrement_code || '/' || person_code from "
                      "trzt_agr_contragents order by 1"_s);
    }

    // The opening brace is left unclosed on purpose: the text the recorder appends ends in the
    // closing one, so an edited document is recognised by its end.
    static constexpr char kDocument[] = "{\\rtf1\\ansi agreement";
    QByteArray m_stored; // the texts as stored at first: zipped
    TWordEditDone m_previousDone;
    // The desktop's word processor: what it was handed, in order.
    std::unique_ptr<test::DesktopRecorder> m_desktop;
    bool m_handedWritable = false;
};

// Each check of a user's agreement blocks OK with its text, the first failing one winning.
TEST_P(Agreements, AUsersAgreementIsChecked)
{
    // The content of one agreement and the text it must be refused with. The flag tells whether a
    // document is attached.
    struct Case
    {
        QString code, name, rouble, currency;
        bool text;
        QString error;
    };
    // Each case gets past the checks of those above it and fails the next one. The last has no
    // rouble type but a currency one, so a single type is enough to reach the check for the
    // document.
    const Case cases[] = {
        {{}, u"Имя"_s, u"TR01"_s, {}, true, u"Укажите код соглашения!"_s},
        {u"2AB"_s, u"Имя"_s, u"TR01"_s, {}, true, u"Код соглашения не должен начинаться с цифры!"_s},
        {u"AB"_s, {}, u"TR01"_s, {}, true, u"Укажите описание!"_s},
        {u"AB"_s, u"Имя"_s, {}, {}, true, u"Укажите тип транзитного документа!"_s},
        {u"AB"_s, u"Имя"_s, u"TR01"_s, u"TR01"_s, true,
         u"Рублевый и валютный макеты не должны совпадать!"_s},
        {u"AB"_s, u"Имя"_s, {}, u"TR02"_s, false, u"Введите сам текст генерального соглашения!"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Messages pile up over the loop, so the size is noted and only those of the current case
        // are looked at.
        const qsizetype before = m_messages->Shown().size();
        withWindow(dtTrztAgreement, [&](TfrmDirectory &window) {
            inEditor(window, true, {}, [&](QDialog &dialog) {
                auto &editor = dynamic_cast<TTranzit_Agr_Text_EditF &>(dialog);
                TDataSet &row = *editor.DataSource().DataSet();
                // A new agreement starts with status A, without anything having been entered.
                EXPECT_EQ(row.FieldByName(u"status"_s).AsString(), u"A"_s);
                row.FieldByName(u"agrement_code"_s).SetValue(c.code);
                row.FieldByName(u"name"_s).SetValue(c.name);
                if (c.text)
                    row.FieldByName(u"file_text"_s).SetValue(QByteArray(kDocument));
                editor.DataSource().Refresh();
                // Comes after the refresh, which shows the row's fields; the types are not among
                // them and are put in last.
                setTypes(dialog, c.rouble, c.currency);
                // Accepted directly because each case must be refused. The editor stays open and
                // is then cancelled through the false returned.
                dialog.accept();
                EXPECT_TRUE(dialog.isVisible());
                return false;
            });
        });
        const QStringList shown = m_messages->Shown().mid(before);
        // Compares the end of the first message only, which leaves room for a heading before the
        // text.
        EXPECT_TRUE(shown.value(0).endsWith(c.error))
            << shown.join(u" | "_s).toStdString();
    }
    // Still the three agreements of the fixture: none of the refused ones has been stored.
    EXPECT_EQ(column(u"select count(*) from tranzit_agrement_text"_s), QStringList{u"3"_s});
}

// A renamed agreement takes its participants and type relations along in the same save; a
// participant is added through its dialog, an empty code refused there.
TEST_P(Agreements, ARenameMovesParticipantsAndRelations)
{
    withWindow(dtTrztAgreement, [&](TfrmDirectory &window) {
        locate(window, u"OWN1"_s);
        inEditor(window, false, u"agreement"_s, [&](QDialog &dialog) {
            auto &editor = dynamic_cast<TTranzit_Agr_Text_EditF &>(dialog);
            EXPECT_EQ(dialog.findChild<QLineEdit *>(u"order_rur"_s)->text(), u"TR01"_s);
            EXPECT_EQ(dialog.findChild<QLineEdit *>(u"edOrderCurName"_s)->text(),
                      u"Договор валютный"_s);
            EXPECT_EQ(editor.Participants().RecordCount(), 1);
            // Drives the participant dialog that opens from the agreement's editor. The first OK
            // comes with an empty code and must leave the dialog open; after filling in, the
            // second one closes it.
            test::WhenModalShown([&](QDialog *persons) {
                m_shots.SaveWithTitleBar(*persons, u"agreement_participant"_s);
                auto &form = dynamic_cast<TDirectory_Trzt_Agr_PersF &>(*persons);
                form.BtnOKClick();
                EXPECT_TRUE(persons->isVisible());
                type(persons->findChild<QLineEdit *>(u"cePersonCode"_s), u"O'K"_s);
                type(persons->findChild<QLineEdit *>(u"edCommentary"_s), u"новый"_s);
                form.BtnOKClick();
            });
            // Called with true it opens the dialog for a new participant, so the list grows from
            // one row to two.
            editor.bt_EditClick(true);
            EXPECT_EQ(editor.Participants().RecordCount(), 2);
            // Finding the row also makes it the current one, which the next check relies on when
            // it reads the name. That name was not typed; it belongs to the person O'K.
            EXPECT_TRUE(editor.Participants().Locate(u"person_code"_s, u"O'K"_s));
            EXPECT_EQ(editor.Participants().FieldByName(u"short_name"_s).AsString(),
                      u"Свой депонент"_s);
            // The code is changed after the participant was added, so both the stored participant
            // and the still unsaved one have to move to OWN2.
            type(dialog.findChild<QLineEdit *>(u"edAgrCode"_s), u"OWN2"_s);
            // TR02 moves from the currency side to the rouble side and the currency type is
            // emptied. Two relations must shrink to one, with its kind changed.
            setTypes(dialog, u"TR02"_s, {});
            return true;
        });
    });
    EXPECT_TRUE(m_messages->Shown().contains(
        u"Обязательное поле \"Депозитарный код\" должно быть заполнено"_s));
    // Nothing is left under OWN1 in any of the three tables, and the other two agreements are as
    // before.
    EXPECT_EQ(state(), (QStringList{u"P:OWN2/D1"_s, u"P:OWN2/O'K"_s, u"R:OWN2/TR02/RUB"_s,
                                    u"T:1QVT/Соглашение ЖВТ"_s, u"T:OWN2/Свое"_s,
                                    u"T:REF1/С документами"_s}));
}

// The depository's agreement is only viewed and never deleted; neither is one a transit
// document refers to; a user's agreement goes with its participants and relations.
TEST_P(Agreements, TheDepositorysAndReferencedAgreementsStay)
{
    QStringList refusals;
    withWindow(dtTrztAgreement, [&](TfrmDirectory &window) {
        locate(window, u"1QVT"_s);
        inEditor(window, false, u"agreement_depository"_s, [&](QDialog &dialog) {
            // The fields for code and types are off, and so is the button that adds participants.
            for (const char *name : {"edAgrCode", "order_rur", "order_cur", "bt_Add"})
                EXPECT_FALSE(dialog.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled())
                    << name;
            return false;
        });
        // Both deletions are confirmed first and then refused by an exception, so the rule is
        // applied after the user's answer. The two refusals must come with different reasons, in
        // this order.
        for (const QString &code : {u"1QVT"_s, u"REF1"_s}) {
            locate(window, code);
            m_messages->QueueAnswer(IDYES);
            try {
                window.btDelClick();
                ADD_FAILURE() << "deleted " << code.toStdString();
            } catch (const Exception &e) {
                refusals << e.Message();
            }
            // The row must still be in the window too. Its OK comes later, and a row missing there
            // would be deleted by the save.
            EXPECT_TRUE(window.GetDataSet()->Locate(u"agrement_code"_s, code));
        }
        // Deleting OWN1 in the same window shows that the two refusals before have not left it
        // unable to delete.
        locate(window, u"OWN1"_s);
        m_messages->QueueAnswer(IDYES);
        window.btDelClick();
    });
    EXPECT_EQ(refusals, (QStringList{u"Генеральные соглашения ЖВТ не подлежат удалению! Измените "
                                     u"статус, если не хотите использовать."_s,
                                     u"Существуют документы, соответствующие Генеральному "
                                     u"соглашению! Измените статус, если не хотите использовать."_s}));
    // The participant and both type relations of OWN1 are gone with it; only the rows of the other
    // agreements remain.
    EXPECT_EQ(state(), (QStringList{u"T:1QVT/Соглашение ЖВТ"_s, u"T:REF1/С документами"_s}));
}

// A save that fails in one table writes none of the three.
TEST_P(Agreements, AFailedSaveLeavesAllThreeTables)
{
    const QStringList before = state();
    // The exception comes from the window's OK at the end of withWindow, when the rows are
    // written. The editor itself closes normally, and its rename is then still only in the
    // window's rows.
    EXPECT_ANY_THROW(withWindow(dtTrztAgreement, [&](TfrmDirectory &window) {
        locate(window, u"OWN1"_s);
        inEditor(window, false, {}, [&](QDialog &dialog) {
            type(dialog.findChild<QLineEdit *>(u"edAgrCode"_s), u"OWN3"_s);
            return true;
        });
        // Another workstation takes the key the relation moves to.
        Exec(u"insert into trzt_agr_order_rel (agrement_code, order_type_id, relation_type) "
             "values ('OWN3', 'TR01', 'CUR')"_s);
    }));
    QStringList expected = before;
    // The one difference is the row inserted from outside. Sorted, it follows the participant of
    // OWN1 and its two relations, hence position 3. The agreement, its participant and its
    // relations all keep the code OWN1.
    expected.insert(3, u"R:OWN3/TR01/CUR"_s);
    EXPECT_EQ(state(), expected);
}

// The text goes through the desktop's application: stored back as a one-entry zip of the
// edited document; the depository's text is handed read-only and stores nothing; the form
// shows its body again afterwards and no working file stays.
TEST_P(Agreements, TheTextRoundTripsThroughTheDesktopApplication)
{
    withWindow(dtTrztAgreement, [&](TfrmDirectory &window) {
        locate(window, u"OWN1"_s);
        inEditor(window, false, {}, [&](QDialog &dialog) {
            // Hands the text to the desktop. The recorder has changed the file by the time the
            // call returns, so the edited text can be checked once the window is saved.
            dynamic_cast<TTranzit_Agr_Text_EditF &>(dialog).btnNewClick();
            EXPECT_TRUE(dialog.findChild<QWidget *>(u"edAgrCode"_s)->isVisibleTo(&dialog));
            // Accepted, so the edited text is saved with the window; the depository's agreement
            // below is cancelled.
            return true;
        });
        EXPECT_TRUE(m_handedWritable);
        locate(window, u"1QVT"_s);
        inEditor(window, false, {}, [&](QDialog &dialog) {
            dynamic_cast<TTranzit_Agr_Text_EditF &>(dialog).btnNewClick();
            return false;
        });
        EXPECT_FALSE(m_handedWritable);
    });
    // One file for each agreement. The first is the user's, and it must no longer exist once the
    // editing is over.
    ASSERT_EQ(m_desktop->opened().size(), 2);
    EXPECT_FALSE(QFile::exists(m_desktop->opened().front()));
    QSqlQuery query(m_db->db());
    ASSERT_TRUE(query.exec(u"select agrement_code, file_text from tranzit_agrement_text "
                           "where agrement_code in ('1QVT', 'OWN1') order by 1"_s));
    ASSERT_TRUE(query.next());
    // The code beginning with a digit sorts first, so this is the depository's text, still byte
    // for byte what the fixture stored.
    EXPECT_EQ(query.value(1).toByteArray(), m_stored);
    ASSERT_TRUE(query.next());
    // The second row is the user's agreement: unpacked, it gives the original document followed by
    // what the recorder appended, so the edit was stored once and packed again as a single entry.
    EXPECT_EQ(unzipOnlyEntry(query.value(1).toByteArray()), QByteArray(kDocument) + " edited}");
}

INSTANTIATE_TEST_SUITE_P(Databases, Agreements,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
