#include <directories/directories.h>
#include <directories/window/directory_form.h>
#include <directories/window/directory_registry.h>
#include <directories/window/show_directory.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/directory_types.h>
#include <foundation/settings/window_position_store.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/copy/owner_copy.h>
#include <platform/core/exceptions.h>
#include <shell/settings/settings_hooks.h>
#include <ui/forms/directory_item_base.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QString kNoRights = u"У Вас нет прав для совершения этой операции"_s;
const QString kSaveQuestion =
    u"Элементы справочника были изменены. Сохранить изменения в справочнике?"_s;

// What the test editor does when it is "shown": changes the row as a user would and answers
// OK (true) or Cancel; the code edit tells whether the caller disabled it.
struct TTestEditorScript
{
    std::function<bool(TDataSet &row, QLineEdit &code)> Execute;
    int Runs = 0;
};
TTestEditorScript &editorScript()
{
    static TTestEditorScript script;
    return script;
}

// An item form of the persons' and accounts' directories: the code bound to PERSON_CODE.
class TfrmTestDirectoryItem final : public TfrmDirectoryItemBase
{
public:
    explicit TfrmTestDirectoryItem(QWidget *parent)
        : TfrmDirectoryItemBase(parent)
        , m_code(new QLineEdit(pnBody()))
    {
        m_code->setObjectName(u"edCode"_s);
        new QVBoxLayout(pnBody());
        pnBody()->layout()->addWidget(m_code);
        DataSource().Bind(m_code, u"PERSON_CODE"_s);
        FormCreate();
    }
    bool Execute() override
    {
        ++editorScript().Runs;
        TDataSet *row = DataSource().DataSet();
        return editorScript().Execute && row && editorScript().Execute(*row, *m_code);
    }

private:
    QLineEdit *m_code;
};

// Sets fields of the row in edit state, as the editor's controls do.
void setFields(TDataSet &row, const QVariantMap &values)
{
    if (row.State() == TDataSetState::Inactive)
        return;
    if (row.State() != TDataSetState::Edit && row.State() != TDataSetState::Insert)
        row.Edit();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.FieldByName(it.key()).SetValue(it.value());
}

// Persons: D1 and "O'K" depositors, C1 a client, E1 an entrustor; accounts of "O'K" and D1.
class DirectoryWindow : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (IsSkipped())
            return;
        Exec(u"insert into persons (person_code, short_name, person_id, is_deponent, is_client, "
             "is_entrustor, dc) values "
             "('D1', 'Депонент один', 1, 'Y', 'N', 'N', 'QVT'), "
             "('O''K', 'Депонент с кавычкой', 2, 'Y', 'N', 'N', 'QVT'), "
             "('C1', 'Клиент', 3, 'N', 'Y', 'N', null), "
             "('E1', 'Доверитель', 4, 'N', 'N', 'Y', null)"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('O''K', 'T1', 'A-1'), ('O''K', 'T2', 'B''2'), ('D1', 'T1', 'A-1'), "
             "('O''KX', 'T1', 'A-9')"_s);
        grant(u"EDITDIRECTORY"_s);
        // The test's editor stands in for the library's own, which other tests registered.
        for (TDirectoryType kind : {dtDeponents, dtAccounts, dtSections, dtEntrustors, dtClients}) {
            DirectoryRegistry().Unregister(kind);
            DirectoryRegistry().RegisterItemForm(kind, [](QWidget *parent) {
                return std::make_unique<TfrmTestDirectoryItem>(parent);
            });
        }
        editorScript() = {};
    }
    void TearDown() override
    {
        for (TDirectoryType kind : {dtDeponents, dtAccounts, dtSections, dtEntrustors, dtClients})
            DirectoryRegistry().Unregister(kind);
        editorScript() = {};
        DocStoreTest::TearDown();
    }
    void grant(const QString &permission)
    {
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, :p)"_s,
             {{u"u"_s, test::kDocTestUserId}, {u"p"_s, permission}});
    }
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(m_db->db());
        query.exec(sql);
        QStringList out;
        while (query.next())
            out << query.value(0).toString();
        return out;
    }
    // The window's rows as the values of field, in order.
    static QStringList shown(TfrmDirectory &window, const QString &field)
    {
        TDataSet &rows = *window.GetDataSet();
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName(field).AsString();
        return out;
    }
    // Opens the window of kind; act runs while it is shown, then the window closes with
    // result (the test's own shot is taken before).
    void withWindow(TDirectoryType kind, const std::function<void(TfrmDirectory &)> &act,
                    int result, const QString &keyFields = {}, const QString &keyValues = {},
                    bool noQuotes = false)
    {
        test::WhenModalShown([act, result](QDialog *dialog) {
            auto *window = qobject_cast<TfrmDirectory *>(dialog);
            ASSERT_NE(window, nullptr);
            act(*window);
            result == QDialog::Accepted ? window->accept() : window->reject();
        });
        ShowDirectory(kind, keyFields, keyValues, noQuotes);
    }

    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// The key filter compares values, never pastes them into filter text: a quote in a code is a
// character like any other, with or without the quotes, over one field or two; a new row gets
// the key values.
TEST_P(DirectoryWindow, KeyFilterShowsExactlyTheRowsOfTheKeyAndPrefillsNewRows)
{
    struct Case
    {
        const char *name;
        QString fields;
        QString values;
        bool noQuotes;
        QStringList accounts;
    };
    const Case cases[] = {
        {"quoted", u"PERSON_CODE"_s, u"O'K"_s, false, {u"A-1"_s, u"B'2"_s}},
        {"bare", u"PERSON_CODE"_s, u"O'K"_s, true, {u"A-1"_s, u"B'2"_s}},
        {"lower case", u"PERSON_CODE"_s, u"o'k"_s, false, {u"A-1"_s, u"B'2"_s}},
        {"two fields", u"PERSON_CODE;ACCOUNT_CODE"_s, u"O'K;B'2"_s, false, {u"B'2"_s}},
        {"no such code", u"PERSON_CODE"_s, u"' or '1'='1"_s, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        withWindow(
            dtAccounts, [&seen](TfrmDirectory &window) { seen = shown(window, u"ACCOUNT_CODE"_s); },
            QDialog::Rejected, c.fields, c.values, c.noQuotes);
        EXPECT_EQ(seen, c.accounts);
    }

    // A new row in the window of one person's accounts belongs to that person.
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        EXPECT_EQ(row.FieldByName(u"PERSON_CODE"_s).AsString(), u"O'K"_s);
        setFields(row, {{u"ACCOUNT_CODE"_s, u"NEW"_s}, {u"ACCOUNT_TYPE"_s, u"T9"_s}});
        return true;
    };
    withWindow(
        dtAccounts,
        [this](TfrmDirectory &window) {
            window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
            EXPECT_EQ(shown(window, u"ACCOUNT_CODE"_s),
                      (QStringList{u"A-1"_s, u"B'2"_s, u"NEW"_s}));
            m_shots.SaveWithTitleBar(window, u"accounts_of_one_person"_s);
        },
        QDialog::Accepted, u"PERSON_CODE"_s, u"O'K"_s);
    EXPECT_EQ(column(u"select person_code from accounts where account_code = 'NEW'"_s),
              QStringList{u"O'K"_s});
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << "OK saves without asking";
}

// OK saves without a question; another close asks, and "Нет" drops the whole batch.
TEST_P(DirectoryWindow, OkSavesAnotherCloseAsksAndNoDiscardsTheBatch)
{
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        setFields(row, {{u"SHORT_NAME"_s, u"Новое имя"_s}});
        return true;
    };
    const auto editBoth = [](TfrmDirectory &window) {
        TDataSet &rows = *window.GetDataSet();
        for (rows.First(); !rows.Eof(); rows.Next())
            window.btEditClick();
        EXPECT_TRUE(window.IsModified());
    };
    m_messages->QueueAnswer(IDNO);
    withWindow(dtDeponents, editBoth, QDialog::Rejected);
    EXPECT_EQ(m_messages->Shown(), QStringList{kSaveQuestion});
    EXPECT_EQ(column(u"select short_name from persons where is_deponent = 'Y' order by "
                     "person_code"_s),
              (QStringList{u"Депонент один"_s, u"Депонент с кавычкой"_s}));

    m_messages->QueueAnswer(IDYES);
    withWindow(dtDeponents, editBoth, QDialog::Rejected);
    EXPECT_EQ(column(u"select short_name from persons where is_deponent = 'Y'"_s),
              (QStringList{u"Новое имя"_s, u"Новое имя"_s}));

    // A cancelled edit puts the row back.
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        setFields(row, {{u"SHORT_NAME"_s, u"Брошено"_s}});
        row.Post();
        return false;
    };
    withWindow(
        dtDeponents,
        [](TfrmDirectory &window) {
            window.btEditClick();
            EXPECT_EQ(window.GetDataSet()->FieldByName(u"SHORT_NAME"_s).AsString(),
                      u"Новое имя"_s);
        },
        QDialog::Accepted);
    EXPECT_EQ(m_messages->Shown().size(), 2);
}

// The depositors' window shows a view; its rows are written into persons: a new one with the
// kind's defaults, and an edited one.
TEST_P(DirectoryWindow, ViewRowsAreWrittenIntoPersons)
{
    int step = 0;
    editorScript().Execute = [&step](TDataSet &row, QLineEdit &) {
        if (step++ == 0)
            setFields(row, {{u"PERSON_CODE"_s, u"NEW1"_s}, {u"SHORT_NAME"_s, u"Новый"_s}});
        else
            setFields(row, {{u"RTS_CODE"_s, u"RTS-1"_s}});
        return true;
    };
    withWindow(
        dtDeponents,
        [this](TfrmDirectory &window) {
            EXPECT_EQ(window.windowTitle(), u"Клиенты ЖВТ"_s);
            const TFiltereddxDBGrid &grid = window.Grid();
            QStringList captions;
            for (int i = 0; i < grid.ColumnCount(); ++i)
                if (grid.Column(i).Visible)
                    captions << grid.Column(i).Caption;
            EXPECT_EQ(captions, (QStringList{u"Код клиента"_s, u"Код РТС"_s, u"Наименование"_s,
                                             u"Центр распространения данных"_s}));
            m_shots.SaveWithTitleBar(window, u"deponents"_s);
            window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
            ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"D1"_s));
            window.btEditClick();
        },
        QDialog::Accepted);
    EXPECT_EQ(column(u"select is_deponent || '/' || dc || '/' || short_name from persons where "
                     "person_code = 'NEW1'"_s),
              QStringList{u"Y/QVT/Новый"_s});
    EXPECT_EQ(column(u"select rts_code from persons where person_code = 'D1'"_s),
              QStringList{u"RTS-1"_s});
}

// The server ends the session while the window's batch is saved, at the second of its three new
// rows (a restart would meet it there): nothing of the batch is stored, the save fails as a lost
// connection, the window keeps its three rows pending, and its next save stores them all.
TEST_P(DirectoryWindow, ASaveCutByTheServerStoresNothingAndTheNextSaveStoresTheBatch)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    int added = 0;
    editorScript().Execute = [&added](TDataSet &row, QLineEdit &) {
        ++added;
        setFields(row, {{u"PERSON_CODE"_s, u"NEW%1"_s.arg(added)},
                        {u"SHORT_NAME"_s, u"Новый %1"_s.arg(added)}});
        return true;
    };
    // What was committed, seen from a session the cut does not touch.
    const QString observerName = u"directory-observer"_s;
    {
        QSqlDatabase observer = QSqlDatabase::cloneDatabase(m_db->db(), observerName);
        ASSERT_TRUE(observer.open());
    }
    const auto storedNew = [&observerName] {
        return test::QueryValue(QSqlDatabase::database(observerName, false),
                                u"select count(*) from persons where person_code like 'NEW%'"_s)
            .toInt();
    };
    std::optional<EDatabaseError> cut;
    withWindow(
        dtDeponents,
        [&](TfrmDirectory &window) {
            auto *add = window.findChild<QToolButton *>(u"btAdd"_s);
            for (int i = 0; i < 3; ++i)
                window.btAddClick(add);
            ASSERT_EQ(test::CutSessionAt(DU()->Connection(), u"insert on persons"_s, 2), QString());
            try {
                window.SaveChanges();
            } catch (const EDatabaseError &e) {
                cut = e;
            }
            EXPECT_EQ(storedNew(), 0);
            EXPECT_TRUE(window.IsModified());
            EXPECT_EQ(window.GetDataSet()->ChangeCount(), 3);
            window.SaveChanges();
            EXPECT_EQ(storedNew(), 3);
        },
        QDialog::Accepted);
    ASSERT_TRUE(cut) << "the cut save reported nothing";
    EXPECT_TRUE(cut->ConnectionLost()) << cut->Message().toStdString();
    EXPECT_EQ(storedNew(), 3);
    QSqlDatabase::database(observerName, false).close();
    QSqlDatabase::removeDatabase(observerName);
}

// Deleting an entrustor only takes the person off the list.
TEST_P(DirectoryWindow, DeletedEntrustorStaysAPerson)
{
    m_messages->QueueAnswer(IDYES);
    withWindow(
        dtEntrustors,
        [](TfrmDirectory &window) {
            EXPECT_EQ(shown(window, u"PERSON_CODE"_s), QStringList{u"E1"_s});
            window.btDelClick();
        },
        QDialog::Accepted);
    EXPECT_EQ(column(u"select is_entrustor from persons where person_code = 'E1'"_s),
              QStringList{u"N"_s});
}

// Without EDITDIRECTORY the caption says so and every change is refused with its message.
TEST_P(DirectoryWindow, WithoutTheRightTheWindowOnlyShows)
{
    Exec(u"delete from s_perm_items"_s);
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        setFields(row, {{u"SHORT_NAME"_s, u"Нельзя"_s}});
        return true;
    };
    withWindow(
        dtDeponents,
        [this](TfrmDirectory &window) {
            EXPECT_EQ(window.windowTitle(), u"Клиенты ЖВТ [Только просмотр]"_s);
            m_shots.SaveWithTitleBar(window, u"deponents_read_only"_s);
            window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
            window.btEditClick();
            window.grdDirectoryDblClick();
            window.btDelClick();
            EXPECT_FALSE(window.IsModified());
        },
        QDialog::Accepted);
    EXPECT_EQ(m_messages->Shown(), QStringList(4, kNoRights));
    EXPECT_EQ(editorScript().Runs, 0);
    EXPECT_EQ(column(u"select count(*) from persons"_s), QStringList{u"4"_s});
}

// "DICT_EDIT" held by another workstation's update refuses the window; a dependent window
// shares the lock of the first; a failed save at close gives it back as well.
TEST_P(DirectoryWindow, DirectoryLockIsSharedAndAlwaysGivenBack)
{
    {
        const TLock elsewhere(TLockType::DICT_UPDATE, {}, {3, u"PC-3"_s});
        ShowDirectory(dtDeponents);
        EXPECT_EQ(m_messages->Shown().size(), 1) << "the lock's refusal";
        EXPECT_EQ(GetDirectoryLock().Count(), 0);
    }

    int nestedCount = 0;
    QString nestedCaption;
    withWindow(
        dtDeponents,
        [&](TfrmDirectory &window) {
            EXPECT_EQ(GetDirectoryLock().Count(), 1);
            ASSERT_TRUE(window.GetDataSet()->Locate(u"PERSON_CODE"_s, u"O'K"_s));
            test::WhenModalShown([&](QDialog *nested) {
                nestedCount = GetDirectoryLock().Count();
                nestedCaption = nested->windowTitle();
                m_shots.SaveWithTitleBar(*nested, u"dependent_accounts"_s);
                nested->reject();
            });
            window.btDependedDirClick();
        },
        QDialog::Rejected);
    EXPECT_EQ(nestedCount, 2);
    EXPECT_EQ(nestedCaption, u"Счета"_s);
    EXPECT_EQ(column(u"select count(*) from locks"_s), QStringList{u"0"_s});

    // A second depositor under a code that is taken: the save fails and is thrown.
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        setFields(row, {{u"PERSON_CODE"_s, u"D1"_s}});
        return true;
    };
    EXPECT_THROW(withWindow(
                     dtDeponents,
                     [](TfrmDirectory &window) {
                         window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
                     },
                     QDialog::Accepted),
                 EDatabaseError);
    EXPECT_EQ(GetDirectoryLock().Count(), 0);
    EXPECT_EQ(column(u"select count(*) from locks"_s), QStringList{u"0"_s});
    EXPECT_EQ(column(u"select count(*) from persons where person_code = 'D1'"_s),
              QStringList{u"1"_s});
}

// The window's place and column widths are kept per kind; stored widths of another number of
// columns are ignored.
TEST_P(DirectoryWindow, LayoutIsKeptPerKind)
{
    QList<int> widths;
    withWindow(
        dtClients,
        [](TfrmDirectory &window) {
            TGridColumn first = window.Grid().Column(0);
            first.Width = 77;
            window.Grid().SetColumn(first);
        },
        QDialog::Rejected);
    {
        auto store = TINIParamStore::Create<TWindowPositionStore>(u"dtClients"_s);
        store->Load();
        ASSERT_TRUE(store->HasColumns());
        EXPECT_EQ(store->GetColumnWidth(0), 77);
    }
    withWindow(
        dtClients, [](TfrmDirectory &window) { EXPECT_EQ(window.Grid().Column(0).Width, 77); },
        QDialog::Rejected);
    {
        auto store = TINIParamStore::Create<TWindowPositionStore>(u"dtClients"_s);
        store->Load();
        store->SetColumnCount(1);
        store->SetColumnWidths(u"55"_s);
        store->Save();
    }
    withWindow(
        dtClients, [](TfrmDirectory &window) { EXPECT_NE(window.Grid().Column(0).Width, 55); },
        QDialog::Rejected);
}

// "Анкета": the own depositor's row in the depositors' editor, its code disabled; OK saves,
// Cancel writes nothing.
TEST_P(DirectoryWindow, OwnDepositorIsEditedInTheRegisteredEditor)
{
    RegisterDirectories();
    ASSERT_TRUE(SettingsHooks().EditOwnDepositor);
    bool codeEnabled = true;
    editorScript().Execute = [&codeEnabled](TDataSet &row, QLineEdit &code) {
        codeEnabled = code.isEnabled();
        EXPECT_EQ(GetDirectoryLock().Count(), 1);
        setFields(row, {{u"SHORT_NAME"_s, u"Своё имя"_s}});
        return true;
    };
    EXPECT_TRUE(SettingsHooks().EditOwnDepositor(u"O'K"_s));
    EXPECT_FALSE(codeEnabled);
    EXPECT_EQ(column(u"select short_name from persons where person_code = 'O''K'"_s),
              QStringList{u"Своё имя"_s});
    editorScript().Execute = [](TDataSet &row, QLineEdit &) {
        setFields(row, {{u"SHORT_NAME"_s, u"Отменено"_s}});
        return false;
    };
    EXPECT_FALSE(SettingsHooks().EditOwnDepositor(u"O'K"_s));
    EXPECT_EQ(column(u"select short_name from persons where person_code = 'O''K'"_s),
              QStringList{u"Своё имя"_s});
    EXPECT_FALSE(SettingsHooks().EditOwnDepositor(u"NONE"_s));
    EXPECT_EQ(GetDirectoryLock().Count(), 0);
    SettingsHooks().EditOwnDepositor = nullptr;
}

// The main window's directory windows: a kind is available exactly when it has an editor or
// plug-in.
TEST_P(DirectoryWindow, KindsAreAvailableExactlyWithAnEditor)
{
    RegisterDirectories();
    const std::unique_ptr<IDirectoryWindows> windows = MakeDirectoryWindows();
    ASSERT_NE(windows, nullptr);
    for (int kind = 0; kind < kDirectoryTypeCount; ++kind) {
        // The test's editors, and those the library registers itself.
        const bool registered =
            kind == dtDeponents || kind == dtAccounts || kind == dtSections ||
            kind == dtEntrustors || kind == dtClients || kind == dtSecurities ||
            kind == dtOwnerList || kind == dtCurrencies || kind == dtCountries ||
            kind == dtRegions || kind == dtDistributionCenters || kind == dtPeriods ||
            kind == dtBases || kind == dtKRVHSections || kind == dtTransform ||
            kind == dtContragents || kind == dtTranzitContragents || kind == dtBankProps ||
            kind == dtQVT_BankProps || kind == dtTrztContragents || kind == dtIssuers ||
            kind == dtRegistrators || kind == dtTrztAgreement;
        EXPECT_EQ(windows->Available(kind), registered) << DirectoryTypeName(kind).toStdString();
    }
    QString caption;
    test::WhenModalShown([&caption](QDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    windows->Show(dtEntrustors);
    EXPECT_EQ(caption, u"Филиалы и доверители"_s);
}

// The securities' window opens with the library's own security card, its rows in code order
// (rows the directory update writes have no security_id).
TEST_P(DirectoryWindow, SecuritiesOpenWithTheSecurityCard)
{
    RegisterDirectories();
    Exec(u"insert into securities (security_c, short_name, state_regi, issuer_code) values "
         "('S2', 'Бумага два', '1-02', 'ISS2 '), ('S1', 'Бумага один', '1-01', 'ISS1'), "
         "('S3', 'Бумага три', '1-03', 'GONE')"_s);
    Exec(u"insert into issuers (person_code, short_name) values ('ISS1', 'ПАО Первый'), "
         "('ISS2', 'АО Второй')"_s);
    QStringList codes;
    withWindow(
        dtSecurities,
        [&](TfrmDirectory &window) {
            EXPECT_EQ(window.windowTitle(), u"Ценные бумаги"_s);
            codes = shown(window, u"SECURITY_C"_s);
            // The issuer's name beside its code; an issuer not in the directory shows none.
            TFiltereddxDBGrid &grid = window.Grid();
            const int column = grid.ModelColumnOf(grid.ColumnOfField(u"issuer_short_name"_s));
            ASSERT_GE(column, 0);
            EXPECT_EQ(grid.GetColumnCaption(u"issuer_short_name"_s),
                      u"Наименование эмитента/УК (для инв.паев)"_s);
            QStringList names;
            for (int row = 0; row < grid.DataModel()->rowCount(); ++row)
                names << grid.DataModel()->index(row, column).data().toString();
            EXPECT_EQ(names, (QStringList{u"ПАО Первый"_s, u"АО Второй"_s, QString()}));
            grid.scrollTo(grid.model()->index(0, grid.model()->columnCount() - 1));
            m_shots.SaveWithTitleBar(window, u"securities"_s);
        },
        QDialog::Rejected);
    EXPECT_EQ(codes, (QStringList{u"S1"_s, u"S2"_s, u"S3"_s}));
    EXPECT_TRUE(DirectoryAvailable(dtSecurities));
}

// A kind the window cannot show is warned about and the window still opens: empty, under its
// own caption, read-only; the lock is given back.
TEST_P(DirectoryWindow, UnknownKindsWarnAndShowTheEmptyWindow)
{
    for (TDirectoryType kind : {dtNone, dtOwnSections, dtXSDTemplates}) {
        SCOPED_TRACE(DirectoryTypeName(kind).toStdString());
        const qsizetype before = m_messages->Shown().size();
        bool shown = false;
        withWindow(
            kind,
            [&](TfrmDirectory &window) {
                shown = true;
                EXPECT_EQ(m_messages->Shown().mid(before),
                          QStringList{u"Неизвестный справочник"_s});
                EXPECT_EQ(window.windowTitle(), u"Справочник"_s);
                EXPECT_EQ(window.GetDataSet(), nullptr);
                EXPECT_EQ(window.Grid().ColumnCount(), 0);
                EXPECT_TRUE(window.IsReadOnly());
                if (kind == dtNone) {
                    m_shots.SaveWithTitleBar(window, u"unknown_directory"_s);
                }
                window.btAddClick(window.findChild<QToolButton *>(u"btAdd"_s));
                window.btEditClick();
                window.btDelClick();
            },
            QDialog::Accepted);
        EXPECT_TRUE(shown);
        EXPECT_EQ(m_messages->Shown().mid(before),
                  (QStringList{u"Неизвестный справочник"_s, kNoRights, kNoRights, kNoRights}));
        EXPECT_EQ(GetDirectoryLock().Count(), 0);
    }
}

// The order names of the execution periods get 40 % of the grid's client width, whatever the
// share of their column came to.
TEST_P(DirectoryWindow, PeriodsGiveTheOrderNameTwoFifthsOfTheGrid)
{
    RegisterDirectories();
    Exec(u"insert into order_codes (order_type_id, period, hde_def_period, hde_max_period, "
         "in_use, doc_type, order_name) values "
         "('35', 3, 2, 5, 'Y', 'ORDER', 'Прием ценных бумаг из реестра (другого депозитария)'), "
         "('36', 3, 2, 5, 'Y', 'ORDER', 'Снятие ценных бумаг в реестр (другой депозитарий)')"_s);
    Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) "
         "values (1, '35', 'Y', 'order35'), (2, '36', 'Y', 'order36')"_s);
    withWindow(
        dtPeriods,
        [this](TfrmDirectory &window) {
            EXPECT_EQ(window.windowTitle(), u"Периоды исполнения поручений"_s);
            const TFiltereddxDBGrid &grid = window.Grid();
            const int at = grid.ColumnOfField(u"order_name"_s);
            ASSERT_GE(at, 0);
            EXPECT_EQ(grid.Column(at).Caption, u"Название типа поручения"_s);
            EXPECT_EQ(grid.Column(at).Width, qRound(grid.contentsRect().width() * 0.4));
            EXPECT_EQ(shown(window, u"order_type_id"_s), (QStringList{u"35"_s, u"36"_s}));
            m_shots.SaveWithTitleBar(window, u"periods"_s);
        },
        QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Databases, DirectoryWindow,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
