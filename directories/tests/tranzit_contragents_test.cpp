/*
 * Drives the editor of transit participants against a test database, first as a form by itself and
 * then opened from its directory window. The tests seed rows with SQL, bind the form to the
 * participants' data set, act on it and read the tables back. Certificates and their powers of
 * attorney are one XML text in the participant's row, while documents and accounts are rows of
 * their own tied to its number, so cancel and delete have to cover three tables. Dialogs block
 * until closed, so their handlers and message answers must be set up before the call that opens
 * them.
 */
#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>
#include <directories/plugins/directory_plugins.h>
#include <directories/tranzit/tranzit_contragent_items.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>

#include <documents/tests/doc_test_database.h>
#include <exchange/participants/tranzit_contragents_data.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <ui/edits/date_edit.h>
#include <ui/grid/filtered_grid.h>
#include <foundation/widgets/data/dataset_model.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Participant "P1" (7) holds two certificates, the second with two powers of attorney, a
// registration document and an account; "P2" (8) has nothing.
const QString kCerts =
    u"<certs><cert><name>CN=Первый</name></cert><cert><name>CN=Второй</name>"
    "<dover><dover_num>12/1</dover_num><dover_date>10.01.2010</dover_date>"
    "<dover_end_date>31.12.2010</dover_end_date></dover>"
    "<dover><dover_num>12/2</dover_num><dover_date>01.01.2011</dover_date>"
    "<dover_end_date></dover_end_date></dover></cert></certs>"_s;

class TranzitContragents : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // The base may have skipped the test, and its skip doesn't leave this method; without the
        // return the inserts would run with no database.
        if (IsSkipped())
            return;
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', 1, 'Y')"_s);
        // P2 has no person_type and no exclude_group_send, which gives the form's defaults
        // something to fill.
        Exec(u"insert into tranzit_contragents (person_code, name, check_type_name, "
             "check_type_doc, person_type, tranzit_contragent_id, encrypted_type, "
             "exclude_group_send, certificates) values "
             "('P1', 'АО \"Первый\"', '1', '2', 'LEGL', 7, 'CLS', 'N', :certs), "
             "('P2', 'ООО Второй', '0', '0', null, 8, 'OPN', null, null)"_s,
             {{u"certs"_s, kCerts}});
        // Both documents carry person_id 7, but the second has person_type DR and so belongs to
        // someone else. Cancelling or deleting participant 7 must leave it alone.
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num, doc_date, org) values "
             "(30, 7, 'DC', 'OGRN', '1027700000001', '2002-07-01', 'МИФНС'), "
             "(31, 7, 'DR', 'OGRN', 'a contragent''s', null, null)"_s);
        Exec(u"insert into tranzit_contragent_accounts (account_id, tranzit_contragent_id, "
             "account_code, reestr_code) values (40, 7, 'LS-1', 'R1')"_s);
        // New rows take their numbers from these counters. Starting at 1000 keeps them clear of
        // the seeded 7, 8, 30, 31 and 40.
        for (const char *key : {"tranzit_contragent_id", "account_id", "person_reg_doc_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        RegisterDirectoryEditors();
    }
    void TearDown() override
    {
        // The counter list is held outside the fixture, so it is dropped before the base tears
        // down the database it was filled from; otherwise it could carry over into the next test.
        FreeCounterList();
        DocStoreTest::TearDown();
    }
    QStringList column(const QString &sql) const
    {
        // The result of exec isn't checked. A faulty statement gives an empty list and shows up as
        // a mismatch with the expected rows.
        QStringList out;
        QSqlQuery query(m_db->db());
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
        return out;
    }
    // The tree as lines: a certificate's name, its powers of attorney indented.
    static QStringList tree(const TfrmDirectoryItemTrztContragents &form)
    {
        QStringList lines;
        const QTreeWidget &view = *form.tvCerts();
        for (int i = 0; i < view.topLevelItemCount(); ++i) {
            const QTreeWidgetItem &cert = *view.topLevelItem(i);
            lines << cert.text(0);
            // The three columns are joined by blanks even when one is empty, so a missing end date
            // leaves a blank at the end of the line, as in "  12/2 01.01.2011 ".
            for (int d = 0; d < cert.childCount(); ++d)
                lines << u"  "_s + cert.child(d)->text(0) + u" "_s + cert.child(d)->text(1) +
                             u" "_s + cert.child(d)->text(2);
        }
        return lines;
    }
    // A form over participant code of data, not shown.
    std::unique_ptr<TfrmDirectoryItemTrztContragents> form(TDBTranzitContragents &data,
                                                           const QString &code)
    {
        // The row has to be found first, because the next statement reads the number from the
        // current row and passes it on as the index before the form is bound.
        EXPECT_TRUE(data.Participants().Locate(u"person_code"_s, code));
        data.IndexList().SetIndex(
            u"tranzit_contragent_id"_s,
            data.Participants().FieldByName(u"tranzit_contragent_id"_s).AsInteger());
        auto made = std::make_unique<TfrmDirectoryItemTrztContragents>();
        // The form works on the caller's data set, so data must outlive the returned form.
        made->SetDataSet(&data.Participants());
        return made;
    }
    static bool closeWith(TfrmDirectoryItemTrztContragents &form, bool accept)
    {
        // The handler closes the dialog as soon as it shows. A question asked on closing needs its
        // answer queued before this helper is called.
        test::WhenModalShown([accept](QDialog *dialog) {
            accept ? dialog->accept() : dialog->reject();
        });
        return form.Execute();
    }

    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// What kCerts looks like in the form: two certificates, with both powers of attorney under the
// second.
const QStringList kTree{u"CN=Первый"_s, u"CN=Второй"_s, u"  12/1 10.01.2010 31.12.2010"_s,
                        u"  12/2 01.01.2011 "_s};

// The certificates of the row show as a tree; accepting after a change writes the same tree
// back, and without certificates the column holds null.
TEST_P(TranzitContragents, CertificateTreeRoundTrip)
{
    // The change is made on a form that isn't shown yet; accepting it comes later, in the loop.
    // When stored is false the column must hold null.
    struct Case
    {
        const char *name;
        std::function<void(TfrmDirectoryItemTrztContragents &)> change;
        QStringList tree; // after the change, read back from the column
        bool stored;      // the column holds a text
    };
    const Case cases[] = {
        {"a changed name",
         [](TfrmDirectoryItemTrztContragents &form) {
             // The row is reached through the open data object and not through the form. The
             // certificates aren't touched here, so saving a new name must leave their tree as it
             // was.
             TDataSet &row = OpenTranzitContragents()->Participants();
             row.Edit();
             row.FieldByName(u"name"_s).SetValue(u"АО «Первый»"_s);
             row.Post();
             Q_UNUSED(form);
         },
         kTree, true},
        {"a power of attorney added to the first certificate",
         [](TfrmDirectoryItemTrztContragents &form) {
             // The hook takes the place of the dialog: it fills in the values and returns true as
             // if accepted. The null end date gives the line "  77 03.02.2011 ".
             form.EditDover = [](TDoverParams &params) {
                 params = {u"77"_s, QDate(2011, 2, 3), QDate()};
                 return true;
             };
             // The current item decides which certificate gets the new entry. It is the first, so
             // the new line comes between kTree[0] and kTree[1].
             form.tvCerts()->setCurrentItem(form.tvCerts()->topLevelItem(0));
             form.btnAddDoverClick();
         },
         QStringList{kTree[0], u"  77 03.02.2011 "_s, kTree[1], kTree[2], kTree[3]}, true},
        {"every certificate removed",
         [this](TfrmDirectoryItemTrztContragents &form) {
             // Index 0 is right both times, because after the first removal the second certificate
             // moves up. Each removal asks first, so its Yes is queued ahead, and the second takes
             // its powers of attorney with it.
             for (int i = 0; i < 2; ++i) {
                 m_messages->QueueAnswer(IDYES);
                 form.tvCerts()->setCurrentItem(form.tvCerts()->topLevelItem(0));
                 form.btnDeleteClick();
             }
         },
         QStringList(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has rewritten the column, so it is put back before the data object below
        // loads the row.
        Exec(u"update tranzit_contragents set certificates = :c where person_code = 'P1'"_s,
             {{u"c"_s, kCerts}});
        TDBTranzitContragents data;
        auto shown = form(data, u"P1"_s);
        EXPECT_EQ(tree(*shown), kTree);
        c.change(*shown);
        ASSERT_TRUE(closeWith(*shown, true));
        EXPECT_TRUE(shown->IsModified());
        // Accepting changes the data set; the table is read after ApplyUpdates has sent the
        // changes on.
        data.ApplyUpdates();
        // The test on null matters: an empty text left in the column would count as 1 and fail the
        // last case.
        EXPECT_EQ(Value(u"select count(*) from tranzit_contragents where person_code = 'P1' "
                        "and certificates is not null"_s)
                      .toInt(),
                  c.stored ? 1 : 0);
        // A second data object loads the row from the database, so the tree compared is the stored
        // one and not what the first form still holds.
        TDBTranzitContragents again;
        EXPECT_EQ(tree(*form(again, u"P1"_s)), c.tree);
    }
}

// Cancel after changes puts the participant, its documents and its accounts back; a new row
// gets "LEGL" and exclude_group_send "N" when it lacks them.
TEST_P(TranzitContragents, CancelRestoresTheParticipant)
{
    TDBTranzitContragents data;
    {
        // Binding the form is enough to fill the defaults; it is not shown here. The inner block
        // destroys the form before the updates are cancelled beneath it.
        auto shown = form(data, u"P2"_s);
        EXPECT_EQ(data.Participants().FieldByName(u"person_type"_s).AsString(), u"LEGL"_s);
        EXPECT_EQ(data.Participants().FieldByName(u"exclude_group_send"_s).AsString(), u"N"_s);
        EXPECT_FALSE(shown->cbExcludeGroupSend()->isChecked());
        EXPECT_EQ(shown->cbEncryptedType()->currentText(), u"Открытый конверт"_s);
    }
    // Drops the defaults just filled into P2, so the same data object starts on P1 with nothing
    // pending.
    data.CancelUpdates();
    auto shown = form(data, u"P1"_s);
    m_shots.SaveWithTitleBar(*shown, u"tranzit_contragent_form"_s);
    // AppendRow leaves the new row current and open for editing, so the fields can be set through
    // the data set right after it.
    shown->frmAccounts()->AppendRow();
    data.Accounts().FieldByName(u"account_code"_s).SetValue(u"LS-NEW"_s);
    data.Accounts().Post();
    shown->frmPersonRegDocs()->AppendRow();
    data.RegDocs().FieldByName(u"doc_num"_s).SetValue(u"999"_s);
    data.RegDocs().Post();
    // An existing account is changed besides the added rows, so the cancel has to restore old
    // values as well as remove new rows.
    data.Accounts().Locate(u"account_code"_s, u"LS-1"_s);
    data.Accounts().Edit();
    data.Accounts().FieldByName(u"reestr_code"_s).SetValue(u"CHANGED"_s);
    data.Accounts().Post();
    m_messages->QueueAnswer(IDNO); // "Сохранить?"
    EXPECT_FALSE(closeWith(*shown, false));
    // Called after the cancel on purpose. It would write whatever was still pending, so unchanged
    // tables prove that the form took its edits back and didn't merely leave them unsent.
    data.ApplyUpdates();
    EXPECT_EQ(column(u"select account_code || '/' || reestr_code from tranzit_contragent_accounts"_s),
              QStringList{u"LS-1/R1"_s});
    EXPECT_EQ(column(u"select person_id || '/' || person_type || '/' || doc_num "
                     "from person_reg_docs order by doc_num"_s),
              (QStringList{u"7/DC/1027700000001"_s, u"7/DR/a contragent's"_s}));
    // The text is the same to the letter. Saving a changed certificate writes the empty end date
    // in another form, so equality also shows that the column wasn't rewritten.
    EXPECT_EQ(Value(u"select certificates from tranzit_contragents where person_code = 'P1'"_s)
                  .toString(),
              kCerts);
}

// The power-of-attorney dialog wants at least one value and asks about a missing end date.
TEST_P(TranzitContragents, DoverDialogRules)
{
    struct Case
    {
        const char *name;
        TDoverParams params;
        int answer; // to the question about the end date; 0: none asked
        bool closes;
        QString told;
    };
    // The carriage returns are part of the messages, and the comparison below is exact.
    const QString empty = u"Хотя бы одно из полей «Номер доверенности», «Дата выдачи "
                          "доверенности», \r«Дата окончания срока действия доверенности» должно "
                          "быть заполнено!"_s;
    const QString noEnd = u"Не введена «Дата окончания срока действия доверенности». \rКонтроль "
                          "на окончание действия доверенности будет невозможен! Исправить?"_s;
    // The third case has a number and no dates at all: one value is enough, and just the missing
    // end date leads to a question. Answering Yes keeps the dialog open for the correction, No
    // lets it close.
    const Case cases[] = {
        {"nothing", {}, 0, false, empty},
        {"no end date, correct it", {u"1"_s, QDate(2011, 1, 1), QDate()}, IDYES, false, noEnd},
        {"no end date, go on", {u"1"_s, QDate(), QDate()}, IDNO, true, noEnd},
        {"all", {u"1"_s, QDate(2011, 1, 1), QDate(2011, 12, 31)}, 0, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmEditDoverParam dialog;
        dialog.SetParams(c.params);
        if (c.answer)
            m_messages->QueueAnswer(c.answer);
        // The list of shown messages grows over the whole loop, so the size taken here cuts off
        // those of earlier cases.
        const qsizetype before = m_messages->Shown().size();
        // The dialog is shown without a modal run, so accept can be called directly and a refusal
        // is seen by the dialog staying visible.
        dialog.show();
        dialog.accept();
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_EQ(m_messages->Shown().mid(before),
                  c.told.isEmpty() ? QStringList() : QStringList{c.told});
        if (c.closes)
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        else
            m_shots.SaveWithTitleBar(dialog, u"dover_dialog"_s);
    }
}

// The plug-in in its window: caption, columns and the sending method by name; a cancelled new
// participant is gone, an accepted one is written with its defaults; a deleted participant
// takes its documents and accounts.
TEST_P(TranzitContragents, PluginAddsAndDeletesParticipants)
{
    // The tests that go through the directory window grant this permission before it opens; those
    // that use the form directly do without it.
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    // Sets up the handler for the next form and returns at once. It must be called before
    // btAddClick, which doesn't return until that form is closed.
    const auto nextForm = [this](bool accept) {
        test::WhenModalShown([this, accept](QDialog *dialog) {
            auto *form = qobject_cast<TfrmDirectoryItemTrztContragents *>(dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), u"Параметры участника транзита"_s);
            if (accept) {
                TDataSet &row = OpenTranzitContragents()->Participants();
                row.Edit();
                row.FieldByName(u"person_code"_s).SetValue(u"P3"_s);
                // The stray blanks and the angled quotes are deliberate. The name is stored as ЗАО
                // "Третий", with the ends trimmed, the double blank made single and the quotes
                // made straight.
                row.FieldByName(u"name"_s).SetValue(u" ЗАО  «Третий» "_s);
                row.Post();
                form->accept();
                // A refused accept would leave the modal run waiting forever. The failure is
                // recorded with the messages shown, then the form is rejected so the test can end.
                if (form->isVisible()) {
                    ADD_FAILURE() << m_messages->Shown().join(u" | "_s).toStdString();
                    m_messages->QueueAnswer(IDNO);
                    form->reject();
                }
                return;
            }
            m_messages->QueueAnswer(IDNO);
            form->reject();
        });
    };
    test::WhenModalShown([&](QDialog *dialog) {
        auto &window = *qobject_cast<TfrmDirectory *>(dialog);
        EXPECT_EQ(window.windowTitle(), u"Участники транзита"_s);
        EXPECT_EQ(window.Grid().GetColumnCaption(u"name"_s), u"Наименование организации"_s);
        TDataSet &rows = *window.GetDataSet();
        // The column stores the code CLS; the display text is the name shown to the user.
        EXPECT_EQ(rows.FieldByName(u"encrypted_type"_s).DisplayText(), u"Закрытый конверт"_s);
        m_shots.SaveWithTitleBar(window, u"tranzit_contragents_dir"_s);
        const int before = rows.RecordCount();
        nextForm(false);
        window.btAddClick(nullptr);
        EXPECT_EQ(rows.RecordCount(), before);
        nextForm(true);
        window.btAddClick(nullptr);
        EXPECT_EQ(rows.RecordCount(), before + 1);
        // Deleting acts on the current row, and adding P3 has moved it, so P1 is looked up again
        // first.
        ASSERT_TRUE(rows.Locate(u"person_code"_s, u"P1"_s));
        m_messages->QueueAnswer(IDYES);
        window.btDelClick();
        window.accept();
    });
    ShowDirectory(dtTranzitContragents);
    // Nulls are read as "-", so P2 gives OPN00-: the method OPN, two zeros and no group flag. It
    // was not edited and keeps its nulls. P3 gives SET11N, the defaults of a new participant, and
    // P1 is gone.
    EXPECT_EQ(column(u"select person_code || '/' || name || '/' || coalesce(person_type, '-') "
                     "|| '/' || encrypted_type || check_type_name || check_type_doc || "
                     "coalesce(exclude_group_send, '-') from tranzit_contragents "
                     "order by person_code"_s),
              (QStringList{u"P2/ООО Второй/-/OPN00-"_s,
                           u"P3/ЗАО \"Третий\"/LEGL/SET11N"_s}));
    EXPECT_EQ(Value(u"select count(*) from tranzit_contragent_accounts"_s).toInt(), 0);
    // The document of type DR stays although its person_id is 7 too, so the delete goes by number
    // and person type together.
    EXPECT_EQ(column(u"select person_type from person_reg_docs"_s), QStringList{u"DR"_s});
}

// The participant code as a clerk enters it, through the directory window: on a new
// participant the code typed first, or chosen first from "Депоненты", is kept and saved with the
// name the lookup finds; editing a participant whose code the depositors' directory names
// otherwise keeps the stored name, also when only its certificate changes.
TEST_P(TranzitContragents, TheCodeIsKeptAsEnteredAndTheStoredNameAsStored)
{
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    // P1 is a depositor too, under another name; the two new ones have their full names.
    Exec(u"insert into persons (person_code, short_name, name, is_deponent) values "
         "('P1', 'Первый', null, 'Y'), ('DEP000000009', 'Девятый', 'ООО «Девятый»', 'Y'), "
         "('DEP000000010', 'Десятый', 'ООО «Десятый»', 'Y')"_s);
    // The enter step runs while the form is open inside the directory window. An empty shot name
    // skips the picture and the size check.
    struct Case
    {
        const char *name;
        bool added; // a new participant, else P1 edited
        std::function<void(TfrmDirectoryItemTrztContragents &)> enter;
        QString shot;
    };
    const Case cases[] = {
        {"a new participant's code typed first", true,
         [](TfrmDirectoryItemTrztContragents &form) {
             // The keys are sent one by one, as a clerk types. The code turns to upper case on the
             // way, and the full name appears once the code matches a depositor.
             form.edPersonCode()->setFocus();
             QTest::keyClicks(form.edPersonCode(), u"dep000000009"_s);
             EXPECT_EQ(form.edPersonCode()->text(), u"DEP000000009"_s);
             EXPECT_EQ(form.edName()->text(), u"ООО «Девятый»"_s);
         },
         u"tranzit_contragent_new"_s},
        {"a new participant's code chosen first", true,
         [](TfrmDirectoryItemTrztContragents &form) {
             // A third dialog opens on top of the form here, so its handler is registered before
             // the button is triggered, which blocks until the lookup closes.
             test::WhenModalShown([](QDialog *lookup) {
                 EXPECT_EQ(lookup->windowTitle(), u"Депоненты"_s);
                 auto *grid = lookup->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
                 ASSERT_NE(grid, nullptr);
                 ASSERT_TRUE(grid->DataSet()->Locate(u"person_code"_s, u"DEP000000010"_s));
                 lookup->accept();
             });
             form.edPersonCode()->findChild<QAction *>(u"btnSelect"_s)->trigger();
             EXPECT_EQ(form.edPersonCode()->text(), u"DEP000000010"_s);
             EXPECT_EQ(form.edName()->text(), u"ООО «Десятый»"_s);
         },
         {}},
        {"P1 with only its certificate changed", false,
         [](TfrmDirectoryItemTrztContragents &form) {
             EXPECT_EQ(form.edName()->text(), u"АО \"Первый\""_s);
             // The hook supplies the chosen certificate's name in place of a selection dialog.
             // With the first item current, CN=Первый becomes CN=Третий.
             form.SelectParticipantCertificate = [] { return u"CN=Третий"_s; };
             form.tvCerts()->setCurrentItem(form.tvCerts()->topLevelItem(0));
             form.btnEditClick();
         },
         u"tranzit_contragent_edited"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handlers are nested: the outer one runs when the directory window shows and
        // registers the inner one for the form, before the click that opens it.
        test::WhenModalShown([&](QDialog *dialog) {
            auto &window = *qobject_cast<TfrmDirectory *>(dialog);
            test::WhenModalShown([&](QDialog *shown) {
                auto *form = qobject_cast<TfrmDirectoryItemTrztContragents *>(shown);
                ASSERT_NE(form, nullptr);
                c.enter(*form);
                if (!c.shot.isEmpty()) {
                    // Qt doesn't shrink a widget below its minimum size, so the two limits below
                    // fail if the form's layout needs more than 1280 by 800.
                    form->resize(form->size().boundedTo(QSize(1280, 800)));
                    EXPECT_TRUE(test::TShotFolder::HasContent(
                        m_shots.SaveWithTitleBar(*form, c.shot)));
                    EXPECT_LE(form->width(), 1280);
                    EXPECT_LE(form->height(), 800);
                }
                // What the form needs beside the code is there already: a new participant
                // has its defaults.
                form->accept();
                if (form->isVisible()) {
                    ADD_FAILURE() << m_messages->Shown().join(u" | "_s).toStdString();
                    m_messages->QueueAnswer(IDNO);
                    form->reject();
                }
            });
            if (c.added) {
                window.btAddClick(nullptr);
            } else {
                ASSERT_TRUE(window.GetDataSet()->Locate(u"person_code"_s, u"P1"_s));
                window.btEditClick();
            }
            window.accept();
        });
        ShowDirectory(dtTranzitContragents);
    }
    // The new names come from the depositors' full names, with straight quotes. P1 keeps its
    // stored name, not the directory's. Its certificate text has been written anew, so besides the
    // changed name the empty end date is now a self-closing element.
    EXPECT_EQ(column(u"select person_code || '/' || name || '/' || coalesce(certificates, '-') "
                     "from tranzit_contragents where person_code <> 'P2' order by person_code"_s),
              (QStringList{u"DEP000000009/ООО \"Девятый\"/-"_s,
                           u"DEP000000010/ООО \"Десятый\"/-"_s,
                           u"P1/АО \"Первый\"/"_s + QString(kCerts)
                                                  .replace(u"CN=Первый"_s, u"CN=Третий"_s)
                                                  .replace(u"<dover_end_date></dover_end_date>"_s,
                                                           u"<dover_end_date/>"_s)}));
}

INSTANTIATE_TEST_SUITE_P(Databases, TranzitContragents,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
