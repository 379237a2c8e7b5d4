// The client dialogs of the owner-list editor: a client from the owner directory, a client from
// the list the depository registered, and the per-client checks of the editor's full check.

#include <ownerlists/forms/ol_all_sec_balances.h>
#include <ownerlists/forms/ol_anketa.h>
#include <ownerlists/forms/ol_errors.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_client_tree.h>
#include <ownerlists/forms/ol_sec_balances.h>
#include <ownerlists/forms/ol_select_from_directory.h>
#include <ownerlists/forms/ol_select_from_registered.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <ownerlists/forms/tests/order62_list_test.h>

#include <directories/plugins/directory_plugins.h>
#include <directories/window/directory_form.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Runs act on the first modal dialog of class T shown from now on, from inside its event loop;
// polled, so that a dialog opened after another one closed is found too.
template <class T> void WhenShown(std::function<void(T *)> act)
{
    // The application object is the parent, so the timer outlives this function. It polls until a
    // T is the active modal widget, so the dialog has to appear while everything that act refers
    // to still exists.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, act = std::move(act)] {
        // Another modal widget fails the cast and is left alone; the next tick looks again.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The timer stops before act runs, because act may process events or open another dialog,
        // and a further tick would then call it a second time.
        timer->stop();
        // The lambda that holds act belongs to this timer's connection and is still running, so
        // the timer is deleted later and not at once.
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Corporate action 7 with reference "KD-7" registered the list of document 700: REG-C (C-1,
// 40 of SEC1), REG-D (trust account "02", D-1), REG-E and REG-F. The open list is document 500,
// an amendment ("AMND") of one security. The owner directory holds NEW-1 (one account),
// TWO-T (two account types), ONE-T (one type, two accounts) and REG-C under a newer name.
class ClientSelection : public test::Order62ListTest
{
protected:
    void SetUp() override
    {
        Order62ListTest::SetUp();
        // Without a ready base fixture there is nothing to insert into, and the watchdog is not
        // started either.
        if (!m_ready)
            return;
        // The registered list hangs on document 700, apart from the open list on document 500. The
        // tests copy clients from the first into the second.
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (70, 700, 'ADD')"_s);
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, short_name, name, individual_or_entity, "
             "account_type, account_code) values "
             "(71, 70, 'REG-C', 'REG-C', 'ADD', 'Зарегистрированный В', 'ООО Зарегистрированный В', "
             "'LEGL', '01', 'C-1'), "
             "(72, 70, 'REG-D', 'REG-D', 'ADD', 'Управляющий Г', 'ООО Управляющий Г', 'LEGL', "
             "'02', 'D-1'), "
             "(73, 70, 'REG-E', 'REG-E', 'ADD', 'Владелец Д', 'ООО Владелец Д', 'LEGL', '01', "
             "'E-1'), "
             "(74, 70, 'REG-F', 'REG-F', 'ADD', 'Владелец Е', 'ООО Владелец Е', 'LEGL', '01', "
             "'F-1')"_s);
        // REG-C has 40 and REG-D 25, so a copied quantity tells which client it came from. REG-E
        // and REG-F have no balances.
        Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, short_name, total_quantity) values "
             "(710, 71, 'SEC1', 'Бумага 1', 40), (720, 72, 'SEC1', 'Бумага 1', 25)"_s);
        // One finding belongs to REG-C and two to REG-D, a warning and an error. The
        // registered-list test counts them to see that the error table follows the picked client.
        Exec(u"insert into ol_corp_action_cklst (ol_cacklst_id, corp_action_id, doc_id, report_id, "
             "result, shareholde, error_text, field_name, field_desc) values "
             "(1, 7, 901, 2, 'E', 'REG-C', 'Неверный ИНН', 'inn', 'ИНН'), "
             "(2, 7, 901, 2, 'W', 'REG-D', 'Нет адреса', 'address', 'Адрес'), "
             "(3, 7, 901, 2, 'E', 'REG-D', 'Нет ОГРН', 'ogrn', 'ОГРН')"_s);
        // REG-C is called "Новое имя В" here and "Зарегистрированный В" in the registered list, so
        // the name in a row shows which source filled it.
        Exec(u"insert into rd_owner_list (owner_list_id, person_code, state, person_type, name, "
             "short_name, inn) values "
             "(1, 'NEW-1', 'A', 'LEGL', 'ООО Новый', 'Новый', '7700000001'), "
             "(2, 'TWO-T', 'A', 'LEGL', 'ООО Два типа', 'Два типа', '7700000002'), "
             "(3, 'ONE-T', 'A', 'LEGL', 'ООО Один тип', 'Один тип', '7700000003'), "
             "(4, 'REG-C', 'A', 'LEGL', 'ООО Новое имя В', 'Новое имя В', '7700000004')"_s);
        // The accounts cover the cases of the automatic fill: NEW-1 has one, TWO-T has one of each
        // of two types, and ONE-T has two of the same type.
        Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code) values (1, 1, '01', 'N-1'), (2, 2, '01', 'T-1'), (3, 2, '02', 'T-2'), "
             "(4, 3, '01', 'O-1'), (5, 3, '01', 'O-2'), (6, 4, '01', 'C-1')"_s);
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('ACCT', '02', '02', 'Счет доверительного управляющего', 'Y', 2, 'Y')"_s);
        // A list of check findings shown on OK would wait for the user: it is answered "go on"
        // and counted.
        m_watchdog = std::make_unique<QTimer>();
        m_watchdog->setInterval(20);
        // The modal dialog's own event loop keeps timers running, so this handler can close a list
        // while the test is blocked in the call that opened it.
        QObject::connect(m_watchdog.get(), &QTimer::timeout, [this] {
            QWidget *shown = QApplication::activeModalWidget();
            // The dialog is recognised by its full class name, namespace included. The static_cast
            // below relies on that match.
            if (shown && QByteArrayView(shown->metaObject()->className()) == "tarn::TfrmExtDialog") {
                ++m_findingLists;
                static_cast<QDialog *>(shown)->reject();
            }
        });
        m_watchdog->start();
    }

    void TearDown() override
    {
        // The watchdog goes first, so no tick can run while the base fixture is being taken down.
        m_watchdog.reset();
        Order62ListTest::TearDown();
    }

    // This hides the base method of the same name and fixes its second argument, so the tests here
    // choose just the message function.
    TDBOrder62 &openModel(const QString &messageFunction = u"AMND"_s)
    {
        return Order62ListTest::openModel(messageFunction, u"ISS-9"_s);
    }

    // A new list ("NEWM") whose current shareholder is a new client of its "ADD" folder.
    TDBOrder62 &openWithNewClient()
    {
        TDBOrder62 &model = openModel(u"NEWM"_s);
        // The folder is added before the shareholder, which has to belong to a register list.
        model.AddRegisterList(TRegisterListCategory::Add);
        model.AddShareholder(TShareholderCategory::Add, true);
        return model;
    }

    void grantDirectoryEdit()
    {
        // The tests that use this call it before they construct the dialog.
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
    }

    TfrmO62_OwnerList &openWindow()
    {
        // The model is opened first, because the window shows the open model.
        openModel();
        return showWindow();
    }

    void focusFolder(TfrmO62_OwnerList &window, int kind)
    {
        // The window reports the kind of the focused node only, so the nodes are focused one after
        // another until the kind matches. The match is left focused, ready for the button under
        // test.
        TTreeManager &tree = window.TreeManager();
        for (int i = 0; i < tree.NodeCount(); ++i) {
            tree.FocusNode(tree.GetNode(i));
            if (window.FocusedNodeKind() == kind)
                return;
        }
        // FAIL leaves this helper but not the calling test, which goes on with the last node
        // focused.
        FAIL() << "no folder of kind " << kind;
    }

    // Every shareholder of the list as "id code account category short_name".
    QStringList shareholders() const
    {
        QStringList rows;
        // Values are read by row number, not through the current record.
        m_model->ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
            const auto text = [&](const char *name) {
                return set.RowValue(row, set.FieldByName(QString::fromLatin1(name)).Index())
                    .toString()
                    .trimmed();
            };
            // The change_anket mark comes last, as in "REG-C C-1 ADD Новое имя В Y". For an
            // unmarked row the outer trim removes the blank left at the end.
            rows << QStringList{text("sh_dtl_code"), text("account_code"),
                                text("shareholder_category"), text("short_name"),
                                text("change_anket")}
                        .join(u' ')
                        .trimmed();
        });
        return rows;
    }

    // The errors of a check run: their texts.
    template <class TCheck> static QStringList errorsOf(TCheck check)
    {
        // The level of a finding is not looked at, so warnings are returned along with errors. A
        // test expecting an empty list therefore expects no finding of any level.
        SyntaxChecker().BeginCheck(nullptr);
        check();
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            errors << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return errors;
    }

    std::unique_ptr<QTimer> m_watchdog;
    // Counts the lists that the watchdog answered. A test expecting zero states that OK raised no
    // findings.
    int m_findingLists = 0;
    test::TShotFolder m_shots;
};

// A chosen client gets its account when it has exactly one type (with the account when that
// type has exactly one); a code change over quantities warns and keeps them.
TEST_P(ClientSelection, TheDirectoryDialogFillsTheAccountFromTheClientsAccounts)
{
    test::ScopedScriptedMessages messages;
    TDBOrder62 &model = openWithNewClient();
    // The same dialog serves all the cases below, so each also shows that the previous client's
    // values are gone.
    TfrmO62SelectFromDirectory dialog(nullptr, model, TSelectClientMode::Add, false);
    EXPECT_EQ(dialog.windowTitle(), u"Включение клиента в список"_s);
    EXPECT_FALSE(dialog.gbChange()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.pcMain()->tabText(0), u"Выбор клиента"_s);
    struct Case
    {
        QString code, type, account, name;
    };
    // NEW-1 fills "01" and "N-1", and TWO-T must then empty both, since its two types leave
    // nothing to choose by. ONE-T fills the type but not the account, because O-1 and O-2 both
    // fit. The unknown code empties the fields again and puts a notice in place of the name.
    const Case cases[] = {
        {u"NEW-1"_s, u"01"_s, u"N-1"_s, u"Новый"_s},
        {u"TWO-T"_s, QString(), QString(), u"Два типа"_s},
        {u"ONE-T"_s, u"01"_s, QString(), u"Один тип"_s},
        {u"NOBODY"_s, QString(), QString(), u"Клиент не определён"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        dialog.edClientCode()->setText(c.code);
        // Setting the text stands for typing; ClientCodeChosen then performs the lookup.
        dialog.ClientCodeChosen();
        EXPECT_EQ(dialog.edAccountType()->text(), c.type);
        EXPECT_EQ(dialog.edAccountCode()->text(), c.account);
        EXPECT_EQ(dialog.mmName()->toPlainText(), c.name);
    }
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u'\n').toStdString();

    // A type chosen by hand brings its single account.
    dialog.edClientCode()->setText(u"TWO-T"_s);
    dialog.ClientCodeChosen();
    // TWO-T has T-1 under "01" and T-2 under "02", so the type alone settles the account. No
    // further call is needed, as the change of text triggers the fill.
    dialog.edAccountType()->setText(u"02"_s);
    EXPECT_EQ(dialog.edAccountCode()->text(), u"T-2"_s);
    dialog.show();
    m_shots.SaveWithTitleBar(dialog, u"ol_select_from_directory_add"_s);

    TDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    model.GetDataSet(TDBOrder62::dsRests).First();
    model.AddSecBalance(false);
    // The code changes above were silent. The 15 entered here is what makes the next one warn.
    balances.FieldByName(u"total_quantity"_s).SetValue(15);
    balances.Post();
    dialog.edClientCode()->setText(u"NEW-1"_s);
    dialog.ClientCodeChosen();
    // The whole list of messages is compared, so the warning must have come exactly once.
    EXPECT_EQ(messages->Shown(),
              QStringList{u"Проверьте количество ценных бумаг у указанного лица"_s});
    EXPECT_EQ(balances.FieldByName(u"total_quantity"_s).AsInteger(), 15);
    dialog.hide();
}

// "Добавить" in the folder of new owners: the real dialog, OK refused without a code, then the
// client from the directory with its account, name and numbered code.
TEST_P(ClientSelection, TheEditorAddsAClientThroughTheDirectoryDialog)
{
    test::ScopedScriptedMessages messages;
    TfrmO62_OwnerList &window = openWindow();
    focusFolder(window, TfrmO62_OwnerList::nkAddFolder);
    QString caption;
    bool stayedOpen = false;
    // The handler is set up before btNewClick, because that call blocks while the dialog is open.
    // It stores what it sees in local variables, and these are compared after the dialog has
    // closed.
    WhenShown<TfrmO62SelectFromDirectory>([&](TfrmO62SelectFromDirectory *dialog) {
        caption = dialog->windowTitle();
        // The code is still empty, so OK must be refused. The dialog stays visible and the test
        // goes on with the same instance.
        dialog->done(QDialog::Accepted);
        stayedOpen = dialog->isVisible();
        dialog->edClientCode()->setText(u"NEW-1"_s);
        dialog->ClientCodeChosen();
        dialog->pcMain()->setCurrentIndex(1); // the questionnaire: the client is taken
        // Anything the page switch has queued is handled before the questionnaire is searched for
        // its edit.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->frmAnketa()->findChild<QLineEdit *>(u"edShortName"_s) != nullptr, true);
        m_shots.SaveWithTitleBar(*dialog, u"ol_select_from_directory_anketa"_s);
        dialog->pcMain()->setCurrentIndex(0);
        dialog->done(QDialog::Accepted);
    });
    window.btNewClick();
    EXPECT_EQ(caption, u"Включение клиента в список. Дораскрытие нераскрытого остатка на счете в "
                       "НКО ЗАО ЖВТ"_s);
    EXPECT_TRUE(stayedOpen);
    // value(0) gives an empty string if nothing was shown, so a missing message fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(messages->Shown().value(0), u"Заполните поле \"Код клиента\""_s);
    EXPECT_EQ(shareholders(), QStringList{u"NEW-1 N-1 ADD Новый"_s});
    TDataSet &holder = m_model->GetDataSet(TDBOrder62::dsShareholders);
    // The row keeps the plain code NEW-1 in sh_dtl_code, while shareholder_code is numbered with
    // the row's own id. The expected text is therefore computed from that id.
    EXPECT_EQ(holder.FieldByName(u"shareholder_code"_s).AsString(),
              MakeNumberedCode(u"NEW-1"_s, holder.FieldByName(u"ol_shareholder_id"_s).AsInteger()));
    EXPECT_EQ(holder.FieldByName(u"inn"_s).AsString().trimmed(), u"7700000001"_s);

    // Cancel leaves nothing behind.
    WhenShown<TfrmO62SelectFromDirectory>([](TfrmO62SelectFromDirectory *dialog) {
        dialog->edClientCode()->setText(u"ONE-T"_s);
        dialog->ClientCodeChosen();
        dialog->done(QDialog::Rejected);
    });
    // The answer is queued before the click, because a question asked inside the blocking call
    // could not be answered afterwards.
    messages->QueueAnswer(IDNO);
    window.btNewClick();
    // The row from the first half is all that remains; ONE-T was chosen in the dialog but not
    // kept.
    EXPECT_EQ(shareholders(), QStringList{u"NEW-1 N-1 ADD Новый"_s});
}

// "Добавить" in the folder of changes: the registered client picked, then the change dialog.
// OK is refused until a change is chosen; "Из справочника" of the questionnaire brings the
// directory's name into the new entry and marks it, while the registered entry keeps its own.
TEST_P(ClientSelection, TheEditorChangesARegisteredClient)
{
    test::ScopedScriptedMessages messages;
    TfrmO62_OwnerList &window = openWindow();
    focusFolder(window, TfrmO62_OwnerList::nkChnFolder);
    QString caption;
    QStringList refusals;
    bool directoryReadOnly = false;
    bool keptAll = false;
    // One click opens two dialogs in turn. The outer handler sets up the inner one before it
    // accepts the picker, so the change dialog finds a handler waiting.
    WhenShown<TfrmO62SelectFromRegisteredList>([&](TfrmO62SelectFromRegisteredList *picker) {
        TDataSet *rows = picker->frmOlShareholderTable()->GetDataSet();
        // OK takes the picker's current row, so moving the cursor is the choice of client.
        ASSERT_TRUE(rows->Locate(u"sh_dtl_code"_s, u"REG-C"_s));
        WhenShown<TfrmO62SelectFromDirectory>([&](TfrmO62SelectFromDirectory *dialog) {
            caption = dialog->windowTitle();
            // The picker has already settled which client is changed, so the code can no longer be
            // edited.
            directoryReadOnly = dialog->edClientCode()->ReadOnly();
            // All three parts start as kept, and this is the state in which the first OK must be
            // refused.
            keptAll = dialog->SwitchButton(u"btAnketKeep"_s)->isChecked() &&
                      dialog->SwitchButton(u"btBankPropKeep"_s)->isChecked() &&
                      dialog->SwitchButton(u"btQuantityKeep"_s)->isChecked();
            dialog->done(QDialog::Accepted);
            // The messages are taken only if the dialog survived OK. An accepted OK would leave
            // refusals empty and fail the assertion after the click.
            if (dialog->isVisible())
                refusals = messages->Shown();
            dialog->SwitchButton(u"btAnketChange"_s)->click();
            m_shots.SaveWithTitleBar(*dialog, u"ol_select_from_directory_change"_s);
            dialog->done(QDialog::Accepted);
        });
        picker->done(QDialog::Accepted);
    });
    window.btNewClick();
    EXPECT_EQ(caption, u"Включение клиента в список. Изменение данных"_s);
    EXPECT_TRUE(directoryReadOnly);
    EXPECT_TRUE(keptAll);
    ASSERT_FALSE(refusals.isEmpty());
    EXPECT_TRUE(refusals.last().contains(
        u"Необходимо выбрать тип изменений реквизитов владельца, нажав на кнопки \"Из "
        "справочника\"/\"Изменить\""_s))
        << refusals.last().toStdString();
    // The DEL row keeps the registered name. The ADD row has the directory's name for the same
    // code and account, and ends in the "Y" of change_anket.
    EXPECT_EQ(shareholders(), (QStringList{u"REG-C C-1 DEL Зарегистрированный В"_s,
                                           u"REG-C C-1 ADD Новое имя В Y"_s}));
}

// The directory buttons: the list's data into the directory (and the hand-edit mark gone),
// and the directory's data back into the list.
TEST_P(ClientSelection, TheDirectoryButtonsCopyTheClientBothWays)
{
    grantDirectoryEdit();
    test::ScopedScriptedMessages messages;
    TDBOrder62 &model = openWithNewClient();
    TfrmO62SelectFromDirectory dialog(nullptr, model, TSelectClientMode::Add, false);
    dialog.edClientCode()->setText(u"NEW-1"_s);
    dialog.ClientCodeChosen();
    // The chosen client is written to the list's row while the dialog stays open, so its directory
    // buttons can be tried on that row.
    dialog.ApplyChoice();
    TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
    holder.Edit();
    holder.FieldByName(u"sh_dtl_code"_s).SetValue(u"NEW-1"_s); // as OK writes it
    holder.FieldByName(u"short_name"_s).SetValue(u"Правка вручную"_s);
    holder.Post();
    // The row was edited through the dataset and not through the questionnaire, so the hand-edit
    // mark is set here explicitly.
    model.ManualEdit().MarkCurrent();

    // The same button is pressed twice with opposite answers: after "no" the directory must still
    // hold "Новый", and after "yes" the name from the list.
    messages->QueueAnswer(IDNO);
    dialog.btToDirectory()->click();
    EXPECT_EQ(Value(u"select short_name from rd_owner_list where person_code = 'NEW-1'"_s)
                  .toString(),
              u"Новый"_s)
        << "declined";
    messages->QueueAnswer(IDYES);
    dialog.btToDirectory()->click();
    EXPECT_EQ(Value(u"select short_name from rd_owner_list where person_code = 'NEW-1'"_s)
                  .toString(),
              u"Правка вручную"_s);
    EXPECT_FALSE(model.ManualEdit().HasEdits());

    // The directory is changed behind the dialog's back, so the button has to read the current row
    // and not values it loaded earlier.
    Exec(u"update rd_owner_list set short_name = 'Из справочника' where person_code = 'NEW-1'"_s);
    messages->QueueAnswer(IDYES);
    dialog.btFromDirectory()->click();
    EXPECT_EQ(holder.FieldByName(u"short_name"_s).AsString().trimmed(), u"Из справочника"_s);
    EXPECT_EQ(messages->Shown().value(0),
              u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" будут обновлены "
              "реквизиты клиента в соответствии с его данными, указанными в списке. "
              "Продолжить?"_s);
}

// "Изменить/добавить данные клиента в справочник": with a client code the owner directory opens
// on that client, without one on every client for adding; afterwards a client added there is
// found by the code lookup, its account filled, and the dialog counts as changed.
TEST_P(ClientSelection, TheDirectoryWindowOpensOnTheClientAndItsAdditionsAreFound)
{
    RegisterDirectoryEditors();
    grantDirectoryEdit();
    test::ScopedScriptedMessages messages;
    TDBOrder62 &model = openWithNewClient();
    TfrmO62SelectFromDirectory dialog(nullptr, model, TSelectClientMode::Add, false);
    dialog.show();
    // This is the baseline for the last check: showing the dialog does not count as a change.
    EXPECT_FALSE(dialog.IsModified());
    struct Case
    {
        QString code;      // in the dialog when the button is pressed
        QStringList shown; // the directory's rows
    };
    // A code narrows the directory window to one client; an empty code shows all four.
    const Case cases[] = {
        {u"TWO-T"_s, {u"TWO-T"_s}},
        {QString(), {u"NEW-1"_s, u"ONE-T"_s, u"REG-C"_s, u"TWO-T"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // ClientCodeChosen is not called here, so the button must go by the text in the field.
        dialog.edClientCode()->setText(c.code);
        QStringList shown;
        bool opened = false;
        WhenShown<TfrmDirectory>([&](TfrmDirectory *window) {
            opened = true;
            TDataSet &rows = *window->GetDataSet();
            for (rows.First(); !rows.Eof(); rows.Next())
                shown << rows.FieldByName(u"person_code"_s).AsString().trimmed();
            // The codes are sorted, so the comparison does not depend on the order in which the
            // window lists them.
            shown.sort();
            if (c.code.isEmpty()) // what the user adds in the window
                Exec(u"insert into rd_owner_list (owner_list_id, person_code, state, person_type, "
                     "name, short_name, inn) values (5, 'ADD-1', 'A', 'LEGL', 'ООО Добавленный', "
                     "'Добавленный', '7700000005')"_s);
            // The window is closed by reject, yet the inserted client stays, because it was
            // written to the database directly.
            window->reject();
        });
        // The click returns once the handler has closed the window. The opened flag tells a window
        // without rows from one that did not appear.
        dialog.btChangeOwner()->click();
        EXPECT_TRUE(opened);
        EXPECT_EQ(shown, c.shown);
    }
    // Owner 5 was inserted while the second window was open. Its single account is added now, so
    // the lookup below must find both in the same dialog.
    Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
         "account_code) values (7, 5, '02', 'A-2')"_s);
    dialog.edClientCode()->setText(u"ADD-1"_s);
    dialog.ClientCodeChosen();
    EXPECT_EQ(dialog.mmName()->toPlainText(), u"Добавленный"_s);
    EXPECT_EQ(dialog.edAccountType()->text(), u"02"_s);
    EXPECT_EQ(dialog.edAccountCode()->text(), u"A-2"_s);
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u'\n').toStdString();
    dialog.hide();
}

// The balances-only view: no directory choice, no directory buttons, no change group, no OK;
// the first page is "Остатки".
TEST_P(ClientSelection, TheBalancesViewShowsOnlyTheBalances)
{
    TDBOrder62 &model = openWithNewClient();
    TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
    holder.Edit();
    holder.FieldByName(u"sh_dtl_code"_s).SetValue(u"NEW-1"_s);
    holder.FieldByName(u"short_name"_s).SetValue(u"Новый"_s);
    holder.Post();
    TfrmO62SelectFromDirectory dialog(nullptr, model, TSelectClientMode::Add, false);
    dialog.SetCaption(u"Остатки клиента"_s);
    // The view and the read-only state are set before the dialog is shown.
    dialog.SetBalancesView(true);
    dialog.SetReadOnly(true);
    dialog.show();
    EXPECT_EQ(dialog.pcMain()->tabText(0), u"Остатки"_s);
    // The OK button is found by its object name, and the casts give the list one element type.
    // isVisible() can be used here because the dialog itself is on screen.
    for (QWidget *hidden : {static_cast<QWidget *>(dialog.btChangeOwner()),
                            static_cast<QWidget *>(dialog.btToDirectory()),
                            static_cast<QWidget *>(dialog.edClientCode()),
                            static_cast<QWidget *>(dialog.gbChange()),
                            dialog.findChild<QWidget *>(u"btOk"_s)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(dialog.frmOlAllSecBalances()->isVisible());
    EXPECT_TRUE(dialog.frmOlAllSecBalances()->ViewOnly());
    // The list's security, completed as the dialog shows.
    EXPECT_EQ(model.GetDataSet(TDBOrder62::dsSecBalances).RecordCount(), 1);
    m_shots.SaveWithTitleBar(dialog, u"ol_select_from_directory_balances_view"_s);
    dialog.hide();
}

// A change block whose new entry took everything from the directory: each "Без изменений" puts
// back only its own part of the registered client (questionnaire, payment requisites,
// balances); read-only, a click is refused and nothing changes.
TEST_P(ClientSelection, EachChangeSwitchPutsBackItsPartOfTheRegisteredClient)
{
    Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
         "values (2, 500, 'CHN')"_s);
    // Row 21 is the registered client and row 22 the new entry. They differ in name and payer, and
    // all three change marks of row 22 are "Y".
    Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
         "shareholder_category, short_name, pay_name, account_type, account_code, change_anket, "
         "change_bank_prop, change_quantity) values "
         "(21, 2, 'REG-C', 'DEL', 'Зарегистрированный В', 'Старый плательщик', '01', 'C-1', null, "
         "null, null), "
         "(22, 2, 'REG-C', 'ADD', 'Новое имя В', 'Новый плательщик', '01', 'C-1', 'Y', 'Y', 'Y')"_s);
    // Registered quantity 40 against 99 in the new entry, so a restored balance can be recognised.
    Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
         "proprietary_security_code, short_name, total_quantity) values "
         "(210, 21, 'SEC1', 'Бумага 1', 40), (220, 22, 'SEC1', 'Бумага 1', 99)"_s);
    test::ScopedScriptedMessages messages;
    TDBOrder62 &model = openModel();
    TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
    TDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    // One line sums up the new entry: name, payer, quantity, and the marks for questionnaire,
    // payment requisites and quantity. With the rows above it starts as "Новое имя В | Новый
    // плательщик | 99 | YYY".
    const auto current = [&] {
        return QStringList{holder.FieldByName(u"short_name"_s).AsString().trimmed(),
                           holder.FieldByName(u"pay_name"_s).AsString().trimmed(),
                           OwnerListQuantityText(balances.FieldByName(u"total_quantity"_s).Value()),
                           holder.FieldByName(u"change_anket"_s).AsString() +
                               holder.FieldByName(u"change_bank_prop"_s).AsString() +
                               holder.FieldByName(u"change_quantity"_s).AsString()}
            .join(u" | "_s);
    };
    // The register list is located before the shareholder, going from folder to client, and the
    // balances read by current() are those of the client found.
    ASSERT_TRUE(model.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, 2));
    ASSERT_TRUE(holder.Locate(u"ol_shareholder_id"_s, 22));
    TfrmO62SelectFromDirectory dialog(nullptr, model, TSelectClientMode::Change, false);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Изменение данных клиента"_s);
    EXPECT_TRUE(dialog.SwitchButton(u"btAnketChange"_s)->isChecked());
    EXPECT_FALSE(dialog.frmOlAllSecBalances()->ViewOnly()) << "quantities may change";
    struct Case
    {
        const char *button;
        QString after;
    };
    // The cases build on one another. The first turns 99 into 40 and the marks into YYN, the
    // second brings back the payer and gives YNN, and the third restores the name and gives NNN. A
    // switch that touched another part would break its line at once.
    const Case cases[] = {
        {"btQuantityKeep", u"Новое имя В | Новый плательщик | 40 | YYN"_s},
        {"btBankPropKeep", u"Новое имя В | Старый плательщик | 40 | YNN"_s},
        {"btAnketKeep", u"Зарегистрированный В | Старый плательщик | 40 | NNN"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        dialog.SwitchButton(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(current(), c.after);
        EXPECT_TRUE(dialog.SwitchButton(QString::fromLatin1(c.button))->isChecked());
    }
    // The same grid was editable when the dialog opened. With the quantity kept, it must no longer
    // accept changes.
    EXPECT_TRUE(dialog.frmOlAllSecBalances()->ViewOnly()) << "the registered quantities";
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u'\n').toStdString();
    m_shots.SaveWithTitleBar(dialog, u"ol_select_from_directory_kept"_s);
    dialog.hide();

    // A second dialog over the same row starts from NNN, so its questionnaire switch stands at
    // "keep".
    TfrmO62SelectFromDirectory viewer(nullptr, model, TSelectClientMode::Change, false);
    viewer.SetReadOnly(true);
    viewer.show();
    EXPECT_TRUE(viewer.windowTitle().endsWith(u" [Только просмотр]"_s));
    EXPECT_FALSE(viewer.btFromDirectory()->isEnabled());
    // The click must leave its button unchecked as well as the data unchanged, otherwise the
    // switch would show a choice that was not made.
    viewer.SwitchButton(u"btAnketChange"_s)->click();
    EXPECT_EQ(messages->Shown(), QStringList{u"Документ не может быть изменён"_s});
    EXPECT_TRUE(viewer.SwitchButton(u"btAnketKeep"_s)->isChecked());
    EXPECT_EQ(current(), cases[2].after);
    m_shots.SaveWithTitleBar(viewer, u"ol_select_from_directory_read_only"_s);
    viewer.hide();
}

// The registered list: its clients, the errors of the one picked, its balances on the second
// page; OK copies it into the open list's entry.
TEST_P(ClientSelection, TheRegisteredListIsShownAndThePickedClientCopied)
{
    TDBOrder62 &model = openModel();
    model.AddRegisterList(TRegisterListCategory::Del);
    model.AddShareholder(TShareholderCategory::Del, true);
    // SelectClientFromRegisteredList below blocks until this handler accepts the dialog.
    WhenShown<TfrmO62SelectFromRegisteredList>([&](TfrmO62SelectFromRegisteredList *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Зарегистрированный в ЖВТ список"_s);
        EXPECT_EQ(dialog->frmOlShareholderTable()->GetDataSet()->RecordCount(), 4);
        const TFiltereddxDBGrid &grid = *dialog->frmOlShareholderTable()->SHTable();
        // Each column must be visible except "Операция", which must be hidden.
        for (int column = 0; column < grid.model()->columnCount(); ++column)
            EXPECT_EQ(grid.isColumnHidden(column),
                      grid.model()->headerData(column, Qt::Horizontal) == u"Операция"_s)
                << column;
        EXPECT_EQ(dialog->frmOlErrors()->qErrors().RecordCount(), 1) << "REG-C's";
        TDataSet *rows = dialog->frmOlShareholderTable()->GetDataSet();
        ASSERT_TRUE(rows->Locate(u"sh_dtl_code"_s, u"REG-D"_s));
        // The move to REG-D goes through the table's dataset alone, and the error table must
        // follow: one row for REG-C becomes two.
        EXPECT_EQ(dialog->frmOlErrors()->qErrors().RecordCount(), 2);
        m_shots.SaveWithTitleBar(*dialog, u"ol_select_from_registered"_s);
        dialog->pcMain()->setCurrentIndex(1);
        TfrmOlSecBalances *balances = dialog->frameOlAllSecBalancesF1()->frmOlSecBalances();
        EXPECT_EQ(balances->grid()->model()->rowCount(), 1);
        EXPECT_TRUE(dialog->frameOlAllSecBalancesF1()->ViewOnly());
        m_shots.SaveWithTitleBar(*dialog, u"ol_select_from_registered_balances"_s);
        dialog->pcMain()->setCurrentIndex(2);
        m_shots.SaveWithTitleBar(*dialog, u"ol_select_from_registered_anketa"_s);
        dialog->pcMain()->setCurrentIndex(0);
        dialog->done(QDialog::Accepted);
    });
    EXPECT_TRUE(SelectClientFromRegisteredList(nullptr, model, false));
    // The entry takes the client's data but keeps the category DEL of its own folder, although the
    // registered row is an ADD.
    EXPECT_EQ(shareholders(), QStringList{u"REG-D D-1 DEL Управляющий Г"_s});
    TDataSet &own = model.GetDataSet(TDBOrder62::dsSecBalances);
    EXPECT_EQ(own.RecordCount(), 1);
    // 25 is the balance of REG-D; a copy from REG-C would give 40.
    EXPECT_EQ(own.FieldByName(u"total_quantity"_s).AsInteger(), 25);
    EXPECT_EQ(m_findingLists, 0);
}

// Without a corporate action, or with a registered list without clients, nothing opens.
TEST_P(ClientSelection, TheRegisteredListRefusesWithoutCorporateActionOrClients)
{
    struct Case
    {
        const char *what;
        QString sql;
        QString message;
    };
    // The database is shared by both cases, so the registered list is still empty in the second.
    // Its message therefore also shows that the corporate action is looked at before the clients.
    const Case cases[] = {
        {"no clients", u"delete from ol_shareholders where ol_register_id = 70"_s,
         u"Cписок зарегистрированных клиентов пуст в корпоративном действии с референсом, "
         "указанным в распоряжении."_s},
        {"no corporate action", u"update ol_order62 set corp_action_id = null"_s,
         u"Нет информации о корпоративном действии с референсом, указанным в распоряжении."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The data is changed before the model is opened, so the model is built from the changed
        // rows.
        Exec(c.sql);
        test::ScopedScriptedMessages messages;
        TDBOrder62 &model = openModel();
        model.AddRegisterList(TRegisterListCategory::Del);
        model.AddShareholder(TShareholderCategory::Del, true);
        EXPECT_FALSE(SelectClientFromRegisteredList(nullptr, model, false));
        EXPECT_EQ(messages->Shown(), QStringList{c.message});
        // The model is withdrawn and destroyed before the next case opens its own.
        SetOpenOrder62Model(nullptr);
        m_model.reset();
    }
}

// The per-client checks over a list with a faulty client of each kind.
class ClientChecks : public ClientSelection
{
protected:
    void SetUp() override
    {
        ClientSelection::SetUp();
        if (!m_ready)
            return;
        // The two CHN folders and three REP folders are needed for repetitions that reach across
        // folders.
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'CHN'), (3, 500, 'REP'), (4, 500, 'DEL'), "
             "(5, 500, 'REP'), (6, 500, 'REP'), (7, 500, 'CHN')"_s);
        // The repetitions are OWN-A in rows 11 and 16, REG-C to be deleted in 41 and 42, REG-E to
        // be replaced in 51 and 61, and REG-F in the change folders 2 and 7. OWN-P and OWN-Q have
        // accounts of the same kind but payment forms 1 and 6. GONE is in no registered row.
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category, short_name, account_type, account_code, pay_account_code, "
             "tm_pay_type) values "
             "(11, 1, 'OWN-A', 'ADD', 'А', '01', 'A-1', null, null), "
             "(12, 1, 'REG-C', 'ADD', 'В', '01', 'C-1', null, null), "
             "(13, 1, 'OWN-P', 'ADD', 'П', '01', 'P-1', '30231810000000000001', '1'), "
             "(14, 1, 'OWN-Q', 'ADD', 'К', '01', 'Q-1', '30231810000000000002', '6'), "
             "(15, 1, 'OWN-B', 'ADD', 'Б', '01', 'B-1', '47422810000000000003', null), "
             "(16, 1, 'OWN-A', 'ADD', 'А', '01', 'A-1', null, null), "
             "(21, 2, 'REG-F', 'DEL', 'Е', '01', 'F-1', null, null), "
             "(22, 2, 'REG-F', 'ADD', 'Е', '01', 'F-1', null, null), "
             "(31, 3, 'REG-D', 'DEL', 'Г', '02', 'D-1', null, null), "
             "(32, 3, 'REG-D', 'ADD', 'Г', '02', 'D-1', null, null), "
             "(41, 4, 'REG-C', 'DEL', 'В', '01', 'C-1', null, null), "
             "(42, 4, 'REG-C', 'DEL', 'В', '01', 'C-1', null, null), "
             "(43, 4, 'GONE', 'DEL', 'Нет', '01', 'X-1', null, null), "
             "(51, 5, 'REG-E', 'DEL', 'Д', '01', 'E-1', null, null), "
             "(52, 5, 'OWN-R', 'ADD', 'Р', '01', 'R-1', null, null), "
             "(61, 6, 'REG-E', 'DEL', 'Д', '01', 'E-1', null, null), "
             "(62, 6, 'OWN-S', 'ADD', 'С', '01', 'S-1', null, null), "
             "(78, 7, 'REG-F', 'ADD', 'Е', '01', 'F-1', null, null), "
             "(79, 7, 'REG-F', 'DEL', 'Е', '01', 'F-1', null, null)"_s);
        Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (150, 15, 'SEC1', 10)"_s);
        // Against a balance of 10, BLK adds up to 7 + 5 = 12, though neither row exceeds it alone.
        // FRZ is 10.5, over by half a unit, so a comparison in whole numbers would miss it. Each
        // category gives a finding of its own.
        Exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
             "blocked_quantity) values (1, 150, 'BLK', 7), (2, 150, 'BLK', 5), "
             "(3, 150, 'FRZ', 10.5)"_s);
        // The list contains ISS-9, the code that openModel passes.
        Exec(u"insert into control (systemid, varname, varvalue) values "
             "('H42', 'EMIT_CODE', 'ISS-1, ISS-9')"_s);
    }

    // The findings of the dialog's check on a shareholder of the list.
    QStringList findingsOf(TOwnerListClientChecks &checks, int registerId, int shareholderId)
    {
        // The folder is made current first and the shareholder is then located; the check works on
        // the model's current records.
        TDataSet &lists = m_model->GetDataSet(TDBOrder62::dsRegisterLists);
        TDataSet &holders = m_model->GetDataSet(TDBOrder62::dsShareholders);
        EXPECT_TRUE(lists.Locate(u"ol_register_id"_s, registerId));
        EXPECT_TRUE(holders.Locate(u"ol_shareholder_id"_s, shareholderId));
        // The category decides the check: a DEL row is compared with the registered list, any
        // other row is checked as an added client.
        const bool removed = holders.FieldByName(u"shareholder_category"_s).AsString() == u"DEL"_s;
        bool passed = false;
        const QStringList errors = errorsOf([&] {
            passed = removed ? checks.CheckRegisteredClient() : checks.CheckAddedClient();
        });
        // The returned flag and the findings must agree: true exactly when nothing was reported.
        EXPECT_EQ(passed, errors.isEmpty()) << shareholderId;
        return errors;
    }
};

TEST_P(ClientChecks, EachFaultyClientIsFoundByItsDialogsCheck)
{
    const QString repeatedA = u"Владелец неоднократно указан в папке \"Дораскрытие нераскрытого "
                              "остатка на счете в НКО ЗАО ЖВТ\""_s;
    struct Case
    {
        int list, id;
        QStringList errors;
    };
    // Rows 13 and 14 differ in the payment form, so only 13 is faulty. Row 12 adds a client who is
    // already registered, while row 32 may do so because its own block also removes REG-D. Row 15
    // gives three findings: two for the blocked quantities and one for account 47422.
    const Case cases[] = {
        {1, 11, {repeatedA}},
        {1, 12, {u"Владелец уже включен в зарегистрированный в ЖВТ список. "_s}},
        {1, 13,
         {u"При переводе денежных средств на корреспондентский счет зарубежного банка надо "
          "использовать способ выплаты 6"_s}},
        {1, 14, {}},
        {1, 15,
         {u"Суммарное количество ценных бумаг в поставке превышает количество, указанное у "
          "владельца по данной ценной бумаге"_s,
          u"Суммарное количество обремененных ценных бумаг превышает количество, указанное у "
          "владельца по данной ценной бумаге"_s,
          u"Используется не рекомендуемый платежным агентом счет 47422 для получения дохода. "
          "Возможен отказ в выплате по данным реквизитам."_s}},
        // A trust manager put back into its own replacement.
        {3, 32, {}},
        {3, 31, {}},
        {4, 41, {u"Владелец неоднократно указан в папке \"Удаление\""_s}},
        {4, 43, {u"Владелец отсутствует в зарегистрированном списке. "_s}},
        {5, 51, {u"Владелец неоднократно указан в папке \"Замена\" к удалению из списка"_s}},
        // Two change blocks of one client pass the list's check.
        {2, 21, {}},
    };
    // openWindow also creates the model, so it has to come before m_model is dereferenced below.
    TfrmO62_OwnerList &window = openWindow();
    window.hide();
    // The checks are run through an interface over the dialogs, so no dialog has to be opened for
    // a case.
    std::unique_ptr<TOwnerListClientChecks> checks = MakeOwnerListClientChecks(&window, *m_model);
    // One checks object serves all the cases, so nothing found for one client may carry over to
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(findingsOf(*checks, c.list, c.id), c.errors);
    }

    // The visible dialog does not let the same registered client into two change blocks.
    TDataSet &lists = m_model->GetDataSet(TDBOrder62::dsRegisterLists);
    // Row 21 is the case that passed in the table above. REG-F also stands in change folder 7, as
    // row 79, and the visible dialog must object to that.
    ASSERT_TRUE(lists.Locate(u"ol_register_id"_s, 2));
    ASSERT_TRUE(m_model->GetDataSet(TDBOrder62::dsShareholders).Locate(u"ol_shareholder_id"_s, 21));
    TfrmO62SelectFromRegisteredList visible(nullptr, *m_model, false);
    EXPECT_EQ(errorsOf([&] { visible.CheckData(); }),
              QStringList{u"Владелец неоднократно указан в папке \"Изменение данных\""_s});
}

// The editor's full check goes through the dialogs: the faulty clients' findings under their
// prefix.
TEST_P(ClientChecks, TheEditorsFullCheckFindsTheFaultyClients)
{
    TfrmO62_OwnerList &window = openWindow();
    window.hide();
    // It starts as true, so that the false expected below must come from CheckData.
    bool passed = true;
    const QStringList errors = errorsOf([&] { passed = window.CheckData(); });
    EXPECT_FALSE(passed);
    // The prefix is made of the client's code and account, so OWN-P with account P-1 gives "Клиент
    // OWN-P (P-1). ". The text after it is the one that the client's own check reports.
    const QStringList expected = {
        u"Клиент OWN-P (P-1). При переводе денежных средств на корреспондентский счет "
        "зарубежного банка надо использовать способ выплаты 6"_s,
        u"Клиент GONE (X-1). Владелец отсутствует в зарегистрированном списке. "_s,
        u"Клиент REG-C (C-1). Владелец уже включен в зарегистрированный в ЖВТ список. "_s};
    // The list is searched and not compared as a whole, because the other faulty clients add
    // findings of their own.
    for (const QString &text : expected)
        EXPECT_TRUE(errors.contains(text)) << text.toStdString() << "\nin:\n"
                                           << errors.join(u'\n').toStdString();
    // Found once, and not for payment form 6.
    EXPECT_EQ(errors.count(expected[0]), 1);
    // OWN-Q may appear with other findings, so a text fails only if it has this client's prefix
    // and also speaks of the payment form.
    for (const QString &text : errors)
        EXPECT_FALSE(text.startsWith(u"Клиент OWN-Q"_s) && text.contains(u"способ выплаты"_s))
            << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Databases, ClientSelection,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
// The derived fixture is a suite of its own and needs its own instantiation. The tests written for
// ClientSelection are not repeated with its faulty clients.
INSTANTIATE_TEST_SUITE_P(Databases, ClientChecks,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
