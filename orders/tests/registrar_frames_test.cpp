// The frames the registrar orders are made of, on a test page over a scratch body table: the
// client requisites (a party picked from the contragents), the order's document bases and the
// settlement place, with a list frame of the tests standing for the directories' one.

#include "test_list_frame.h"

#include <orders/order_body_table.h>
#include <orders/pages/client_requisites_frames.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order_doc_bases.h>
#include <orders/pages/registrator_code_frame.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/exit_checked_edit.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the requisites, bases and settlement place frames through their own controls and checks
// what reaches the body row, the pending rows and the database. The fixture seeds one body row and
// the directories; each test then builds a TFramesPage, which opens its tables on id 1 and binds
// the frames to them, so rows the frames must find on opening have to be inserted before the page
// is made. Dialog handlers and answers to questions are set up before the action that brings them
// up. Checks share the one SyntaxChecker(), whose results are read before the run is ended.
constexpr int kFramesDoc = 1;

// The test page: the sender (client frame on its default columns), the receiver (Ex frame on
// the rcv_ columns), the bases and the settlement place, all on one body row.
class TFramesPage final : public QWidget
{
public:
    // Everything is created with the page as its parent, and the page itself deletes nothing. The
    // order of the steps is bindings first, then the tables opened, then the frames given the open
    // tables.
    TFramesPage()
        : Body(new TOrderBodyTable(this))
        , Documents(new TOrderBodyTable(this))
        , Sender(new TframeClientRequisitions(this))
        , Receiver(new TframeClientRequisitionsEx(this))
        , Bases(new TfrmOrderDocBases(this))
        , Place(new TFrameRegistratorCode(this))
    {
        auto *layout = new QVBoxLayout(this);
        // The list type is spelled out because the four frames are pointers to different classes,
        // from which a plain braced list could not deduce a common type.
        for (QWidget *frame : std::initializer_list<QWidget *>{Sender, Receiver, Bases, Place})
            layout->addWidget(frame);
        // Both requisites frames edit the same body row, so the receiver needs columns of its own
        // for code, name, BIC and account. The sender is left unbound and writes to sender_cod,
        // full_name and person_bic.
        TClientRequisitesBindings receiver;
        receiver.Code = u"rcv_cod"_s;
        receiver.FullName = u"rcv_name"_s;
        receiver.Bic = u"rcv_bic"_s;
        receiver.Account = u"rcv_acc"_s;
        receiver.CodeCaption = u"Код получателя"_s;
        Receiver->Bind(receiver);

        // Name, connection and key are set before Open, so each table opens on the rows of id 1
        // only. For Body that is the row SetUp inserted; Documents starts without the fixture's
        // documents, since those belong to person 12.
        Body->SetTableName(u"t_frames_body"_s);
        Body->SetConnectionName(DU()->Connection());
        Body->SetKeyCondition(u"doc_id"_s, kFramesDoc);
        Body->Open();
        Documents->SetTableName(u"person_reg_docs"_s);
        Documents->SetConnectionName(DU()->Connection());
        Documents->SetKeyCondition(u"person_id"_s, kFramesDoc);
        Documents->Open();
        Sender->SetDataSet(Body);
        Receiver->BindToOrder(Body, Documents);
        // The list is null when the directories' hooks are cleared, as one of the tests does. Rows
        // added through it get person_id 1, the same key Documents was opened with, so they belong
        // to the set it shows.
        if (Receiver->frmPersonRegDocs())
            Receiver->frmPersonRegDocs()->SetNewRowValues({{u"person_id"_s, kFramesDoc}});
        // The bases are opened by document id and not through Body: they keep their own rows,
        // which stay pending until WritePending is called.
        Bases->OpenRows(kFramesDoc, DU()->Connection(), false);
        Place->SetDataSet(Body);
        Place->SetChooseLocked(false);
        // The page is the context object of the connection. Each notice is appended, so the last
        // element is the place now in force, and 0 stands for none.
        QObject::connect(Place, &TFrameRegistratorCode::OnSettlPlaceChange, this,
                         [this](int id) { HeardPlaces << id; });
    }

    // Reads the current value of the open body row, saved or not. A null and an empty QString
    // compare equal, so tests that care about null ask the field's IsNull() instead.
    QString Field(const QString &name) const { return Body->FieldByName(name).AsString(); }
    // The cast is unchecked and the result is dereferenced at once, so this may be called only
    // when the fixture's list hooks were in place while the page was built.
    test::TTestListFrame &DocumentsList() const
    {
        return *static_cast<test::TTestListFrame *>(Receiver->frmPersonRegDocs());
    }
    // Has the same precondition as DocumentsList(): without a test list in the bases frame there
    // is nothing to refer to.
    test::TTestListFrame &BasesList() const
    {
        return *dynamic_cast<test::TTestListFrame *>(Bases->List());
    }

    TOrderBodyTable *Body;
    TOrderBodyTable *Documents;
    TframeClientRequisitions *Sender;
    TframeClientRequisitionsEx *Receiver;
    TfrmOrderDocBases *Bases;
    TFrameRegistratorCode *Place;
    QList<int> HeardPlaces;
};

using test::TypeAndLeave;

// Picks the row holding value in field from the code edit's selection dialog.
void PickInDialog(TCustomCodeEdit &edit, const QString &field, const QVariant &value)
{
    // The handler is registered before ShowSelectDialog because that call returns only after the
    // dialog is closed. The ASSERT macros inside leave the handler, not the test that called
    // PickInDialog.
    test::WhenModalShown([field, value](QDialog *dialog) {
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_NE(grid, nullptr);
        // Locate makes the wanted row the current one, and btnOk then takes the current row as the
        // choice.
        ASSERT_TRUE(grid->DataSet()->Locate(field, value)) << field.toStdString();
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    edit.ShowSelectDialog();
}

// The texts of a check run, each after its level.
QStringList RunChecks(const std::function<bool()> &check)
{
    SyntaxChecker().BeginCheck(nullptr);
    // The returned bool is dropped on purpose of the signature: callers compare the texts, so a
    // check is judged by what it reported.
    check();
    QStringList texts;
    // This is a reference to the checker's own list, so the texts are copied out before EndCheck.
    // Level 2 with text "X" becomes "2 X", which is why the expected strings below begin with "2
    // ".
    const TListError &results = SyntaxChecker().Results();
    for (int i = 0; i < results.Count(); ++i)
        texts << QString::number(results.GetItem(i).Level) + u' ' + results.GetItem(i).Text;
    SyntaxChecker().EndCheck();
    return texts;
}

} // namespace

// Gives each test the scratch body table and small directories in which every row stands for one
// case: a legal entity, an individual, a code with a quote, a fixed and a free name, a place by
// code, by BIC and out of use.
class RegistrarFramesTest : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        // When the base class leaves m_ready unset, no SQL is run and m_messages stays null, so
        // Shown() must not be called then.
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        // The rcv_ columns must carry the names bound in TFramesPage, and the rest the names the
        // frames use by themselves.
        createScratchTable(u"t_frames_body"_s,
                           u"doc_id integer primary key, sender_cod varchar(14), "
                           "full_name varchar(254), person_bic varchar(11), sr_acc_c varchar(35), "
                           "rcv_cod varchar(14), rcv_name varchar(254), rcv_bic varchar(11), "
                           "rcv_acc varchar(35), pr_jur_or_ind varchar(1), acc_type varchar(2), "
                           "reestr_cod varchar(12), reestr_bic varchar(12), oper_date datetime"_s);
        // Only the key is filled, so the page starts from an empty order and any other value a
        // test finds was put there by the frames.
        Exec(u"insert into t_frames_body (doc_id) values (1)"_s);
        // CTR1 is a legal entity with a BIC, CTR2 an individual without one. The doubled quote is
        // SQL escaping: the third code is stored as O'NEIL.
        Exec(u"insert into contragents (contragent_id, person_code, short_name, name, bic, "
             "f_or_p) values (11, 'CTR1', 'Ромашка', 'ООО \"Ромашка\"', 'ROMAXXMM', 'LEGL'), "
             "(12, 'CTR2', 'Иванов', 'Иванов Иван Иванович', null, 'INDV'), "
             "(13, 'O''NEIL', 'Нил', 'O''Neil Ltd', 'ONEILXX', 'LEGL')"_s);
        // All three documents belong to person 12, but only 101 and 102 have the type "DR". The
        // third must not come along when the contragent is picked, so two rows are expected, not
        // three.
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
             "doc_type, doc_num) values (101, 12, 'DR', 'PASS', '4501 123456'), "
             "(102, 12, 'DR', 'INN', '770100000001'), (103, 12, 'DO', 'PASS', 'ЧУЖОЙ')"_s);
        // P1 belongs to Q1 alone, while P2 is shared by Q2 and Q3. Q1 has a fixed name, Q2 and Q3
        // leave it free. The A1 row lies in another dictionary, ACCT, and is no basis.
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "swift_code, fixed_name, base_qvt_code, display_order, in_use) values "
             "('BASE', 'Q1', 'P1', 'Договор купли-продажи', 'SWA', 'Y', 'N', 1, 'Y'), "
             "('BASE', 'Q2', 'P2', 'Иное основание', 'SWB', 'N', 'N', 2, 'Y'), "
             "('BASE', 'Q3', 'P2', 'Другое основание', 'SWC', 'N', 'Y', 3, 'Y'), "
             "('ACCT', 'A1', 'OW', 'Счет владельца', null, 'Y', 'N', 1, 'Y')"_s);
        // Place 1 is known by code only and place 2 by BIC only, so choosing one must empty the
        // other's field. Place 3 is not in use and must not be offered.
        Exec(u"insert into settl_places (settl_place_id, person_code, settl_bic, settl_name, "
             "in_use, dep_code, dep_name) values "
             "(1, 'REG000000001', null, 'Регистратор Первый', 'Y', 'D1', 'Хранение 1'), "
             "(2, null, 'PLACEBIC001', 'Место по BIC', 'Y', 'D2', 'Хранение 2'), "
             "(3, 'REG000000003', null, 'Не в работе', 'N', null, null)"_s);
    }
    void TearDown() override
    {
        // The program's counter list keeps the connection of the database it was made on.
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    // The list grows over the whole test and is not reset between steps, so sizes count every
    // message since SetUp.
    QStringList Shown() const { return (*m_messages)->Shown(); }

    // Puts the test list in place of the directories' one for the life of the fixture. Each test
    // has a fixture object of its own, so a test that clears the hooks does not affect the next.
    test::TTestListFrame::TInstalled m_lists;
    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
};

// The steps depend on one another: each starts from the values the former one left in the same
// row.
TEST_P(RegistrarFramesTest, ALeftCodeFillsTheRequisitesAskingOnlyOverTypedOnes)
{
    TFramesPage page;
    TframeClientRequisitions &sender = *page.Sender;

    // Both empty: filled without a question.
    TypeAndLeave(*sender.edClientCode(), u"CTR1"_s);
    EXPECT_EQ(page.Field(u"full_name"_s), u"ООО \"Ромашка\""_s);
    EXPECT_EQ(page.Field(u"person_bic"_s), u"ROMAXXMM"_s);
    EXPECT_EQ(Shown(), QStringList());

    // Leaving the unchanged code looks nothing up: what the user cleared stays cleared.
    TypeAndLeave(*sender.edFullName(), QString());
    TypeAndLeave(*sender.edBic(), QString());
    TypeAndLeave(*sender.edClientCode(), u"CTR1"_s);
    EXPECT_EQ(page.Field(u"full_name"_s), QString());

    // A name typed: No keeps it and brings the former code back.
    TypeAndLeave(*sender.edFullName(), u"Своё наименование"_s);
    (*m_messages)->QueueAnswer(IDNO);
    TypeAndLeave(*sender.edClientCode(), u"O'NEIL"_s);
    // This is the first message of the test, which also shows that none of the earlier steps asked
    // anything.
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().value(0).startsWith(u"При выборе реквизитов из справочника"_s));
    // After No the typed O'NEIL is gone from both the column and the control; checking only one
    // would miss the two falling out of step.
    EXPECT_EQ(page.Field(u"sender_cod"_s), u"CTR1"_s);
    EXPECT_EQ(sender.edClientCode()->text(), u"CTR1"_s);
    EXPECT_EQ(page.Field(u"full_name"_s), u"Своё наименование"_s);

    // Yes takes the directory's (a quote in the code is only a value).
    (*m_messages)->QueueAnswer(IDYES);
    TypeAndLeave(*sender.edClientCode(), u"O'NEIL"_s);
    EXPECT_EQ(page.Field(u"sender_cod"_s), u"O'NEIL"_s);
    EXPECT_EQ(page.Field(u"full_name"_s), u"O'Neil Ltd"_s);
    EXPECT_EQ(sender.LastClientCode, u"O'NEIL"_s);

    // A code the directory lacks is only reported; it stays typed.
    TypeAndLeave(*sender.edClientCode(), u"NOSUCH"_s);
    EXPECT_EQ(Shown().last(), u"В справочнике \"Конктрагенты в реестрах/депозитариях\" не "
                              "найдена информация по коду [NOSUCH]"_s);
    EXPECT_EQ(page.Field(u"sender_cod"_s), u"NOSUCH"_s);
    // The name of the former code is kept, so after this message the row may hold a code and a
    // name that do not match.
    EXPECT_EQ(page.Field(u"full_name"_s), u"O'Neil Ltd"_s);

    // The receiver's frame fills its own columns.
    TypeAndLeave(*page.Receiver->edClientCode(), u"CTR1"_s);
    EXPECT_EQ(page.Field(u"rcv_name"_s), u"ООО \"Ромашка\""_s);
    EXPECT_EQ(page.Field(u"rcv_bic"_s), u"ROMAXXMM"_s);

    // Takes the size the layout asks for, so the picture holds all four frames.
    page.resize(page.sizeHint());
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(page, u"frames_page"_s)));
}

TEST_P(RegistrarFramesTest, NameAndBicTogetherOrNeitherWhenRequiredAreErrors)
{
    TFramesPage page;
    TframeClientRequisitions &sender = *page.Sender;
    const QString onlyOne = u"2 Должно быть заполнено только одно из полей \"Полное наименование "
                            "юр.лица/ФИО физ.лица\" или \"BIC\""_s;
    const QString atLeastOne = u"2 Должно быть заполнено хотя бы одно из полей \"Полное "
                               "наименование юр.лица/ФИО физ.лица\" или \"BIC\""_s;
    struct Case
    {
        const char16_t *name;
        const char16_t *bic;
        bool required;
        // The complete list of texts, compared as a whole: an unexpected extra error fails the
        // case too.
        QStringList expected;
    };
    // Both filled is an error even when neither is required. Both empty is tried with the flag on
    // and off, since only the flag makes it an error.
    const Case cases[] = {
        {u"Имя", u"BICX", false, {onlyOne}},
        {u"", u"", true, {atLeastOne}},
        {u"", u"", false, {}},
        {u"Имя", u"", true, {}},
        {u"", u"BICX", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(QString::fromUtf16(c.name) + u'/' + QString::fromUtf16(c.bic)).toStdString());
        // One page serves all the cases, so both fields are typed every time; the empty text wipes
        // what the former case left.
        TypeAndLeave(*sender.edFullName(), QString::fromUtf16(c.name));
        TypeAndLeave(*sender.edBic(), QString::fromUtf16(c.bic));
        sender.NameOrBicRequired = c.required;
        QWidget *control = nullptr;
        const QStringList texts = RunChecks([&] {
            const bool result = sender.CheckData();
            // The control is fetched inside the check, while the results still stand. The count is
            // tested first because three of the five cases report nothing.
            if (SyntaxChecker().Results().Count() > 0)
                control = SyntaxChecker().Results().GetItem(0).Control;
            return result;
        });
        EXPECT_EQ(texts, c.expected);
        if (!c.expected.isEmpty()) {
            // Both errors lead the user to the name field, not to the BIC.
            EXPECT_EQ(control, sender.edFullName());
        }
    }
}

TEST_P(RegistrarFramesTest, AnIndividualContragentSetsTheKindAndBringsItsDocuments)
{
    TFramesPage page;
    TframeClientRequisitionsEx &receiver = *page.Receiver;
    EXPECT_EQ(page.Field(u"pr_jur_or_ind"_s), u"J"_s); // a new receiver is a legal entity
    TypeAndLeave(*receiver.edClientCode(), u"CTR2"_s);
    EXPECT_EQ(page.Field(u"pr_jur_or_ind"_s), u"I"_s);
    EXPECT_EQ(receiver.ClientType(), u"INDV"_s);
    EXPECT_EQ(page.DocumentsList().PersonKind(), u"INDV"_s);
    ASSERT_EQ(page.Documents->RecordCount(), 2); // its "DR" documents only
    for (int row = 0; row < 2; ++row) {
        // The rows are copies made for the order: person_type turns from "DR" to "O", and
        // person_id from the contragent's 12 to the order's 1.
        EXPECT_EQ(page.Documents->RowValue(row, page.Documents->FieldByName(u"person_type"_s)
                                                     .Index())
                      .toString(),
                  u"O"_s);
        EXPECT_EQ(page.Documents->RowValue(row, page.Documents->FieldByName(u"person_id"_s)
                                                     .Index())
                      .toInt(),
                  kFramesDoc);
    }
    EXPECT_TRUE(receiver.HasRequisites());

    // Declined: kind and documents stay.
    (*m_messages)->QueueAnswer(IDNO);
    receiver.rgReceiverType()->Button(u"J"_s)->click();
    // The click went to the J button, so a No has to put the group back as well as leave the
    // column alone.
    EXPECT_EQ(receiver.rgReceiverType()->Value(), u"I"_s);
    EXPECT_EQ(page.Field(u"pr_jur_or_ind"_s), u"I"_s);
    EXPECT_EQ(page.Documents->RecordCount(), 2);
    // One message in all: filling the empty requisites from CTR2 asked nothing.
    EXPECT_EQ(Shown().size(), 1);

    // Confirmed: the other kind, and the documents of the former one gone.
    (*m_messages)->QueueAnswer(IDYES);
    receiver.rgReceiverType()->Button(u"J"_s)->click();
    EXPECT_EQ(page.Field(u"pr_jur_or_ind"_s), u"J"_s);
    EXPECT_EQ(page.Documents->RecordCount(), 0);
    EXPECT_EQ(page.DocumentsList().PersonKind(), u"LEGL"_s);
}

TEST_P(RegistrarFramesTest, WithoutTheDirectoriesListTheFramesSayItIsMissing)
{
    // Both hooks are cleared before the page is built, so that neither frame can obtain a list.
    DirectoryServices().CreateListFrame = nullptr;
    DirectoryServices().CreatePersonRegDocsFrame = nullptr;
    TFramesPage page;
    EXPECT_EQ(page.Receiver->frmPersonRegDocs(), nullptr);
    EXPECT_EQ(page.Bases->List(), nullptr);
    for (QWidget *frame : std::initializer_list<QWidget *>{page.Receiver, page.Bases}) {
        auto *missing = frame->findChild<QLabel *>(u"lbListMissing"_s);
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->text(), u"Список недоступен в этой сборке программы"_s);
    }
    // The receiver still takes a contragent, and the checks run.
    TypeAndLeave(*page.Receiver->edClientCode(), u"CTR2"_s);
    EXPECT_EQ(page.Field(u"pr_jur_or_ind"_s), u"I"_s);
    EXPECT_EQ(RunChecks([&] { return page.Receiver->CheckData() && page.Bases->CheckData(); }),
              QStringList());
}

TEST_P(RegistrarFramesTest, BasesAreEditedInTheDialogAndSavedWithThePage)
{
    TFramesPage page;
    test::TTestListFrame &list = page.BasesList();
    // Set only inside the handler, so it also proves that the dialog was shown at all.
    bool dialogShot = false;
    // A PARTAD code picked gives the depository's code; its fixed name locks the typed one.
    test::WhenModalShown([&](QDialog *shown) {
        auto *dialog = qobject_cast<TfrmOrderDocBase *>(shown);
        ASSERT_NE(dialog, nullptr);
        // Opens a second dialog on top of the first; P1 is found once in the bases, which makes Q1
        // the only possible answer.
        PickInDialog(*dialog->edPartadCode(), u"partad_code"_s, u"P1"_s);
        EXPECT_EQ(dialog->edQVTCode()->text(), u"Q1"_s);
        EXPECT_EQ(dialog->lbPartad()->text(), u"Договор купли-продажи"_s);
        EXPECT_TRUE(dialog->IsNameFixed());
        EXPECT_TRUE(dialog->edDocName()->isReadOnly());
        TypeAndLeave(*dialog->edDocNum(), u"Д-1"_s, false);
        TypeAndLeave(*dialog->edDocDate(), u"01.02.2024"_s, false);
        dialogShot = test::TShotFolder::HasContent(
            test::TShotFolder().SaveWithTitleBar(*dialog, u"order_doc_base"_s));
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        // A dialog that is still visible has refused the input. The failure carries the messages
        // shown, and reject() closes the dialog so that the click on btAdd can return.
        if (dialog->isVisible()) {
            ADD_FAILURE() << Shown().join(u'|').toStdString();
            dialog->reject();
        }
    });
    list.btAdd()->click();
    EXPECT_TRUE(dialogShot);
    // Stops here on failure, as the rows are read by their index further down.
    ASSERT_EQ(page.Bases->Rows().RecordCount(), 1);

    // A depository code typed gives its PARTAD code and opens the name for typing.
    test::WhenModalShown([&](QDialog *shown) {
        auto *dialog = qobject_cast<TfrmOrderDocBase *>(shown);
        ASSERT_NE(dialog, nullptr);
        TypeAndLeave(*dialog->edQVTCode(), u"Q2"_s, false);
        EXPECT_EQ(dialog->edPartadCode()->text(), u"P2"_s);
        EXPECT_FALSE(dialog->IsNameFixed());
        EXPECT_FALSE(dialog->edDocName()->isReadOnly());
        TypeAndLeave(*dialog->edDocName(), u"Соглашение о залоге"_s, false);
        TypeAndLeave(*dialog->edDocNum(), u"77"_s, false);
        TypeAndLeave(*dialog->edDocDate(), u"03.04.2024"_s, false);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << Shown().join(u'|').toStdString();
            dialog->reject();
        }
    });
    list.btAdd()->click();
    ASSERT_EQ(page.Bases->Rows().RecordCount(), 2);
    EXPECT_TRUE(page.Bases->IsModified());
    // The first row shows the directory's name, the second the name typed in the dialog.
    EXPECT_EQ(list.Texts(), (QStringList{u"P1|Договор купли-продажи|Д-1|01.02.2024"_s,
                                         u"P2|Соглашение о залоге|77|03.04.2024"_s}));

    // Keys from the counter, drawn when the rows were added; the rows written with the page.
    const int first = page.Bases->Rows().RowValue(0, 0).toInt();
    const int second = page.Bases->Rows().RowValue(1, 0).toInt();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    {
        // WritePending works inside the caller's transaction. AcceptWritten comes only after the
        // commit, so rows count as saved only once they really are.
        TTransactionScope transaction;
        page.Bases->WritePending();
        transaction.Commit();
    }
    page.Bases->AcceptWritten();
    EXPECT_FALSE(page.Bases->IsModified());
    EXPECT_EQ(Value(u"select count(*) from order_doc_bases where doc_id = 1"_s), QVariant(2));
    EXPECT_EQ(Value(u"select partad_code || '|' || qvt_code || '|' || doc_name || '|' || ddoc_num "
                    "from order_doc_bases where order_doc_base_id = :id"_s,
                    {{u"id"_s, second}}),
              QVariant(u"P2|Q2|Соглашение о залоге|77"_s));
    // A fixed name is not stored: the column stays null and the grid takes the name from the
    // directory.
    EXPECT_EQ(Value(u"select count(*) from order_doc_bases where order_doc_base_id = :id and "
                    "doc_name is null"_s,
                    {{u"id"_s, first}}),
              QVariant(1));

    // Cancel drops what was added since.
    test::WhenModalShown([&](QDialog *shown) {
        auto *dialog = qobject_cast<TfrmOrderDocBase *>(shown);
        TypeAndLeave(*dialog->edQVTCode(), u"Q1"_s, false);
        TypeAndLeave(*dialog->edDocNum(), u"3"_s, false);
        TypeAndLeave(*dialog->edDocDate(), u"05.06.2024"_s, false);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << Shown().join(u'|').toStdString();
            dialog->reject();
        }
    });
    list.btAdd()->click();
    EXPECT_EQ(page.Bases->Rows().RecordCount(), 3);
    page.Bases->CancelRows();
    // Cancel goes back to the two rows accepted after the last write, not to the empty list the
    // page was opened with.
    EXPECT_EQ(page.Bases->Rows().RecordCount(), 2);
    EXPECT_FALSE(page.Bases->IsModified());
    EXPECT_EQ(Value(u"select count(*) from order_doc_bases where doc_id = 1"_s), QVariant(2));
}

TEST_P(RegistrarFramesTest, TheGridNamesAndTheCodePairCheckFollowTheDirectory)
{
    // One row for each case: a fixed name with a stray stored one, a free name, a free name left
    // null, codes the directory lacks, and two known codes that do not belong together.
    Exec(u"insert into order_doc_bases (order_doc_base_id, doc_id, partad_code, qvt_code, "
         "doc_name, ddoc_num, ddoc_date) values "
         "(1, 1, 'P1', 'Q1', 'Лишнее имя', '1', '2024-01-01 00:00:00'), "
         "(2, 1, 'P2', 'Q2', 'Своё имя', '2', '2024-01-02 00:00:00'), "
         "(3, 1, 'P2', 'Q2', null, '3', '2024-01-03 00:00:00'), "
         "(4, 1, 'P9', 'Q9', 'Неизвестное', '4', '2024-01-04 00:00:00'), "
         "(5, 1, 'P1', 'Q2', 'Пара не та', '5', '2024-01-05 00:00:00')"_s);
    TFramesPage page;
    // Fixes the order, so the texts can be compared by position.
    page.Bases->Rows().SortByField(u"order_doc_base_id"_s);
    // Row 1 shows the fixed name and ignores the stored one, row 2 shows its own, and row 3 falls
    // back on the directory's. Rows 4 and 5 match no directory pair, so their stored names are
    // shown.
    EXPECT_EQ(page.BasesList().Texts(),
              (QStringList{u"P1|Договор купли-продажи|1|01.01.2024"_s,
                           u"P2|Своё имя|2|02.01.2024"_s, u"P2|Иное основание|3|03.01.2024"_s,
                           u"P9|Неизвестное|4|04.01.2024"_s, u"P1|Пара не та|5|05.01.2024"_s}));

    // Each row through the dialog's checks: the unknown codes and the pair not in the directory.
    const QStringList texts = RunChecks([&] { return page.Bases->CheckData(); });
    const QString pair = u"2 Некорректно заполнены поля \"Код вида договора/иного основания\", "
                         "\"Наименование вида договора/иного основания\""_s;
    EXPECT_EQ(texts.count(pair), 2) << texts.join(u'\n').toStdString(); // rows 4 and 5
    // Row 3 fails although the grid shows a name for it: that name comes from the directory, while
    // the order's own column is null.
    EXPECT_EQ(texts.count(u"2 Обязательное поле \"Наименование вида договора / иного "
                          "основания\" должно быть заполнено"_s),
              1)
        << texts.join(u'\n').toStdString(); // row 3
}

TEST_P(RegistrarFramesTest, ThePlaceChosenFillsCodeOrBicAndThePageHearsIt)
{
    TFramesPage page;
    TFrameRegistratorCode &place = *page.Place;
    EXPECT_TRUE(place.edReestrCode()->isEnabled());
    EXPECT_TRUE(place.edReestrBic()->isEnabled());

    test::WhenModalShown([](QDialog *dialog) {
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        // Two of the three seeded places; the third has in_use "N".
        ASSERT_EQ(grid->DataSet()->RecordCount(), 2); // the places in use
        ASSERT_TRUE(grid->DataSet()->Locate(u"settl_place_id"_s, 2));
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    // Drops notices heard while the page was being set up.
    page.HeardPlaces.clear();
    place.btChoose()->click();
    EXPECT_EQ(page.Field(u"reestr_bic"_s), u"PLACEBIC001"_s);
    EXPECT_TRUE(page.Body->FieldByName(u"reestr_cod"_s).IsNull());
    EXPECT_FALSE(place.edReestrCode()->isEnabled());
    EXPECT_TRUE(place.edReestrBic()->isEnabled());
    EXPECT_EQ(place.lbSettlName()->text(), u"Место по BIC"_s);
    // On an empty list value(-1) gives 0, so a notice that never came fails the comparison without
    // an out-of-range access.
    EXPECT_EQ(page.HeardPlaces.value(page.HeardPlaces.size() - 1), 2);

    test::WhenModalShown([](QDialog *dialog) {
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_TRUE(grid->DataSet()->Locate(u"settl_place_id"_s, 1));
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    place.btChoose()->click();
    EXPECT_EQ(page.Field(u"reestr_cod"_s), u"REG000000001"_s);
    // Moving from a place known by BIC to one known by code must clear the old BIC, or both
    // columns would be filled.
    EXPECT_TRUE(page.Body->FieldByName(u"reestr_bic"_s).IsNull());
    EXPECT_TRUE(place.edReestrCode()->isEnabled());
    EXPECT_FALSE(place.edReestrBic()->isEnabled());
    EXPECT_EQ(page.HeardPlaces.value(page.HeardPlaces.size() - 1), 1);
    EXPECT_EQ(place.SettlPlaceId(), 1);

    // Cleared, both are open again and no place is in force.
    TypeAndLeave(*place.edReestrCode(), QString());
    EXPECT_TRUE(place.edReestrCode()->isEnabled());
    EXPECT_TRUE(place.edReestrBic()->isEnabled());
    EXPECT_EQ(page.HeardPlaces.value(page.HeardPlaces.size() - 1), 0);

    // Both filled, as an older document may hold them.
    page.Body->Edit();
    page.Body->FieldByName(u"reestr_cod"_s).SetAsString(u"REG000000001"_s);
    page.Body->FieldByName(u"reestr_bic"_s).SetAsString(u"PLACEBIC001"_s);
    QWidget *control = nullptr;
    EXPECT_EQ(RunChecks([&] {
                  const bool result = place.CheckData();
                  // Read before RunChecks ends the run. Item 0 exists only if the check reported
                  // something, which is expected here.
                  control = SyntaxChecker().Results().GetItem(0).Control;
                  return result;
              }),
              QStringList{u"2 Должно быть заполнено только одно из полей \"Регистратор/депозитарий "
                          "(место расчетов)\", \"BIC места расчетов\""_s});
    EXPECT_EQ(control, place.edReestrCode());

    page.resize(page.sizeHint());
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(*page.Place, u"settl_place"_s)));
}

TEST_P(RegistrarFramesTest, ALockedChoiceDoesNothing)
{
    TFramesPage page;
    page.Place->SetChooseLocked(true);
    // Declared before the timer, so it outlives the lambda that holds a reference to it.
    bool opened = false;
    // A dialog that opened anyway is closed and noticed; the timer dies with the test.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, &closer, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    // A zero timer fires only when events are processed. If the click opened a dialog, its own
    // event loop would run the timer and close it; if nothing opens, the timer does not fire
    // before the expectations.
    closer.start(0);
    page.Place->btChoose()->click();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(page.Body->FieldByName(u"reestr_cod"_s).IsNull());
    EXPECT_TRUE(page.Body->FieldByName(u"reestr_bic"_s).IsNull());
}

// Runs every test above once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(BothKinds, RegistrarFramesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
