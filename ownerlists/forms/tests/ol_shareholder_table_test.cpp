/*
 * Runs the owner list's frames, dialogs and checks against a small set of rows inserted before
 * each test. The fixture builds one document model over those rows, and the frames under test are
 * bound to it, so most tests first move the model's cursors to a client or balance and then read
 * what a frame shows or which errors its check reports. Errors are collected through the shared
 * syntax checker, whose run must be open while a check works. Edits go through the model's data
 * sets or a modal dialog driven by a handler. The suite runs on SQLite and PostgreSQL.
 */
#include <ownerlists/forms/ol_anketa.h>
#include <ownerlists/forms/ol_blocked_lists.h>
#include <ownerlists/forms/ol_sec_balances.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <ownerlists/forms/ol_spb_view.h>
#include <ownerlists/forms/ol_tax_exempt.h>

#include <directories/owners/account_items.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QBrush>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Owner list of document 500 for corporate action 7: register list 1 "ADD" with OWNER-ONE (11:
// SEC1 10 encumbered and in delivery by "R-1", SEC2 5, a storage place), register list 2 "REP"
// with OLD-CLIENT (21, "DEL", SEC1 0) and NEW-CLIENT (22, SEC1 0, also in delivery by "R-1").
// The corporate action's registered list (document 700) holds HOLDER with "R'Q" in delivery.
// The action's orders in delivery: "R-1", "R'Q" and "R-2" (SEC1), "R-9" (SEC2).
class OwnerListFrames : public test::OnBothDatabasesWithDataModule
{
protected:
    // The rows go in before the model is built, and each test gets its own set, so a test may
    // change or delete rows freely.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp returns only from that function, so the inserts below
        // would still run if it were not asked for here.
        if (IsSkipped())
            return;
        exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(7, 700, 'KD-7')"_s);
        // The doubled quotes are SQL escapes: the stored numbers are R'Q and P'2. R-9 belongs to
        // SEC2 while the other three are of SEC1, which lets a test tell a match on the number
        // alone from one on number and security.
        exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "security_c, rest_type, reg_no, rest, create_dat, contr_d_id) values "
             "(1, 7, 'SEC1', '2', 'R-1', 4, '2024-03-01 00:00:00', 'P-1'), "
             "(2, 7, 'SEC1', '2', 'R''Q', 2.5, '2024-03-02 00:00:00', 'P''2'), "
             "(3, 7, 'SEC1', '2', 'R-2', 1, '2024-03-03 00:00:00', 'P-3'), "
             "(4, 7, 'SEC2', '2', 'R-9', 1, '2024-03-04 00:00:00', 'P-9')"_s);
        exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest) values (1, 500, 'SEC1', 'Бумага 1', 100), (2, 500, 'SEC2', 'Бумага 2', 50)"_s);
        exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'REP'), (70, 700, 'ADD')"_s);
        // The odd values are deliberate inputs for the table's texts: an empty short name, the
        // income choices "n", "X" and "Y" in mixed case, and nulls.
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, short_name, name, tax_exempt_indicator, "
             "payment_from_nominee, account_type, account_code) values "
             "(11, 1, 'OWNER-ONE', 'OWNER-ONE', 'ADD', 'Первый', 'Первый полный', 'Yes', 'n', "
             "'01', 'A-11'), "
             "(21, 2, 'OLD-CLIENT', 'OLD-CLIENT', 'DEL', '', 'Старый клиент', 'No', 'X', '01', 'A-21'), "
             "(22, 2, 'NEW-CLIENT', 'NEW-CLIENT', 'ADD', 'Новый', 'Новый клиент', null, 'Y', "
             "'01', 'A-22'), "
             "(71, 70, 'HOLDER', 'HOLDER', 'ADD', 'Держатель', 'Держатель', null, null, '01', 'A-71')"_s);
        // Client 21 holds nothing but a zero row, which the balance check must refuse, while 11
        // has 10 and 5 and passes.
        exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (111, 11, 'SEC1', 10), "
             "(112, 11, 'SEC2', 5), (211, 21, 'SEC1', 0), (221, 22, 'SEC1', 0), (711, 71, 'SEC1', 3)"_s);
        // One table holds three kinds of rows, told apart by blocked_category: BLK, FRZ and SPB.
        // Rows 1112 and 2211 both name R-1 for SEC1, which makes the conflict between clients 11
        // and 22. Of the two SPB rows only 1114 has a name of its own; 1113 has just the code
        // REG1.
        exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
             "blocked_quantity, order_reg_num, block_type_code, spb_code, spb_name) values "
             "(1111, 111, 'BLK', 1, null, 'B1', null, null), "
             "(1112, 111, 'FRZ', 4, 'R-1', null, null, null), "
             "(1113, 111, 'SPB', 3, null, null, 'REG1', null), "
             "(1114, 112, 'SPB', 2, null, null, 'REG1', 'Своё место'), "
             "(2211, 221, 'FRZ', 4, 'R-1', null, null, null), "
             "(7111, 711, 'FRZ', 2.5, 'R''Q', null, null, null)"_s);
        exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
             "values (1, 11, 'O2', 'D11')"_s);
        exec(u"insert into persons (person_code, short_name, is_registrator) values "
             "('REG1', 'Регистратор Один', 'Y')"_s);
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('TAXD', 'T1', 'T1', 'Справка о резидентстве', 'Y', 1, 'Y'), "
             "('BLOK', 'B1', 'B1', 'Залог', 'Y', 1, 'Y')"_s);
        // The counters start at 9000, above the largest id inserted here (7111), so ids counted up
        // from them do not meet the fixture's rows.
        for (const char *key : {"ol_blocked_id", "ol_tax_exempt_id", "ol_sec_balance_id", "person_reg_doc_id", "phone_id", "ol_codes_id"})
            exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 9000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetCorpActionID(7);
        // Hands out a raw pointer; the fixture keeps ownership, so the pointer has to be withdrawn
        // before the model is destroyed.
        SetOpenOrder62Model(m_model.get());
    }

    // GoogleTest calls this after a skipped SetUp too. m_model is then null, and resetting it does
    // nothing.
    void TearDown() override
    {
        // The order matters: first the shared pointer is cleared so that nothing reaches a dying
        // model, then the model goes, and the base class's teardown comes last, after the model
        // that works on its database.
        SetOpenOrder62Model(nullptr);
        m_model.reset();
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Puts the model's cursors on a shareholder (its register list first).
    void toShareholder(int id)
    {
        // The shareholder set shows the clients of the current register list, so Locate is tried
        // under each list in turn. For client 22 it fails under list 1 and succeeds under list 2,
        // leaving both cursors in place.
        auto &lists = m_model->GetDataSet(TDBOrder62::dsRegisterLists);
        auto &holders = m_model->GetDataSet(TDBOrder62::dsShareholders);
        for (lists.First(); !lists.Eof(); lists.Next())
            if (holders.Locate(u"ol_shareholder_id"_s, id))
                return;
        // FAIL returns from this helper only; the calling test is marked as failed but runs on.
        FAIL() << "no shareholder " << id;
    }

    // The encumbrance and delivery sets follow the current balance, so tests call this before they
    // bind a frame to those sets or edit them.
    void toBalance(int shareholder, int balance)
    {
        toShareholder(shareholder);
        ASSERT_TRUE(m_model->GetDataSet(TDBOrder62::dsSecBalances).Locate(u"ol_sec_balance_id"_s, balance));
    }

    // The shown rows' values of a field, in order.
    static QStringList column(TDataSet &set, const QString &field)
    {
        // Goes by row number instead of a First/Next loop, so it makes no cursor calls on the set
        // a test has positioned.
        QStringList values;
        for (int row = 0; row < set.RecordCount(); ++row)
            values << set.RowText(row, set.FieldByName(field).Index(), true);
        return values;
    }

    // The texts the table shows in a row: operation, name, tax, income, frozen, blocked and
    // securities.
    static QStringList cells(TfrmOlShareholderTable &table, int row)
    {
        // Reads through the grid's model, not the data set, because frozen, blocked and securities
        // are texts the table works out. Callers rely on the order of the names: index 1 is the
        // name and index 6 the securities.
        TDataSetModel &model = *table.SHTable()->DataModel();
        QStringList texts;
        for (const QString &name : {u"shareholder_category"_s, u"short_name"_s,
                                    u"tax_exempt_indicator"_s, u"payment_from_nominee"_s,
                                    u"frozen"_s, u"blocked"_s, u"securities"_s})
            texts << model.data(model.index(row, model.ColumnOfName(name))).toString();
        return texts;
    }

    // The run's error texts of a check.
    template <class TCheck> static QStringList errorsOf(TCheck check)
    {
        // The run is opened without a parent, and the texts are copied out before EndCheck closes
        // it. Only results of level lvError are kept, so an empty list means no errors, not that
        // the check had nothing to say.
        SyntaxChecker().BeginCheck(nullptr);
        check();
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            if (SyntaxChecker().Results().GetItem(i).Level == lvError)
                errors << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return errors;
    }

    // Owns the model the frames are bound to. Frames are locals of the tests, so they are gone
    // before TearDown resets it.
    std::unique_ptr<TDBOrder62> m_model;
    test::TShotFolder m_shots;
};

TEST_P(OwnerListFrames, TheTableShowsEachClientsOperationChoicesAndHoldings)
{
    // The empty category asks for the clients of all register lists of the document, which gives
    // three rows: 11, 21 and 22.
    TfrmOlShareholderTable table;
    table.Setup(m_model.get(), true, false, {}, {});
    table.ShowCategory(QString());
    TDataSet &shown = *table.GetDataSet();
    struct Row
    {
        const char *code, *operation, *name, *tax, *payment, *frozen, *blocked, *securities;
    };
    // The tax choices "Yes" and "No" and the income choices "n" and "Y" become words, and a null
    // gives an empty text. "Frozen" comes from FRZ rows and "blocked" from BLK rows: NEW-CLIENT
    // has only row 2211, a FRZ one, hence "Да" and then "Нет".
    const Row rows[] = {
        // two balances, one encumbered and in delivery: both securities, "; " between
        {"OWNER-ONE", "Регистрация", "Первый", "Да", "Нет", "Да", "Да", "SEC1  10 шт.; SEC2  5 шт."},
        // no short name: the full one; an unknown income choice as it is
        {"OLD-CLIENT", "Удаление", "Старый клиент", "Нет", "X", "Нет", "Нет", "SEC1  0 шт."},
        {"NEW-CLIENT", "Регистрация", "Новый", "", "Да", "Да", "Нет", "SEC1  0 шт."},
    };
    ASSERT_EQ(shown.RecordCount(), 3);
    TDataSetModel &model = *table.SHTable()->DataModel();
    for (int i = 0; i < 3; ++i) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.code);
        // Each client is found by its code and read at the cursor's row, so this part does not
        // depend on the order of the rows.
        ASSERT_TRUE(shown.Locate(u"sh_dtl_code"_s, QString::fromLatin1(r.code)));
        const QStringList expected = {
            QString::fromUtf8(r.operation), QString::fromUtf8(r.name), QString::fromUtf8(r.tax),
            QString::fromUtf8(r.payment), QString::fromUtf8(r.frozen), QString::fromUtf8(r.blocked),
            QString::fromUtf8(r.securities)};
        EXPECT_EQ(cells(table, shown.CurrentRow()), expected);
    }
    // The columns in the table's order, with their captions.
    QStringList captions;
    // Hidden columns are skipped, so the comparison covers what a user sees: the captions, their
    // order and that no further column is visible.
    for (int i = 0; i < table.SHTable()->ColumnCount(); ++i)
        if (table.SHTable()->Column(i).Visible)
            captions << table.SHTable()->Column(i).Caption;
    EXPECT_EQ(captions, (QStringList{u"Операция"_s, u"Код клиента"_s, u"Наименование"_s,
                                     u"Тип счета"_s, u"Номер счета депо"_s, u"Налоговые льготы"_s,
                                     u"Перечисление дохода через расчетный счет ЖВТ"_s,
                                     u"Есть ЦБ в поставке"_s, u"Есть обременения"_s,
                                     u"Код ценной бумаги. Количество"_s}));

    // The deleted client's cells are grey through the model's background role; others plain.
    for (int row = 0; row < model.rowCount(); ++row) {
        // Checking that the variant is valid for the deleted client and invalid for the rest also
        // catches a colour that leaks to other rows, which a comparison of the one colour would
        // miss.
        const QVariant background = model.data(model.index(row, 0), Qt::BackgroundRole);
        const bool deleted = shown.RowText(row, shown.FieldByName(u"sh_dtl_code"_s).Index(), false) ==
                             u"OLD-CLIENT"_s;
        EXPECT_EQ(background.isValid(), deleted) << row;
        if (deleted) {
            EXPECT_EQ(background.value<QBrush>().color(), QColor(0xA0, 0xA0, 0xA4));
        }
    }
    // The same rows with the second Setup argument false instead of true: no row gets a
    // background, not even OLD-CLIENT, so that argument is what switches the grey on.
    TfrmOlShareholderTable plain;
    plain.Setup(m_model.get(), false, false, {}, {});
    plain.ShowCategory(QString());
    TDataSetModel &plainModel = *plain.SHTable()->DataModel();
    for (int row = 0; row < plainModel.rowCount(); ++row)
        EXPECT_FALSE(plainModel.data(plainModel.index(row, 0), Qt::BackgroundRole).isValid());

    table.resize(900, 220);
    table.show();
    m_shots.Save(table, u"ol_shareholder_table"_s);
}

TEST_P(OwnerListFrames, FoldersAndTheReplacementFilter)
{
    TfrmOlShareholderTable table;
    int scrolled = 0;
    // The last argument is called back when the table's cursor moves; the counter it raises is
    // looked at after all the moves below.
    table.Setup(m_model.get(), true, true, {}, [&] { ++scrolled; });
    struct Case
    {
        const char *category;
        QStringList codes;
    };
    // A folder goes by the category of the register list, not of the client: "REP" gives both
    // clients of list 2 although their own categories are "DEL" and "ADD".
    const Case cases[] = {
        {"ADD", {u"OWNER-ONE"_s}},
        {"REP", {u"OLD-CLIENT"_s, u"NEW-CLIENT"_s}},
        {"CHN", {}}, // no register list of the category: nobody
        {"", {u"OWNER-ONE"_s, u"OLD-CLIENT"_s, u"NEW-CLIENT"_s}},
    };
    for (const Case &c : cases) {
        table.ShowCategory(QString::fromLatin1(c.category));
        EXPECT_EQ(column(*table.GetDataSet(), u"sh_dtl_code"_s), c.codes) << c.category;
        EXPECT_EQ(table.IsListEmpty(), c.codes.isEmpty());
        // An empty folder has no current client, and the id is then -1 instead of a value read
        // from an empty set.
        EXPECT_EQ(table.GetShareholderID(), c.codes.isEmpty() ? -1 : table.GetDataSet()->FieldByName(u"ol_shareholder_id"_s).AsInteger());
    }

    // The owner's filter, narrowed to the added clients unless the replaced ones are asked for.
    TDataSet *all = table.GetDataSet();
    const QString owner = u"sh_dtl_code = 'OLD-CLIENT' or sh_dtl_code = 'NEW-CLIENT'"_s;
    table.ShowDataSet(all, owner);
    // The parentheses are needed because "and" binds tighter than "or" in the filter. Without them
    // the condition on ADD would apply to NEW-CLIENT alone and OLD-CLIENT, a "DEL" row, would
    // pass. The trailing space is part of the compared text.
    EXPECT_EQ(table.CurrentFilter(), u"("_s + owner + u") and shareholder_category = 'ADD' "_s);
    EXPECT_EQ(column(*all, u"sh_dtl_code"_s), QStringList{u"NEW-CLIENT"_s});
    table.cbShowReplaceClient()->setChecked(true);
    // setChecked does not emit clicked in Qt, so the handler is called by hand. It gets no filter
    // passed in: the table has to remember the owner's one and apply it again without the added
    // condition.
    table.cbShowReplaceClientClick();
    EXPECT_EQ(table.CurrentFilter(), owner);
    EXPECT_EQ(column(*all, u"sh_dtl_code"_s), (QStringList{u"OLD-CLIENT"_s, u"NEW-CLIENT"_s}));
    table.cbShowReplaceClient()->setChecked(false);
    // With no filter from the owner, the condition stands alone, without empty parentheses. It
    // keeps OWNER-ONE and NEW-CLIENT, two of the three clients, and it is built from the box's
    // state at the time of this call.
    table.ShowDataSet(all, QString());
    EXPECT_EQ(table.CurrentFilter(), u"shareholder_category = 'ADD' "_s);
    EXPECT_EQ(all->RecordCount(), 2);
    EXPECT_GT(scrolled, 0) << "the owner hears of the moves";

    // A register list without a category stops the folder.
    auto &lists = m_model->GetDataSet(TDBOrder62::dsRegisterLists);
    // List 2 loses its category while the folder asked for below is "ADD", which list 1 would
    // answer. The exception is still expected: one list without a category is enough to stop the
    // folder.
    ASSERT_TRUE(lists.Locate(u"ol_register_id"_s, 2));
    lists.Edit();
    lists.FieldByName(u"register_list_category"_s).SetValue(QString());
    lists.Post();
    try {
        table.ShowCategory(u"ADD"_s);
        // Reached only if ShowCategory returns normally; without this line a missing exception
        // would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"У register_list не заполнено поле register_list_category"_s);
    }
}

// The table is a clone of the model's shareholder cursor: what the editor changes shows at once,
// also what a client holds, and a client deleted under the table's cursor leaves it usable.
TEST_P(OwnerListFrames, TheTableFollowsTheModelWithoutTakingACopy)
{
    TfrmOlShareholderTable table;
    table.Setup(m_model.get(), true, false, {}, {});
    table.ShowCategory(QString());
    TDataSet &shown = *table.GetDataSet();
    // The table's cursor and the model's are separate: this places the first one, and
    // toShareholder below places the second on the same client.
    ASSERT_TRUE(shown.Locate(u"ol_shareholder_id"_s, 22));

    toShareholder(22);
    auto &holders = m_model->GetDataSet(TDBOrder62::dsShareholders);
    holders.Edit();
    holders.FieldByName(u"short_name"_s).SetValue(u"Переименован"_s);
    holders.Post();
    // The editor's Post must not move the table's cursor, and the new name is expected without any
    // call that refreshes the table.
    ASSERT_EQ(table.GetShareholderID(), 22);
    EXPECT_EQ(cells(table, shown.CurrentRow()).at(1), u"Переименован"_s);

    // The securities text is put together from the balances, a different set from the one the
    // table shows. A change of 0 to 7 there must reach the client's cell although the client's own
    // row was not touched.
    toBalance(22, 221);
    auto &balances = m_model->GetDataSet(TDBOrder62::dsSecBalances);
    balances.Edit();
    balances.FieldByName(u"total_quantity"_s).SetValue(7);
    balances.Post();
    EXPECT_EQ(cells(table, shown.CurrentRow()).at(6), u"SEC1  7 шт."_s);

    // The client under the table's cursor goes: the table moves to another and stays usable.
    m_model->DeleteCurrentShareholder();
    // toBalance had left the model on client 22, so that is the one deleted, and it is also under
    // the table's cursor. Three rows become two in the data set and in the grid's model alike, and
    // the cursor must land on one that still exists.
    EXPECT_EQ(shown.RecordCount(), 2);
    EXPECT_FALSE(table.IsListEmpty());
    EXPECT_NE(table.GetShareholderID(), 22);
    EXPECT_EQ(table.SHTable()->DataModel()->rowCount(), 2);
    const QStringList codes = column(shown, u"sh_dtl_code"_s);
    EXPECT_FALSE(codes.contains(u"NEW-CLIENT"_s));
}

// The notice's rules go to a client's frames by the kind of person: only the shown person's
// questionnaire has checks, the questionnaire frame keeps its nested frames' checks out, and
// the undefined kind clears every frame.
TEST_P(OwnerListFrames, TheNoticesRulesGoToTheFramesOfThePersonsKind)
{
    // Ties the notice's paths to columns of the shareholder table; it is by these field names that
    // a rule finds the control it applies to.
    exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
         "('Owner/INN', 'inn', 'ol_shareholders'), ('Owner/OGRN', 'ogrn', 'ol_shareholders'), "
         "('Owner/Birthday', 'birthday', 'ol_shareholders'), "
         "('Owner/TaxType', 'tm_tax_type', 'ol_shareholders')"_s);
    // Each rule has four letters, one for every pairing of legal entity or individual with
    // resident or non-resident. The expectations below give the outcome: M becomes check kind 0, N
    // kind 2, O kind 3 and D kind 6.
    exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
         "jury_res, pers_res, jury_nres, pers_nres) values "
         "(1, 800, 'Owner/INN', 'ИНН', 'M', 'M', 'M', 'D'), "
         "(2, 800, 'Owner/OGRN', 'ОГРН', 'M', 'O', 'N', 'O'), "
         "(3, 800, 'Owner/Birthday', 'Дата рождения', 'O', 'M', 'O', 'N'), "
         "(4, 800, 'Owner/TaxType', 'Категория', 'D', 'D', 'O', 'O')"_s);
    TXMLOrder62FormatCheck rules;
    rules.LoadRules(800);
    TfrmOLAnketa anketa;
    anketa.Bind(m_model.get());
    TFrameTolMirAddInfoF extra;
    extra.SetDataSet(&m_model->GetDataSet(TDBOrder62::dsShareholders));
    TOrder62CheckFrames frames = anketa.CheckFrames();
    // The additional data frame is the test's own and not part of the questionnaire, so it is
    // added to the set by hand; otherwise the tm_tax_type rule would have no frame to go to.
    frames.ExtraData = &extra;
    // The field checks a frame holds, "field=kind" sorted (the code edits' own directory
    // checks left out).
    const auto checksOf = [](TFrameBaseTypeF *frame) {
        // The texts are sorted so that the result does not depend on the order in which the rules
        // were loaded. The pointer form of dynamic_cast gives null for other kinds of items, and
        // those are passed over.
        QStringList out;
        TCheckCollection &checks = frame->GetChecks();
        for (int i = 0; i < checks.Count(); ++i)
            if (const auto *check = dynamic_cast<const TCustomCheckItem *>(&checks.GetItem(i));
                check && check->Kind != TCheckKind::ckInDirectory)
                out << u"%1=%2"_s.arg(check->FieldName).arg(int(check->Kind));
        out.sort();
        return out.join(u',');
    };
    struct Case
    {
        const char *personType, *taxStatus;
        bool individualShown;
        QString individual, legal, extra;
    };
    // Status "1" takes the resident letters and "2" the non-resident ones. For INDV/2 these are D
    // for inn, N for birthday and O for tm_tax_type, so 6, 2 and 3. The ogrn rule for individuals
    // does not appear, nor does birthday for legal entities: the frame shown for that kind gets no
    // such check.
    const Case cases[] = {
        {"INDV", "1", true, u"birthday=0,inn=0"_s, u""_s, u"tm_tax_type=6"_s},
        {"INDV", "2", true, u"birthday=2,inn=6"_s, u""_s, u"tm_tax_type=3"_s},
        {"LEGL", "1", false, u""_s, u"inn=0,ogrn=0"_s, u"tm_tax_type=6"_s},
        {"LEGL", "2", false, u""_s, u"inn=0,ogrn=2"_s, u"tm_tax_type=3"_s},
        {"", "1", false, u""_s, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.personType + std::string("/") + c.taxStatus);
        // The same frames serve all the cases, so each call must replace what the one before it
        // left: birthday goes from 0 to 2 between the first two, and the individual's checks have
        // to vanish once a legal entity comes.
        rules.ApplyToFrames(QString::fromLatin1(c.personType), QString::fromLatin1(c.taxStatus),
                            true, frames);
        EXPECT_EQ(checksOf(frames.Individual), c.individual);
        EXPECT_EQ(checksOf(frames.Legal), c.legal);
        EXPECT_EQ(checksOf(&extra), c.extra);
        EXPECT_EQ(checksOf(frames.Questionnaire), QString()) << "its own controls have no rule";
        // An empty string starts with its terminating zero, so the undefined kind skips the checks
        // of which frame is shown.
        if (*c.personType) {
            // The questionnaire itself is not shown in this test, so isVisible would be false for
            // both frames; isVisibleTo tells what would be seen if it were.
            EXPECT_EQ(frames.Individual->isVisibleTo(&anketa), c.individualShown);
            EXPECT_EQ(frames.Legal->isVisibleTo(&anketa), !c.individualShown);
            EXPECT_FALSE(frames.Questionnaire->GetChecks().SearchFrames);
        }
    }
}

TEST_P(OwnerListFrames, BalancesNeedAQuantityAndTheDialogsCancelPutsItBack)
{
    // The frame is bound once and then follows the model, so moving the cursor to another client
    // is enough to check that client's balances.
    TfrmOlSecBalances frame;
    frame.Bind(m_model.get());
    // All rows zero fails; one non-zero row passes.
    toShareholder(21);
    EXPECT_EQ(errorsOf([&] { frame.CheckData(); }),
              QStringList{u"У регистрируемого владельца указан нулевой остаток ценных бумаг"_s});
    toShareholder(11);
    EXPECT_EQ(errorsOf([&] { frame.CheckData(); }), QStringList());
    TDataSetModel &model = *frame.grid()->DataModel();
    QStringList texts;
    // Hidden columns are left out, so a text found here is one the user can see. "Бумага 1" is not
    // stored with the balance: it comes from the document's securities.
    for (int column = 0; column < model.columnCount(); ++column)
        if (!frame.grid()->isColumnHidden(column))
            texts << model.data(model.index(0, column)).toString();
    EXPECT_TRUE(texts.contains(u"Бумага 1"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"Да"_s)) << "encumbered and in delivery";

    auto &balances = m_model->GetDataSet(TDBOrder62::dsSecBalances);
    ASSERT_TRUE(balances.Locate(u"ol_sec_balance_id"_s, 111));
    const QString before = OwnerListQuantityText(balances.FieldByName(u"total_quantity"_s).Value());
    // The handler is set before the click because bt_EditClick returns only when the modal dialog
    // has closed. It therefore has to end the dialog itself, here by rejecting it.
    test::WhenModalShown([](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(u"edQuantity"_s);
        ASSERT_NE(edit, nullptr);
        // Selecting the old text makes the typed 77 replace the 10 instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, u"77"_s);
        test::TShotFolder().Save(*dialog, u"ol_sec_balance_item"_s);
        dialog->reject();
    });
    frame.bt_EditClick();
    EXPECT_EQ(OwnerListQuantityText(balances.FieldByName(u"total_quantity"_s).Value()), before);
    EXPECT_EQ(before, u"10"_s);
    // Going back to Browse shows that the edit was given up, not left open with the old number in
    // it; a cancelled dialog must not mark the frame as modified either.
    EXPECT_EQ(balances.State(), TDataSetState::Browse);
    EXPECT_FALSE(frame.Modified());

    test::WhenModalShown([](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(u"edQuantity"_s);
        edit->selectAll();
        QTest::keyClicks(edit, u"77"_s);
        dialog->accept();
    });
    // The same typing, now accepted: the quantity becomes 77 and only this time does the frame
    // count as modified.
    frame.bt_EditClick();
    EXPECT_EQ(OwnerListQuantityText(balances.FieldByName(u"total_quantity"_s).Value()), u"77"_s);
    EXPECT_TRUE(frame.Modified());

    frame.resize(620, 150);
    frame.show();
    m_shots.Save(frame, u"ol_sec_balances"_s);
}

TEST_P(OwnerListFrames, DeliveriesAreTiedToOneClientAndToTheActionsOrders)
{
    // "R-1" is held by two clients of the list: the check of each fails.
    for (const int holder : {11, 22}) {
        toBalance(holder, holder == 11 ? 111 : 221);
        TfrmOlFrozen list;
        list.Bind(m_model.get());
        // The conflict must be found from either side. The check sees the current client's
        // deliveries, so it has to look beyond them to learn that the other client also names R-1
        // for SEC1.
        EXPECT_EQ(errorsOf([&] { list.CheckData(); }),
                  QStringList{u"Списание ценных бумаг SEC1 по поручению депо R-1 сопоставлено "
                              "нескольким клиентам"_s})
            << holder;
        if (holder == 11) {
            list.resize(820, 150);
            list.show();
            m_shots.Save(list, u"ol_frozen"_s);
        }
    }

    // Another number of the action passes; a number the action does not have fails.
    toBalance(22, 221);
    auto &frozen = m_model->GetDataSet(TDBOrder62::dsFrozen);
    // Each pass overwrites the number on the same row, 2211, which ends its clash with client 11
    // over R-1. R-2 is a SEC1 order and free; R-X is no order of the action; R-9 is one, but its
    // security does not match the balance, so it fails with the same message as R-X.
    for (const auto &[number, error] :
         {std::pair{u"R-2"_s, QString()},
          std::pair{u"R-X"_s, u"Рег. номер поручения на списание со счета R-X не совпадает с "
                               "указанными в КД"_s},
          std::pair{u"R-9"_s, u"Рег. номер поручения на списание со счета R-9 не совпадает с "
                               "указанными в КД"_s}}) { // R-9 is of SEC2
        frozen.Edit();
        frozen.FieldByName(u"order_reg_num"_s).SetValue(number);
        frozen.Post();
        TfrmOlFrozen list;
        list.Bind(m_model.get());
        EXPECT_EQ(errorsOf([&] { list.CheckData(); }),
                  error.isEmpty() ? QStringList() : QStringList{error})
            << number.toStdString();
    }
}

TEST_P(OwnerListFrames, ANumberHoldingAQuoteIsLookedUpAndItsHolderFound)
{
    // One statement for the numbers; "R-1" is nobody's in the registered list, so the list's
    // own last holder shows; "R-2" nobody holds.
    const QMap<QString, QString> holders =
        OrderRegNumHolders(*m_model, {u"R'Q"_s, u"R-1"_s, u"R-2"_s});
    // The holder's text is the code, a space and the short name. This one comes from delivery row
    // 7111 in the registered list, and the quote in the number must not break the statement that
    // looks it up.
    EXPECT_EQ(holders.value(u"R'Q"_s), u"HOLDER Держатель"_s);
    EXPECT_EQ(holders.value(u"R-1"_s), u"NEW-CLIENT Новый"_s);
    // Asks for the key itself, because value() returns an empty text for a missing one and would
    // hide the difference.
    EXPECT_FALSE(holders.contains(u"R-2"_s));

    toBalance(22, 221);
    auto &frozen = m_model->GetDataSet(TDBOrder62::dsFrozen);
    TfrmOlFrozenItem item;
    item.SetSecurity(m_model.get(), u"SEC1"_s, u"Бумага 1"_s);
    item.SetDataSet(&frozen);
    item.show();
    // The row must be in edit state before the number changes, since the change handler writes the
    // order's data into it.
    frozen.Edit();
    item.edRegNum()->setText(u"R'Q"_s);
    item.edRegNumChange();
    EXPECT_TRUE(item.edRegNum()->Found());
    // All three values come from the order found, not from the row: the contract number P'2, the
    // date of 2 March 2024 and the rest of 2.5. The last one is shown with a decimal comma, as
    // "2,5".
    EXPECT_EQ(frozen.FieldByName(u"order_num"_s).AsString(), u"P'2"_s);
    EXPECT_EQ(frozen.FieldByName(u"order_date"_s).AsDateTime().date(), QDate(2024, 3, 2));
    EXPECT_EQ(OwnerListQuantityText(frozen.FieldByName(u"blocked_quantity"_s).Value()), u"2,5"_s);
    EXPECT_EQ(item.edLinked()->text(), u"HOLDER Держатель"_s);
    m_shots.SaveWithTitleBar(item, u"ol_frozen_item"_s);

    // The lookup lists the security's orders with their holders.
    TSqlDataSet &lookup = item.edRegNum()->GetLookupDataSet();
    // The lookup may already be open from the change of number above, so it is opened only when it
    // is not active.
    if (!lookup.Active()) {
        ASSERT_TRUE(item.edRegNum()->OpenLookup());
    }
    QStringList listed;
    for (int row = 0; row < lookup.RecordCount(); ++row)
        listed << lookup.RowText(row, lookup.FieldByName(u"reg_no"_s).Index(), true) + u'=' +
                      lookup.RowText(row, lookup.FieldByName(u"linked_reg_no"_s).Index(), true);
    // R-9 is absent because the lookup is limited to the security given to SetSecurity. An order
    // without a holder is still listed, with nothing after the equals sign, and the rows do not
    // come in the order of the inserts, where R-1 was first.
    EXPECT_EQ(listed, (QStringList{u"R'Q=HOLDER Держатель"_s, u"R-1=NEW-CLIENT Новый"_s, u"R-2="_s}));

    // A number nobody gave empties the order's data.
    item.edRegNum()->setText(u"R-NONE"_s);
    // Nothing of the previously found order may remain, or R'Q's contract and quantity would stand
    // beside a number they do not belong to. The quantity becomes null, not zero.
    item.edRegNumChange();
    EXPECT_EQ(frozen.FieldByName(u"order_num"_s).AsString(), QString());
    EXPECT_TRUE(frozen.FieldByName(u"blocked_quantity"_s).IsNull());
    // Gives up the edit begun above, so the delivery row keeps R-1.
    frozen.Cancel();
}

TEST_P(OwnerListFrames, EncumbrancesStoragePlacesAndTaxExemptions)
{
    // Balance 111 has a single BLK row, 1111, whose type B1 is in the dictionary, so the check
    // below finds no error.
    toBalance(11, 111);
    TfrmOlBlocked blocked;
    blocked.Bind(m_model.get());
    EXPECT_EQ(errorsOf([&] { blocked.CheckData(); }), QStringList());
    blocked.resize(700, 130);
    blocked.show();
    m_shots.Save(blocked, u"ol_blocked"_s);
    TfrmOlBlockedItem blockedItem;
    blockedItem.SetSecurity(u"SEC1"_s, u"Бумага 1"_s);
    blockedItem.SetDataSet(&m_model->GetDataSet(TDBOrder62::dsBlocked));
    blockedItem.show();
    m_shots.SaveWithTitleBar(blockedItem, u"ol_blocked_item"_s);

    // The place's own name, else the registrar's.
    TfrmOlSpbSecuritiesView places;
    // Takes the client's id directly and gathers places over all its balances: the rows come from
    // 111 and 112 although the model stands on 111.
    places.ShowShareholder(11);
    TDataSet &rows = places.qListSec();
    // Both rows have the code REG1. Row 1113 has no name, so the registrar's short name is shown;
    // row 1114 shows its own.
    EXPECT_EQ(column(rows, u"spb_short_name"_s), (QStringList{u"Регистратор Один"_s, u"Своё место"_s}));
    EXPECT_EQ(column(rows, u"sec_code"_s), (QStringList{u"SEC1"_s, u"SEC2"_s}));
    places.resize(600, 130);
    places.show();
    m_shots.Save(places, u"ol_spb_view"_s);
    // Client 22 has a delivery but no storage place. The reference taken above stays good, since
    // the view fills the same data set again.
    places.ShowShareholder(22);
    EXPECT_TRUE(rows.IsEmpty());

    // The exemption documents are checked by editors bound to the list's columns; the scope
    // ends with the check.
    auto &exempts = m_model->GetDataSet(TDBOrder62::dsTaxExempts);
    // The new document belongs to client 11, on whom toBalance left the cursor. Its id is given by
    // hand and stays below the counters' start.
    exempts.Append();
    exempts.FieldByName(u"ol_tax_exempt_id"_s).SetValue(5000);
    exempts.FieldByName(u"tax_document_type_code"_s).SetValue(u"T1"_s);
    exempts.Post();
    TfrmOlTaxExempt list;
    list.Bind(m_model.get());
    EXPECT_EQ(errorsOf([&] { list.CheckData(); }), QStringList());
    // The flag is static and so shared by all the editors set up afterwards. It must be down again
    // after a check that passes and, as tested below, after one that finds errors; otherwise an
    // editor opened later would bind to the owner list's columns.
    EXPECT_FALSE(TfrmTaxExemptionItem::BindToOwnerListOnSetup);
    exempts.Edit();
    exempts.FieldByName(u"tax_document_type_code"_s).SetValue(u"ZZ"_s);
    exempts.Post();
    EXPECT_FALSE(errorsOf([&] { list.CheckData(); }).isEmpty()) << "a type the dictionary lacks";
    EXPECT_FALSE(TfrmTaxExemptionItem::BindToOwnerListOnSetup);
    // Puts the known type back, because the column looked at below takes its text from the
    // dictionary by this code.
    exempts.Edit();
    exempts.FieldByName(u"tax_document_type_code"_s).SetValue(u"T1"_s);
    exempts.Post();
    TDataSetModel &model = *list.grid()->DataModel();
    int name = -1; // the computed column beside the field of that name
    // A computed column has no field behind it, so Field gives null for it; that separates it from
    // the stored narrative column, whose name begins in the same way.
    for (int column = 0; column < model.columnCount(); ++column)
        if (!model.Field(column) && model.ColumnName(column).startsWith(u"narrative"_s))
            name = column;
    ASSERT_GE(name, 0);
    EXPECT_EQ(model.data(model.index(0, name)).toString(), u"Справка о резидентстве"_s)
        << "an empty narrative shows the code's name";
    list.resize(600, 130);
    list.show();
    m_shots.Save(list, u"ol_tax_exempt"_s);
}

TEST_P(OwnerListFrames, TheQuestionnaireShowsThePersonAndChecksResidency)
{
    toShareholder(11);
    auto &holders = m_model->GetDataSet(TDBOrder62::dsShareholders);
    // Writes a person's kind, tax status, country and non-resident type in one edit, posted before
    // the check reads them.
    const auto set = [&](const char *kind, const char *status, const char *country,
                         const char *nonresident) {
        holders.Edit();
        holders.FieldByName(u"individual_or_entity"_s).SetValue(QString::fromLatin1(kind));
        holders.FieldByName(u"tax_status_code"_s).SetValue(QString::fromLatin1(status));
        // Individuals have their country in nationality, others in country. The field not written
        // keeps its value from an earlier case: LEGL with "DE" is checked while nationality still
        // holds "RU", so reading the wrong field would lose the expected error.
        holders.FieldByName(QString::fromLatin1(kind) == u"INDV"_s ? u"nationality"_s : u"country"_s)
            .SetValue(QString::fromLatin1(country));
        holders.FieldByName(u"nonresident_type"_s).SetValue(QString::fromLatin1(nonresident));
        holders.Post();
    };
    const QString resident = u"Для налогового резидента указано гражданство / страна регистрации, "
                             "отличная от RU"_s;
    const QString nonresident = u"Для налогового нерезидента указано гражданство / страна "
                                "регистрации RU"_s;
    struct Case
    {
        const char *kind, *status, *country, *nonresident;
        QString error;
    };
    const Case cases[] = {
        {"INDV", "1", "US", "", resident},       // a resident citizen of another country
        {"INDV", "2", "RU", "00", {}},           // a non-resident of the "00" type in Russia
        {"INDV", "2", "RU", "01", nonresident},  // any other non-resident in Russia
        {"LEGL", "", "RU", "", {}},              // no tax status counts as resident
        {"LEGL", "", "DE", "", resident},
        {"LEGL", "2", "DE", "01", {}},
    };
    for (const Case &c : cases) {
        set(c.kind, c.status, c.country, c.nonresident);
        // This runs on the data set alone, with no frame passed in. The same rule is checked
        // through the questionnaire further down, where the error must also point at a control.
        EXPECT_EQ(errorsOf([&] { CheckShareholderResidency(holders, nullptr); }),
                  c.error.isEmpty() ? QStringList() : QStringList{c.error})
            << c.kind << '/' << c.status << '/' << c.country << '/' << c.nonresident;
    }

    // The frame shows the person's kind and puts the error on its country.
    TfrmOLAnketa frame;
    // Bound once, before the kinds are set, so each change of person below reaches the frame
    // through the model.
    frame.Bind(m_model.get());
    frame.show();
    set("INDV", "1", "US", "");
    EXPECT_TRUE(frame.frmFiz()->isVisible());
    EXPECT_FALSE(frame.frmUr()->isVisible());
    EXPECT_FALSE(frame.pnlManager()->isVisible());
    // The run is handled here and not by errorsOf, because the control an error belongs to is
    // needed as well as its text.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(frame.CheckData());
    bool onCountry = false;
    // The questionnaire may report other errors too, so all results are searched for one with both
    // the residency text and the nationality edit as its control.
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        onCountry = onCountry || (SyntaxChecker().Results().GetItem(i).Text == resident &&
                                  SyntaxChecker().Results().GetItem(i).Control.data() ==
                                      static_cast<QWidget *>(frame.frmFiz()->edNationality()));
    SyntaxChecker().EndCheck();
    EXPECT_TRUE(onCountry);
    // The layouts follow the shown person's frame when their requests are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    frame.resize(720, 900);
    m_shots.Save(frame, u"ol_anketa_individual"_s);
    set("LEGL", "1", "RU", "");
    EXPECT_TRUE(frame.frmUr()->isVisible());
    // The manager's panel belongs to legal entities: it was hidden for the individual and must
    // appear once the kind changes.
    EXPECT_TRUE(frame.pnlManager()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    frame.resize(720, 900);
    m_shots.Save(frame, u"ol_anketa_legal"_s);
    set("", "1", "RU", "");
    EXPECT_TRUE(frame.pnlUndefined()->isVisible());
    // The count is that of client 11's one document, D11, after the kind has gone from individual
    // to legal entity to undefined.
    EXPECT_EQ(m_model->GetDataSet(TDBOrder62::dsRegDocs).RecordCount(), 1)
        << "a change of kind in the read-only view deletes no document";
}

// Each test above runs once per database, so the statements in the fixture and the tests have to
// be valid in both. The last argument names the runs after the database.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListFrames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
