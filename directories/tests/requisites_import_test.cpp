// Files of owners' requisites made by other programs: the code translations, the row mapper on
// owners and owner-list shareholders, and the import into the owner directory from dBASE files
// written by python's dbf module, on both databases.

#include <directories/requisites/field_mapping.h>
#include <directories/requisites/import_dbf_to_tarn.h>
#include <directories/requisites/owner_requisitions_import.h>
#include <directories/requisites/requisites_codes.h>
#include <directories/requisites/select_type_person.h>

#include <directories/directories.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <ui/dialogs/file_dialogs.h>

#include <tests/support/dbf_fixture.h>
#include <tests/support/recorded_log.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// ---------------------------------------------------------------------------------------------
// Code translations

TEST(RequisitesCodes, TranslatesPersonAndTaxCodes)
{
    // Two codes from the file, then the six values expected from them; an empty value means the
    // translation gives nothing.
    struct Case
    {
        QString type, taxType;
        QString personType, taxCategory, nonresident, ownStatus, payType, taxTypeCode;
    };
    // The same tax type reads differently by person: 5 with type 2 gives category 2 and
    // nonresident type 01, but with type 1 both stay empty. Type 3 counts as an individual like
    // type 1, and tax type 3 gives category 2 and nonresident type 00 for individuals and legal
    // entities alike.
    const Case cases[] = {
        {u"1"_s, u"1"_s, u"INDV"_s, u"1"_s, {}, u"1"_s, {}, u"5"_s},
        {u"3"_s, u"3"_s, u"INDV"_s, u"2"_s, u"00"_s, u"1"_s, {}, u"6"_s},
        {u"1"_s, u"5"_s, u"INDV"_s, {}, {}, u"1"_s, {}, u"6"_s},
        {u"2"_s, u"1"_s, u"LEGL"_s, u"1"_s, {}, {}, u"1"_s, {}},
        {u"2"_s, u"3"_s, u"LEGL"_s, u"2"_s, u"00"_s, {}, u"1"_s, u"2"_s},
        {u"2"_s, u"5"_s, u"LEGL"_s, u"2"_s, u"01"_s, {}, u"1"_s, u"2"_s},
        {u"2"_s, u"4"_s, u"LEGL"_s, {}, {}, {}, u"1"_s, {}},
        // Codes are compared as they are: no type or a type of two characters is no person.
        {u""_s, u"1"_s, u"INDV"_s, u"1"_s, {}, {}, {}, {}},
        {u"13"_s, u"5"_s, u"INDV"_s, {}, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        // Names the pair of codes in a failure, since the six comparisons below do not show which
        // row they belong to.
        SCOPED_TRACE(QString(u"Type "_s + c.type + u" TAX_TYPE "_s + c.taxType).toStdString());
        EXPECT_EQ(RequisitesPersonType(c.type), c.personType);
        EXPECT_EQ(RequisitesTaxCategory(c.taxType, c.type), c.taxCategory);
        EXPECT_EQ(RequisitesNonresidentType(c.taxType, c.type), c.nonresident);
        EXPECT_EQ(RequisitesOwnStatus(c.type), c.ownStatus);
        EXPECT_EQ(RequisitesPayType(c.type), c.payType);
        EXPECT_EQ(RequisitesTaxType(c.type, c.taxType), c.taxTypeCode);
    }
    // Depo types 0 to 3 map to 01 to 04, one higher than the digit. The last two pairs hold the
    // fallback: an unknown 4 and an empty type both give 01.
    const std::pair<QString, QString> accounts[] = {
        {u"0"_s, u"01"_s}, {u"1"_s, u"02"_s}, {u"2"_s, u"03"_s},
        {u"3"_s, u"04"_s}, {u"4"_s, u"01"_s}, {u""_s, u"01"_s}};
    for (const auto &[depoType, accountType] : accounts)
        EXPECT_EQ(RequisitesAccountType(depoType), accountType) << depoType.toStdString();
}

TEST(RequisitesCodes, TranslatesDocumentKindsAndNames)
{
    struct Case
    {
        TRequisitesDocument document;
        QString kind, name;
    };
    // The two days on either side of the change of registration document, so a comparison that is
    // off by one day fails in one of the rows.
    const QDate lastOld(2002, 6, 30), firstNew(2002, 7, 1);
    const Case cases[] = {
        // A Russian passport: series of digits, blanks and "-", number of digits.
        {{u"1"_s, u"RUS"_s, u"1"_s, u"45 01"_s, u"123456"_s, u"1"_s, {}}, u"21"_s, {}},
        {{u"1"_s, u"RUS"_s, u"1"_s, u"IV-МЮ"_s, u"123456"_s, u"3"_s, {}}, u"00"_s, u"1 - Паспорт"_s},
        {{u"1"_s, u"RUS"_s, u"1"_s, u"45-01"_s, u"12345A"_s, u"1"_s, {}}, u"00"_s, u"1 - Паспорт"_s},
        {{u"1"_s, u"KAZ"_s, u"1"_s, u"45 01"_s, u"123456"_s, u"1"_s, {}}, u"00"_s, u"1 - Паспорт"_s},
        {{u"1"_s, u"RUS"_s, u"3"_s, u"45 01"_s, u"123456"_s, u"1"_s, {}}, u"00"_s, u"1 - Паспорт"_s},
        {{u"2"_s, u"RUS"_s, u"1"_s, {}, u"1"_s, u"1"_s, {}}, u"00"_s,
         u"2 - Удостоверение личности"_s},
        {{u"3"_s, u"RUS"_s, u"1"_s, {}, u"1"_s, u"1"_s, {}}, u"00"_s, u"3 - Военный билет"_s},
        {{u"1"_s, u"RUS"_s, u"1"_s, {}, u"1"_s, u"2"_s, {}}, u"OTHR"_s, u"Документ не указан"_s},
        {{u"4"_s, {}, {}, {}, u"1"_s, u"1"_s, {}}, u"03"_s, {}},
        {{u"4"_s, {}, {}, {}, u"1"_s, u"2"_s, {}}, u"OTHR"_s, u"Документ не указан"_s},
        // A legal entity's registration: the certificate before 1 July 2002.
        {{u"6"_s, {}, {}, {}, u"1"_s, u"2"_s, lastOld}, u"STIC"_s, {}},
        {{u"6"_s, {}, {}, {}, u"1"_s, u"2"_s, firstNew}, u"REGN"_s, {}},
        {{u"6"_s, {}, {}, {}, u"1"_s, u"2"_s, {}}, u"STIC"_s, {}},
        {{u"6"_s, {}, {}, {}, u"1"_s, u"1"_s, firstNew}, u"00"_s, u"Документ не указан"_s},
        {{u"7"_s, {}, {}, {}, u"1"_s, u"2"_s, {}}, u"LICS"_s, {}},
        {{u"9"_s, {}, {}, {}, u"1"_s, u"2"_s, {}}, u"INCR"_s, {}},
        {{u"9"_s, {}, {}, {}, u"1"_s, u"3"_s, {}}, u"00"_s, u"Документ не указан"_s},
        {{u"12"_s, {}, {}, {}, u"1"_s, u"2"_s, {}}, u"OTHR"_s, u"Документ не указан"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(u"docum "_s + c.document.Docum + u" Type "_s + c.document.Type +
                             u" number "_s + c.document.Number)
                         .toStdString());
        // The kind found first is an input of the name: kind 21 needs no name, while 00 for the
        // same docum 1 gives the name from the file's own list. Passing the computed kind tests
        // the two functions as a chain.
        const QString kind = RequisitesDocKind(c.document);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(RequisitesDocKindName(c.document.Docum, kind), c.name);
    }
}

// A mapping copies the pairs it has, in order, skips what either side lacks, cuts texts to the
// target's width, reads date texts and leaves blanks empty.
TEST(FieldMapping, CopiesPairsBothSidesHave)
{
    // Source columns are in capitals and target fields in small letters, while the pairs below mix
    // both, so the copy works only if names are matched without regard to case.
    TMemoryDataSet source;
    source.AddField(u"CODE"_s, TFieldType::String, 20);
    source.AddField(u"BORN"_s, TFieldType::String, 10);
    source.AddField(u"NOTE"_s, TFieldType::String, 20);
    source.AddField(u"QTY"_s, TFieldType::Integer);
    source.Open();
    source.AppendRecord({u"ABCDEFGH"_s, u"17.05.1980"_s, u""_s, 12});
    TMemoryDataSet target;
    target.AddField(u"code"_s, TFieldType::String, 6);
    target.AddField(u"born"_s, TFieldType::Date);
    target.AddField(u"note"_s, TFieldType::String, 20);
    target.AddField(u"qty"_s, TFieldType::Integer);
    target.Open();
    // The target starts with old values so that the outcomes can be told apart: a copied blank
    // turns the note into null, and a skipped pair leaves the quantity at 1.
    target.AppendRecord({u"old"_s, {}, u"old note"_s, 1});

    TFieldMappingCollection mapping;
    mapping.Add(u"code"_s, u"CODE"_s);
    mapping.Add(u"born"_s, u"born"_s);
    mapping.Add(u"note"_s, u"note"_s);
    mapping.Add(u"missing"_s, u"qty"_s);
    mapping.Add(u"qty"_s, u"missing"_s);
    // Pairs are stored even when one side lacks the field; they are skipped at copying. With five
    // pairs the valid indexes are 0 to 4, so Item(5) throws.
    ASSERT_EQ(mapping.Count(), 5);
    EXPECT_EQ(mapping.Item(1).SourceField, u"born"_s);
    EXPECT_THROW(mapping.Item(5), Exception);

    // The copy writes into the current record, so the caller opens it with Edit and stores it with
    // Post.
    target.Edit();
    mapping.CopyMappedFields(source, target);
    target.Post();
    // The eight letters of ABCDEFGH are cut to the target's width of 6, and 17.05.1980 is read as
    // day, month, year.
    EXPECT_EQ(target.FieldByName(u"code"_s).AsString(), u"ABCDEF"_s);
    EXPECT_EQ(target.FieldByName(u"born"_s).Value().toDateTime().date(), QDate(1980, 5, 17));
    EXPECT_TRUE(target.FieldByName(u"note"_s).IsNull());
    // The source holds 12, but neither pair that names the quantity is complete, so the target
    // keeps its 1.
    EXPECT_EQ(target.FieldByName(u"qty"_s).AsInteger(), 1);
}

// Each value that does not go in as read is named: a text longer than its field is cut, a text
// that is no date leaves a date field empty; a blank or a fitting value says nothing.
TEST(FieldMapping, NamesEachValueThatDoesNotGoInAsRead)
{
    // One value written to one field: the change that must be reported, and what the field must
    // hold afterwards, where a null variant stands for a null field.
    struct Case
    {
        const char *field;
        QString value;
        TImportedValueChange change;
        QVariant stored;
    };
    // 31.02.1980 has the shape of a date but names no day, and 1980 is no full date, so both are
    // reported as Blanked. Two blanks in a date field also end as null but report None, because no
    // value was lost. ABCDEF fills the field of 6 exactly and is not cut.
    const Case cases[] = {
        {"code", u"ABCDEFGH"_s, TImportedValueChange::Cut, u"ABCDEF"_s},
        {"code", u"ABCDEF"_s, TImportedValueChange::None, u"ABCDEF"_s},
        {"kind", u"ABCD"_s, TImportedValueChange::Cut, u"ABC"_s},
        {"born", u"31.02.1980"_s, TImportedValueChange::Blanked, QVariant()},
        {"born", u"1980"_s, TImportedValueChange::Blanked, QVariant()},
        {"born", u"17.05.1980"_s, TImportedValueChange::None, QDate(1980, 5, 17)},
        {"born", u"  "_s, TImportedValueChange::None, QVariant()},
        {"code", u""_s, TImportedValueChange::None, QVariant()},
    };
    TMemoryDataSet target;
    target.AddField(u"code"_s, TFieldType::String, 6);
    target.AddField(u"kind"_s, TFieldType::FixedChar, 3);
    target.AddField(u"born"_s, TFieldType::Date);
    target.Open();
    // One row takes all the cases in turn, so a case begins with what the one before it stored.
    // The blank date follows 17.05.1980 and the blank code follows ABCDEF, so both show that an
    // old value is really cleared.
    target.AppendRecord({u"old"_s, u"old"_s, QDate(2000, 1, 1)});
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(QString::fromLatin1(c.field) + u' ' + c.value).toStdString());
        TField &field = target.FieldByName(QString::fromLatin1(c.field));
        target.Edit();
        // The return value tells what happened to the text, and the field is compared only after
        // Post, as it is stored in the record.
        EXPECT_EQ(SetImportedFieldValue(field, c.value), c.change);
        target.Post();
        // A null expectation is checked first, because a null date or text would otherwise be
        // compared as an empty value and hide the difference.
        if (c.stored.isNull()) {
            EXPECT_TRUE(field.IsNull());
        } else if (field.DataType() == TFieldType::Date) {
            EXPECT_EQ(field.Value().toDateTime().date(), c.stored.toDate());
        } else {
            EXPECT_EQ(field.AsString(), c.stored.toString());
        }
    }

    // A mapping hands each such value on with the target, the source column and the width.
    TMemoryDataSet source;
    source.AddField(u"CODE"_s, TFieldType::String, 20);
    source.AddField(u"BORN"_s, TFieldType::String, 10);
    source.Open();
    source.AppendRecord({u"ABCDEFGH"_s, u"32.01.1980"_s});
    TFieldMappingCollection mapping;
    mapping.Add(u"CODE"_s, u"code"_s);
    mapping.Add(u"BORN"_s, u"born"_s);
    // The callback gets its notes in the order of the pairs, code before born, and the indexes
    // below rely on that.
    QList<TImportedValueNote> notes;
    target.Edit();
    mapping.CopyMappedFields(source, target,
                             [&notes](const TImportedValueNote &note) { notes.append(note); });
    target.Post();
    // Stops here on a wrong number of notes, since the lines below read both by index.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].Field, u"code (CODE)"_s);
    // The width is that of the target field, 6, and not the source column's 20; the value is the
    // whole text as it was read.
    EXPECT_EQ(notes[0].Width, 6);
    EXPECT_EQ(notes[0].Value.toString(), u"ABCDEFGH"_s);
    EXPECT_EQ(notes[0].Change, TImportedValueChange::Cut);
    EXPECT_EQ(notes[1].Field, u"born (BORN)"_s);
    EXPECT_EQ(notes[1].Value.toString(), u"32.01.1980"_s);
    EXPECT_EQ(notes[1].Change, TImportedValueChange::Blanked);
}

// ---------------------------------------------------------------------------------------------
// The database fixture

// The columns of a requisites file as the owner-list program saves them.
const QString kRequisitesColumns =
    u"OWNERID C(25); NAME C(120); TYPE C(1); TAX_TYPE C(1); INN C(12); IDENT_NO C(20); "
    "BIRTHDAY D; JINDEKS C(10); JADRES C(120); INDEKS C(10); ADRES C(120); COUNTRY C(3); "
    "DEPO_TYPE C(1); PHONE C(40); DOCUM C(2); SER C(20); NNDOC C(30); WHERE1 D; WHERE2 C(120); "
    "REG_PLACE C(120); BANK_NAME C(120); BANK_TOWN C(60); BANK_BIK C(9); CORR_ACC C(20); "
    "BANK_ACC C(20); OPER_ACC C(40); BENEFIC C(120); BENEF_INN C(12); OPER_NAME C(60)"_s;

// The text of the closing box. A cancelled run and a run with refused rows end with it too; a run
// broken off by an error shows another text.
const QString kImportFinished = u"Импорт справочника реквизитов клиентов закончен"_s;

// One call of the extended message box as the hook in the fixture received it, kept so that a test
// can compare it after the import has returned.
struct TShownExtDialog
{
    QString Text;
    QString Details;
    unsigned Flags = 0;
};

// Fixture for imports into a real database. It sends the action log to m_log and the closing box
// to m_ext, so an import runs without a user and leaves both to be compared. It also holds the
// temporary folder of the dBASE files and helpers that write an old owner or read one back as
// text.
class RequisitesImport : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // Nothing below is set up on a skipped test, and TearDown asks the same question before it
        // puts anything back.
        if (IsSkipped())
            return;
        // The file gives three-letter country codes and the directory keeps two-letter ones: RUS
        // becomes RU and KAZ becomes KZ. XXX is left out on purpose of these rows, so it finds no
        // country.
        Exec(u"insert into countries (country_code, short_name, russian_name, country_code_a3) "
             "values ('RU', 'Россия', 'Российская Федерация', 'RUS'), "
             "('KZ', 'Казахстан', 'Республика Казахстан', 'KAZ')"_s);
        // The counters start at 1000, above the ids the tests write by hand (10, 20 and 501 to
        // 503), so keys drawn during an import do not collide with them.
        for (const char *key : {"owner_list_id", "bank_prop_id", "bank_prop_acc_id",
                                "owner_account_id", "person_reg_doc_id", "phone_id",
                                "tax_exemption_id", "ol_codes_id", "ol_shareholder_id",
                                "ol_tax_exempt_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        // SetLogViewerWindow hands back the window it replaces; it is kept so that TearDown can
        // install it again.
        m_previousLog = SetLogViewerWindow(std::make_unique<test::TRecordedLogViewer>(m_log));
        m_previousExt = MessageWidgetHooks().ShowExtDialog;
        // Answers IDOK at once in place of a box that would wait for a user, and records the text,
        // details and flags. The lambda holds this, so the hook must be put back before the
        // fixture is gone.
        MessageWidgetHooks().ShowExtDialog = [this](const QString &text, const QString &details,
                                                    unsigned flags, bool, bool) {
            m_ext.append({text, details, flags});
            return IDOK;
        };
    }
    void TearDown() override
    {
        // On a skipped test m_previousLog and m_previousExt were not filled, and restoring them
        // would replace the real window and hook with empty ones.
        if (!IsSkipped()) {
            SetLogViewerWindow(std::move(m_previousLog));
            MessageWidgetHooks().ShowExtDialog = m_previousExt;
        }
        // The counter list is freed while the base fixture is still up, so that counters read from
        // this database are not used by the next test.
        FreeCounterList();
        DocStoreTest::TearDown();
    }

    // Files live in the fixture's temporary folder, which is removed with their contents when the
    // fixture is destroyed.
    QString file(const QString &name) const { return m_files.filePath(name); }
    // A requisites file of the rows; its path.
    QString requisitesFile(const QJsonArray &rows, const QString &name = u"clients.dbf"_s)
    {
        // Writes the rows with the full set of columns. A test that needs other columns or widths
        // calls WriteTestDbf itself.
        const QString path = file(name);
        test::WriteTestDbf(path, kRequisitesColumns, rows);
        return path;
    }
    // An owner of the directory with a depo account, rouble requisites serving it, a phone and
    // a document.
    void addOwner(int id, const QString &code, const QString &name)
    {
        // The same id is the key in all six tables and also the link to the owner, so one number
        // finds all the rows. The account code is the owner's bare code, while an import adds the
        // account type, as in X_01; that tells an old account from a new one.
        const QVariantMap binds{{u"id"_s, id}, {u"code"_s, code}, {u"name"_s, name}};
        Exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, state, name) "
             "values (:id, :code, 'LEGL', 'A', :name)"_s,
             binds);
        Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code) values (:id, :id, '01', :code)"_s,
             binds);
        Exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, pay_name) values "
             "(:id, :id, :name)"_s,
             binds);
        Exec(u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
             "account_code) values (:id, :id, '01', :code)"_s,
             binds);
        // Phones and documents have no foreign column of their own for the directory: the pair of
        // person_id and person_type DO ties them to the owner.
        Exec(u"insert into phones (phone_id, person_id, person_type, phone_num) values "
             "(:id, :id, 'DO', 'old')"_s,
             binds);
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
             "values (:id, :id, 'DO', 'old')"_s,
             binds);
    }
    // The owner's rows as one line: name; accounts; requisites' payees; phones; documents.
    QString ownerRows(const QString &code) const
    {
        // The lambda binds the owner's code for each of the five queries, so each of them has to
        // use :code.
        const auto joined = [this, &code](const QString &sql) {
            return joinedValues(sql, {{u"code"_s, code}});
        };
        // Used with "in", so an owner that does not exist gives empty parts and no error. An owner
        // without phone and document reads like "Новый Y; y_01; Новый Y; ; ", with the separators
        // kept.
        const QString owner = u"(select owner_list_id from rd_owner_list where person_code = :code)"_s;
        return QStringList{
            joined(u"select name from rd_owner_list where person_code = :code"_s),
            joined(u"select account_code from rd_owner_account where owner_list_id in "_s + owner),
            joined(u"select pay_name from rd_bank_prop where owner_list_id in "_s + owner),
            joined(u"select phone_num from phones where person_type = 'DO' and person_id in "_s +
                   owner),
            joined(u"select doc_num from person_reg_docs where person_type = 'DO' and "
                   "person_id in "_s +
                   owner)}
            .join(u"; "_s);
    }
    // The first column of every row, joined with ",".
    QString joinedValues(const QString &sql, const QVariantMap &binds) const
    {
        // Rows come in the order the database returns them, so a query that may give several rows
        // needs its own order by. A null value adds an empty text, and no rows give an empty
        // result.
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.prepare(sql)) << sql.toStdString();
        // Binds are named without the colon in the map; it is added here.
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            query.bindValue(u':' + it.key(), it.value());
        EXPECT_TRUE(query.exec()) << sql.toStdString();
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values.join(u',');
    }
    // The column name goes into the statement as text and the code is bound. For a code that is
    // not in the directory the text of the result is "<no row>", which tests compare with to show
    // that an owner is absent.
    QVariant ownerValue(const QString &code, const QString &column) const
    {
        return Value(u"select "_s + column + u" from rd_owner_list where person_code = :code"_s,
                     {{u"code"_s, code}});
    }
    int count(const QString &table) const
    {
        return Value(u"select count(*) from "_s + table).toInt();
    }

    QTemporaryDir m_files;
    QStringList m_log;
    // Boxes add up over the cases of a test, so a test that runs several imports empties the list
    // after each one.
    QList<TShownExtDialog> m_ext;
    std::unique_ptr<TLogViewerWindow> m_previousLog;
    // Takes its type from the hook's own member, so the saved value fits whatever signature the
    // hook has.
    decltype(TMessageWidgetHooks::ShowExtDialog) m_previousExt;
    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// Runs act on the dialog of type T once it is the active modal widget: a dialog shown after
// another closes may come up only after the loop of the first has run its last timers.
template <class T>
void whenDialogShown(std::function<void(T *)> act, int triesLeft = 500)
{
    // Looks every 10 milliseconds for a modal widget of type T and takes one step off triesLeft
    // each time, so with 500 it gives up after about five seconds. A modal dialog of another type
    // counts as not shown yet. The lambda is mutable because act is moved on to the next try.
    QTimer::singleShot(10, qApp, [act = std::move(act), triesLeft]() mutable {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Runs inside the event loop of the dialog, so act may close it or set up a wait for
            // the next one.
            act(dialog);
            return;
        }
        if (triesLeft > 0)
            whenDialogShown<T>(std::move(act), triesLeft - 1);
        else
            ADD_FAILURE() << "the dialog was not shown";
    });
}

// Builds a row from text values only. A column left out of the list is absent from the object,
// which the tests use for blank columns.
QJsonObject row(std::initializer_list<std::pair<const char *, QString>> values)
{
    QJsonObject object;
    for (const auto &[name, value] : values)
        object.insert(QString::fromLatin1(name), value);
    return object;
}

// Every kind of row the owner-list program saves becomes an owner with its rows: codes
// translated, a long foreign number cut with its warning, a beneficiary that is the depository
// itself without bank requisites, the registration document's kind by its date.
TEST_P(RequisitesImport, WritesEachRowAsAnOwnerWithItsRows)
{
    // The rows differ by what they lack: the second has no beneficiary, the third none but the
    // depository, the fourth a country that is not known, and the last no OWNERID.
    const QString path = requisitesFile({
        row({{"OWNERID", u"ind-1"_s}, {"NAME", u"Иванов Иван Иванович"_s}, {"TYPE", u"1"_s},
             {"TAX_TYPE", u"1"_s}, {"INN", u"770000000001"_s}, {"IDENT_NO", u"12345678"_s},
             {"BIRTHDAY", u"1980-05-17"_s}, {"JINDEKS", u"101000"_s}, {"JADRES", u"Москва"_s},
             {"INDEKS", u"101001"_s}, {"ADRES", u"Москва, а/я 1"_s}, {"COUNTRY", u"RUS"_s},
             {"PHONE", u"+7 495 1234567"_s}, {"DOCUM", u"1"_s}, {"SER", u"45 01"_s},
             {"NNDOC", u"123456"_s}, {"WHERE1", u"2005-03-01"_s}, {"WHERE2", u"ОВД Арбат"_s},
             {"BANK_NAME", u"Банк"_s}, {"BANK_BIK", u"044525000"_s},
             {"BANK_ACC", u"40817810000000000001"_s}, {"BENEFIC", u"Иванов Иван Иванович"_s},
             {"OPER_NAME", u"Петров"_s}}),
        row({{"OWNERID", u"IND-2"_s}, {"NAME", u"Петров Петр"_s}, {"TYPE", u"3"_s},
             {"TAX_TYPE", u"1"_s}, {"COUNTRY", u"RUS"_s}, {"DOCUM", u"1"_s}, {"SER", u"45 01"_s},
             {"NNDOC", u"12345A"_s}, {"BANK_NAME", u"Банк"_s}}),
        row({{"OWNERID", u"LEG-1"_s},
             {"NAME", u"Общество с ограниченной ответственностью Ромашка"_s}, {"TYPE", u"2"_s},
             {"TAX_TYPE", u"3"_s}, {"COUNTRY", u"KAZ"_s}, {"DOCUM", u"6"_s},
             {"NNDOC", u"1027700000001"_s}, {"WHERE1", u"2002-06-30"_s},
             {"BENEFIC", u"ЗАО \"Жевтарий\""_s}}),
        row({{"OWNERID", u"LEG-2"_s}, {"NAME", u"АО Лютик"_s}, {"TYPE", u"2"_s},
             {"TAX_TYPE", u"5"_s}, {"COUNTRY", u"XXX"_s}, {"DOCUM", u"6"_s},
             {"NNDOC", u"1027700000002"_s}, {"WHERE1", u"2002-07-01"_s},
             {"BANK_NAME", u"Банк"_s}, {"OPER_ACC", u"для зачисления"_s}}),
        row({{"NAME", u"Без кода"_s}, {"TYPE", u"1"_s}}),
    });

    EXPECT_TRUE(ImportOwnerRequisitionsFromFile(path));

    // Five rows give four owners: the one without OWNERID is not written.
    EXPECT_EQ(count(u"rd_owner_list"_s), 4);
    // The columns of the owner itself that are read back; an empty text stands for a null column.
    struct Owner
    {
        QString code, personType, shortName, iin, taxCategory, nonresident, country, receiver,
            ownStatus, taxType, payType;
    };
    // The file's ind-1 is stored as IND-1, and the number 12345678 is cut to 123456. The legal
    // form is shortened in short_name, while the receiver keeps the beneficiary or the full name.
    // LEG-2 has country XXX and no beneficiary, but its tax type 5 still gives nonresident type
    // 01.
    const Owner owners[] = {
        {u"IND-1"_s, u"INDV"_s, u"Иванов Иван Иванович"_s, u"123456"_s, u"1"_s, {}, u"RU"_s,
         u"Иванов Иван Иванович"_s, u"1"_s, u"5"_s, {}},
        {u"IND-2"_s, u"INDV"_s, u"Петров Петр"_s, {}, u"1"_s, {}, u"RU"_s, u"Петров Петр"_s,
         u"1"_s, u"5"_s, {}},
        {u"LEG-1"_s, u"LEGL"_s, u"ООО Ромашка"_s, {}, u"2"_s, u"00"_s, u"KZ"_s,
         u"Общество с ограниченной ответственностью Ромашка"_s, {}, u"2"_s, u"1"_s},
        {u"LEG-2"_s, u"LEGL"_s, u"АО Лютик"_s, {}, u"2"_s, u"01"_s, {}, {}, {}, u"2"_s, u"1"_s},
    };
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.code.toStdString());
        // Reads one column of the current owner as text, so a null and an empty text compare as
        // equal.
        const auto text = [this, &o](const char *column) {
            return ownerValue(o.code, QString::fromLatin1(column)).toString();
        };
        EXPECT_EQ(text("person_type"), o.personType);
        EXPECT_EQ(text("short_name"), o.shortName);
        EXPECT_EQ(text("iin"), o.iin);
        EXPECT_EQ(text("tax_category"), o.taxCategory);
        EXPECT_EQ(text("nonresident_type"), o.nonresident);
        // One COUNTRY column of the file fills three fields: registration, nationality and postal
        // address.
        EXPECT_EQ(text("reg_country"), o.country);
        EXPECT_EQ(text("nationality"), o.country);
        EXPECT_EQ(text("post_country"), o.country);
        EXPECT_EQ(text("receiver"), o.receiver);
        EXPECT_EQ(text("tm_own_status"), o.ownStatus);
        EXPECT_EQ(text("tm_tax_type"), o.taxType);
        EXPECT_EQ(text("tm_pay_type"), o.payType);
        EXPECT_EQ(text("tm_acc_type"), u"1"_s);
    }
    EXPECT_EQ(ownerValue(u"IND-1"_s, u"birthday"_s).toDateTime().date(), QDate(1980, 5, 17));
    EXPECT_EQ(ownerValue(u"IND-1"_s, u"post_address"_s).toString(), u"Москва, а/я 1"_s);

    // Documents: kind and name by the translations, the date of issue where given.
    struct Doc
    {
        QString code, kind, name, date;
    };
    // IND-2 has a letter in the passport number, so it falls back to 00 with a name. LEG-1 and
    // LEG-2 carry the same docum 6 and are told apart by the date alone, 30 June against 1 July
    // 2002.
    const Doc docs[] = {
        {u"IND-1"_s, u"21"_s, {}, u"2005-03-01"_s},
        {u"IND-2"_s, u"00"_s, u"1 - Паспорт"_s, {}},
        {u"LEG-1"_s, u"STIC"_s, {}, u"2002-06-30"_s},
        {u"LEG-2"_s, u"REGN"_s, {}, u"2002-07-01"_s},
    };
    for (const Doc &d : docs) {
        SCOPED_TRACE(d.code.toStdString());
        const QVariantMap binds{{u"code"_s, d.code}};
        // The shared tail of the four queries. The filter on DO matters because person_id alone is
        // not unique across the kinds of person.
        const QString of =
            u" from person_reg_docs d inner join rd_owner_list o on (d.person_id = "
            "o.owner_list_id) where d.person_type = 'DO' and o.person_code = :code"_s;
        EXPECT_EQ(Value(u"select count(*)"_s + of, binds).toInt(), 1);
        EXPECT_EQ(Value(u"select d.doc_type"_s + of, binds).toString(), d.kind);
        EXPECT_EQ(Value(u"select d.doc_type_name"_s + of, binds).toString(), d.name);
        // The date is compared as ISO text, with an empty text for null, so that the driver's own
        // form of a date does not matter.
        const QVariant date = Value(u"select d.doc_date"_s + of, binds);
        EXPECT_EQ(date.isNull() ? QString() : date.toDateTime().date().toString(Qt::ISODate),
                  d.date);
    }
    EXPECT_EQ(Value(u"select d.org from person_reg_docs d inner join rd_owner_list o on "
                    "(d.person_id = o.owner_list_id) where o.person_code = 'IND-1'"_s)
                  .toString(),
              u"ОВД Арбат"_s);

    // One business phone, of the first owner only.
    EXPECT_EQ(count(u"phones"_s), 1);
    EXPECT_EQ(Value(u"select p.phone_type || ' ' || p.phone_num from phones p inner join "
                    "rd_owner_list o on (p.person_id = o.owner_list_id and p.person_type = 'DO') "
                    "where o.person_code = 'IND-1'"_s)
                  .toString(),
              u"BIZZ +7 495 1234567"_s);

    // Accounts: the depository as beneficiary receives the income itself and needs no bank.
    struct Account
    {
        QString code, accountCode, transferIncome, receipt, payee;
    };
    // The account code keeps OWNERID as written in the file, ind-1_01, although person_code is in
    // capitals. The payee is the beneficiary followed by the operator after a comma, or the
    // owner's name when there is no beneficiary. LEG-1 has no requisites row at all, which reads
    // as "<no row>".
    const Account accounts[] = {
        {u"IND-1"_s, u"ind-1_01"_s, u"N"_s, {}, u"Иванов Иван Иванович, Петров"_s},
        {u"IND-2"_s, u"IND-2_01"_s, u"N"_s, {}, u"Петров Петр"_s},
        {u"LEG-1"_s, u"LEG-1_01"_s, u"Y"_s, u"Y"_s, u"<no row>"_s},
        {u"LEG-2"_s, u"LEG-2_01"_s, u"N"_s, {}, u"АО Лютик"_s},
    };
    for (const Account &a : accounts) {
        SCOPED_TRACE(a.code.toStdString());
        const QVariantMap binds{{u"code"_s, a.code}};
        const QString owner =
            u"(select owner_list_id from rd_owner_list where person_code = :code)"_s;
        // authorizat_receipt is null for three of the owners, and in SQL a null would make the
        // whole joined text null, hence the coalesce.
        EXPECT_EQ(Value(u"select account_code || '/' || account_type || '/' || transfer_income "
                        "|| '/' || tax_concession || '/' || coalesce(authorizat_receipt, '') "
                        "from rd_owner_account where owner_list_id = "_s +
                            owner,
                        binds)
                      .toString(),
                  a.accountCode + u"/01/"_s + a.transferIncome + u"/N/"_s + a.receipt);
        EXPECT_EQ(Value(u"select pay_name from rd_bank_prop where owner_list_id = "_s + owner,
                        binds)
                      .toString(),
                  a.payee);
    }
    EXPECT_EQ(Value(u"select p.addition from rd_bank_prop p inner join rd_owner_list o on "
                    "(p.owner_list_id = o.owner_list_id) where o.person_code = 'LEG-2'"_s)
                  .toString(),
              u"для зачисления"_s);
    // Each requisites row serves its owner's account.
    EXPECT_EQ(Value(u"select count(*) from rd_bank_prop_acc a inner join rd_bank_prop p on "
                    "(a.bank_prop_id = p.bank_prop_id) inner join rd_owner_account c on "
                    "(c.owner_list_id = p.owner_list_id and c.account_code = a.account_code and "
                    "c.account_type = a.account_type)"_s)
                  .toInt(),
              3);
    // Together with the joined count above this shows that no link row points elsewhere: four
    // owners less LEG-1 make three.
    EXPECT_EQ(count(u"rd_bank_prop_acc"_s), 3);

    // The action log: the run, each owner, the warning; the closing box lists it.
    EXPECT_TRUE(m_log.contains(
        u"[Предупреждение]У клиента \"ind-1\" поле ИИН будет обрезано до 6 символов"_s))
        << m_log.join(u'\n').toStdString();
    // The log line carries the owner's code and its shortened name.
    EXPECT_TRUE(m_log.contains(u" Добавление  (LEG-2) АО Лютик"_s)) << m_log.join(u'\n').toStdString();
    EXPECT_EQ(m_log.first(),
              u"Начало процесса импорта справочника реквизитов клиентов из файла - "_s + path);
    EXPECT_EQ(m_log.last(),
              u"Завершение процесса импорта справочника реквизитов клиентов из файла - "_s + path);
    // One box for the whole run, asserted first because the next lines read its contents.
    ASSERT_EQ(m_ext.size(), 1);
    EXPECT_EQ(m_ext.first().Text, kImportFinished);
    // The details are the complete log, start and end lines included, joined by carriage return
    // and line feed.
    EXPECT_EQ(m_ext.first().Details, m_log.join(u"\r\n"_s));
    EXPECT_EQ(m_ext.first().Flags, unsigned(MB_ICONINFORMATION | MB_OK));
}

// A row without a person type asks for it: the answer is written, "Отмена" ends the run before
// that row and keeps the owners written before it.
TEST_P(RequisitesImport, AsksThePersonTypeOfARowWithoutOne)
{
    // B has a blank type and C the unknown type 7; both lead to the question, so the check is on
    // known codes and not just on a blank.
    const QString path = requisitesFile({
        row({{"OWNERID", u"A"_s}, {"NAME", u"Первый"_s}, {"TYPE", u"1"_s}}),
        row({{"OWNERID", u"B"_s}, {"NAME", u"ООО Второй"_s}, {"TYPE", u""_s}}),
        row({{"OWNERID", u"C"_s}, {"NAME", u"Третий"_s}, {"TYPE", u"7"_s}}),
    });
    // The answer given to each question of the run, the owners that must then exist, and the
    // person type expected for B.
    struct Case
    {
        const char *name;
        TPersonTypeChoice answer;
        QStringList codes;
        QString typeOfB;
    };
    const Case cases[] = {
        {"cancel", TPersonTypeChoice::Cancel, {u"A"_s}, {}},
        {"legal", TPersonTypeChoice::Legal, {u"A"_s, u"B"_s, u"C"_s}, u"LEGL"_s},
        {"individual", TPersonTypeChoice::Individual, {u"A"_s, u"B"_s, u"C"_s}, u"INDV"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties what the case before wrote, with the rows that refer to others deleted first.
        // Otherwise A would already exist and the import would ask about replacing it.
        Exec(u"delete from rd_owner_account"_s);
        Exec(u"delete from rd_bank_prop_acc"_s);
        Exec(u"delete from rd_bank_prop"_s);
        Exec(u"delete from rd_owner_list"_s);
        QStringList asked;
        TOwnerRequisitesQuestions questions;
        // Stands in for the person-type dialog: it records the message and gives the case's
        // answer.
        questions.PersonType = [&asked, &c](const QString &message) {
            asked << message;
            return c.answer;
        };
        // Also true for the cancelled run, where A had been written before the question about B.
        EXPECT_TRUE(ImportOwnerRequisitionsFromFile(path, questions));
        // After Cancel the question about C must not come; the other answers hold for one row, so
        // B and C are both asked.
        const QStringList expectedAsked =
            c.answer == TPersonTypeChoice::Cancel
                ? QStringList{u"Не определен тип клиента (B) ООО Второй"_s}
                : QStringList{u"Не определен тип клиента (B) ООО Второй"_s,
                              u"Не определен тип клиента (C) Третий"_s};
        EXPECT_EQ(asked, expectedAsked);
        QStringList codes;
        for (const QString &code : {u"A"_s, u"B"_s, u"C"_s})
            if (ownerValue(code, u"person_code"_s).toString() == code)
                codes << code;
        EXPECT_EQ(codes, c.codes);
        if (!c.typeOfB.isEmpty()) {
            EXPECT_EQ(ownerValue(u"B"_s, u"person_type"_s).toString(), c.typeOfB);
        }
        // The closing box appears after a cancelled run too. takeFirst empties the list, so the
        // next case counts from zero.
        ASSERT_EQ(m_ext.size(), 1);
        EXPECT_EQ(m_ext.takeFirst().Text, kImportFinished);
    }
}

// An owner already in the directory is replaced or kept by the answer; the "to all" answers
// hold for the rest of the run, "Отменить" ends it.
TEST_P(RequisitesImport, ReplacesOrKeepsExistingOwnersByTheAnswers)
{
    // X brings a phone, a document and a bank, Y nothing beyond its name, and Z is new. The small
    // y must still find the owner stored as Y.
    const QString path = requisitesFile({
        row({{"OWNERID", u"X"_s}, {"NAME", u"Новый X"_s}, {"TYPE", u"2"_s},
             {"PHONE", u"new"_s}, {"NNDOC", u"new"_s}, {"BANK_NAME", u"Банк"_s}}),
        row({{"OWNERID", u"y"_s}, {"NAME", u"Новый Y"_s}, {"TYPE", u"2"_s}}),
        row({{"OWNERID", u"Z"_s}, {"NAME", u"Новый Z"_s}, {"TYPE", u"2"_s}}),
    });
    // The texts follow ownerRows: name, account, payee, phone, document. The new Y ends in two
    // empty parts, so old phones and documents must be gone and not merely left unmatched.
    const QString keptX = u"Старый X; X; Старый X; old; old"_s;
    const QString newX = u"Новый X; X_01; Новый X; new; new"_s;
    const QString keptY = u"Старый Y; Y; Старый Y; old; old"_s;
    const QString newY = u"Новый Y; y_01; Новый Y; ; "_s;
    // The answers in the order they are asked for, the number of questions expected, and the state
    // of X, Y and Z afterwards.
    struct Case
    {
        const char *name;
        QList<int> answers;
        int asked;
        QString x, y;
        bool z;
    };
    // A "to all" answer is asked for once and settles Y without a second question. Z is new and
    // needs no answer, so it is written in each case but the cancelled one, where the run ends at
    // X.
    const Case cases[] = {
        {"no to all", {mrNoToAll}, 1, keptX, keptY, true},
        {"yes to all", {mrYesToAll}, 1, newX, newY, true},
        {"no, yes", {mrNo, mrYes}, 2, keptX, newY, true},
        {"yes, no", {mrYes, mrNo}, 2, newX, keptY, true},
        {"cancel", {mrCancel}, 1, keptX, keptY, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables and the same two old owners, since an earlier case
        // may have replaced them under new keys.
        for (const char *table : {"rd_owner_list", "rd_owner_account", "rd_bank_prop",
                                  "rd_bank_prop_acc", "phones", "person_reg_docs"})
            Exec(u"delete from "_s + QString::fromLatin1(table));
        addOwner(10, u"X"_s, u"Старый X"_s);
        addOwner(20, u"Y"_s, u"Старый Y"_s);
        // Answers are queued before the import, which takes them from the queue in order while it
        // runs.
        for (int answer : c.answers)
            m_messages->QueueAnswer(answer);
        // The list of shown messages grows over all cases; the count taken here lets the check
        // below look at this case's messages alone.
        const int shownBefore = int(m_messages->Shown().size());

        // The result says whether any owner was written: keeping both old owners still gives true
        // when Z was added, while the cancelled run gives false.
        EXPECT_EQ(ImportOwnerRequisitionsFromFile(path), c.x == newX || c.y == newY || c.z);

        const QStringList shown = m_messages->Shown().mid(shownBefore);
        // Asserted, because first() below needs a message to be there.
        ASSERT_EQ(shown.size(), c.asked) << shown.join(u" | "_s).toStdString();
        EXPECT_EQ(shown.first(), u" (X) Новый X - Клиент с таким кодом существует, заменить?"_s);
        EXPECT_EQ(ownerRows(u"X"_s), c.x);
        EXPECT_EQ(ownerRows(u"Y"_s), c.y);
        EXPECT_EQ(ownerValue(u"Z"_s, u"name"_s).toString(), c.z ? u"Новый Z"_s : u"<no row>"_s);
        // Nothing of a replaced owner is left behind.
        EXPECT_EQ(count(u"rd_owner_list"_s), c.z ? 3 : 2);
        // Looks for account links whose requisites are gone; counting owners alone would not
        // notice them.
        EXPECT_EQ(Value(u"select count(*) from rd_bank_prop_acc a where not exists (select 1 "
                        "from rd_bank_prop p where p.bank_prop_id = a.bank_prop_id)"_s)
                      .toInt(),
                  0);
        m_ext.clear();
    }
}

// A replacement the database refuses (here: the old owner's account cannot be deleted) is
// written not at all: the old owner stays whole, the log names it, the run goes on.
TEST_P(RequisitesImport, ReplacementThatCannotBeWrittenKeepsTheOldOwner)
{
    // Id 10 is what the trigger below looks for; the imported owners get keys above 1000 and are
    // not affected by it.
    addOwner(10, u"X"_s, u"Старый X"_s);
    // PostgreSQL triggers call a function, so one is created first; SQLite takes the statements in
    // the trigger itself and stops the delete with raise(abort).
    if (m_db->isPostgres()) {
        Exec(u"create function refuse_account_delete() returns trigger language plpgsql as "
             "$$ begin raise exception 'счет владельца удалять нельзя'; end $$"_s);
        Exec(u"create trigger refuse_account_delete before delete on rd_owner_account for each "
             "row when (old.owner_list_id = 10) execute function refuse_account_delete()"_s);
    } else {
        Exec(u"create trigger refuse_account_delete before delete on rd_owner_account for each "
             "row when old.owner_list_id = 10 begin select raise(abort, 'счет владельца удалять "
             "нельзя'); end"_s);
    }
    const QString path = requisitesFile({
        row({{"OWNERID", u"X"_s}, {"NAME", u"Новый X"_s}, {"TYPE", u"2"_s},
             {"PHONE", u"new"_s}}),
        row({{"OWNERID", u"Z"_s}, {"NAME", u"Новый Z"_s}, {"TYPE", u"2"_s}}),
    });
    // One answer is enough: X is the only owner of the file that already exists.
    m_messages->QueueAnswer(mrYesToAll);

    EXPECT_TRUE(ImportOwnerRequisitionsFromFile(path));

    // All five parts are the old ones, so whatever the replacement had already changed before the
    // refused delete was undone.
    EXPECT_EQ(ownerRows(u"X"_s), u"Старый X; X; Старый X; old; old"_s);
    EXPECT_EQ(count(u"rd_owner_list"_s), 2);
    // The file's phone for X must not have stayed: the one phone is the old owner's.
    EXPECT_EQ(count(u"phones"_s), 1);
    EXPECT_EQ(ownerValue(u"Z"_s, u"name"_s).toString(), u"Новый Z"_s);
    // Looks for the fixed part of the line only, as more text may follow it.
    const QStringList errors = m_log.filter(u"[Ошибка] (X) Новый X - клиент не заменен"_s);
    EXPECT_EQ(errors.size(), 1) << m_log.join(u'\n').toStdString();
    ASSERT_EQ(m_ext.size(), 1);
    // A refused replacement does not break off the run, so the box carries the normal closing
    // text.
    EXPECT_EQ(m_ext.first().Text, kImportFinished);
}

// Files that hold no requisites are refused with what the import needs; nothing is written.
TEST_P(RequisitesImport, RefusesFilesThatHoldNoRequisites)
{
    // Has the three columns a requisites file needs, and FIXDATE in addition. It is answered with
    // its own message, which tells the user how to export the right file.
    const QString ownerList = file(u"list.dbf"_s);
    test::WriteTestDbf(ownerList, u"OWNERID C(25); NAME C(120); TYPE C(1); FIXDATE D"_s,
                       {row({{"OWNERID", u"A"_s}, {"NAME", u"Первый"_s}, {"TYPE", u"1"_s}})});
    // A proper dBASE table that lacks OWNERID, so it is refused for its columns and not for its
    // format.
    const QString noCodes = file(u"nocodes.dbf"_s);
    test::WriteTestDbf(noCodes, u"NAME C(120); TYPE C(1)"_s,
                       {row({{"NAME", u"Первый"_s}, {"TYPE", u"1"_s}})});
    // A client-dataset file of the owner-list program: a binary packet, no dBASE table.
    const QString clientDataSet = file(u"clients.cds"_s);
    {
        // The inner block closes the file, and so writes it out, before the import opens it.
        QFile cds(clientDataSet);
        ASSERT_TRUE(cds.open(QIODevice::WriteOnly));
        cds.write(QByteArray::fromHex("96196fb5ef1000000300000001000000c803") +
                  QByteArray(200, '\x01'));
    }
    // The common end of two messages; the path of the file goes in front of it.
    const QString notRequisites =
        u" - не является файлом реквизитов инвесторов.\nРеквизиты загружаются из таблицы dBASE "
        "(*.dbf) с колонками OwnerID, Name и Type\nи колонками реквизитов клиентов."_s;
    // Just a path: no file is created there, and the message differs from the one for a file of
    // the wrong kind.
    const QString missing = file(u"missing.dbf"_s);
    struct Case
    {
        QString path, message;
    };
    // Each path with the full message expected, line breaks included.
    const Case cases[] = {
        {ownerList,
         u"Импорт реквизитов невозможен.\nУказанный Вами файл содержит список владельцев ценных "
         "бумаг.\nДля выгрузки файла с реквизитами из ПО \"Перлинг\":\n- откройте пункт меню "
         "\"Списки\"-> \"Реквизиты инвесторов\";\n- выполните команду \"Данные\" -> \"Сохранить "
         "реквизиты в файле\" и укажите тип файла\n\"Файлы DBase (*.dbf)\"."_s},
        {clientDataSet,
         u"Импорт реквизитов невозможен.\nФайл - "_s + clientDataSet + notRequisites},
        {noCodes, u"Импорт реквизитов невозможен.\nФайл - "_s + noCodes + notRequisites},
        {missing, u"Файл - "_s + missing + u" - не существует"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const int shownBefore = int(m_messages->Shown().size());
        EXPECT_FALSE(ImportOwnerRequisitionsFromFile(c.path));
        // Compares the whole list of new messages, so a second message after the refusal would
        // fail as well.
        EXPECT_EQ(m_messages->Shown().mid(shownBefore), QStringList{c.message});
    }
    // Checked once after all four files, and no closing box may have been shown for them either.
    EXPECT_EQ(count(u"rd_owner_list"_s), 0);
    EXPECT_TRUE(m_ext.isEmpty());
}

// A value the directory cannot hold ends the run with the error and the log; what was written
// before stays.
TEST_P(RequisitesImport, StopsAtAnOwnerThatCannotBeWritten)
{
    // Birthday as text: the second row's is no date of the file's own making.
    const QString path = file(u"texts.dbf"_s);
    // BIRTHDAY is a numeric column here. The rows of A and C leave it blank, while B holds the
    // number 1980, which cannot be stored as a birthday. B is built as a plain QJsonObject because
    // row() takes text values only.
    test::WriteTestDbf(path, u"OWNERID C(25); NAME C(120); TYPE C(1); BIRTHDAY N(8,0)"_s,
                       {row({{"OWNERID", u"A"_s}, {"NAME", u"Первый"_s}, {"TYPE", u"1"_s}}),
                        QJsonObject{{u"OWNERID"_s, u"B"_s},
                                    {u"NAME"_s, u"Второй"_s},
                                    {u"TYPE"_s, u"1"_s},
                                    {u"BIRTHDAY"_s, 1980}},
                        row({{"OWNERID", u"C"_s}, {"NAME", u"Третий"_s}, {"TYPE", u"1"_s}})});

    // True although the run broke off, because A had been written before the error.
    EXPECT_TRUE(ImportOwnerRequisitionsFromFile(path));

    EXPECT_EQ(ownerValue(u"A"_s, u"name"_s).toString(), u"Первый"_s);
    // One owner: B was not written, and C after it was not reached.
    EXPECT_EQ(count(u"rd_owner_list"_s), 1);
    ASSERT_EQ(m_ext.size(), 1);
    // Compares the beginning only, since the text of the error itself follows.
    EXPECT_TRUE(m_ext.first().Text.startsWith(u"Импорт прерван.\nОшибка:   \n"_s))
        << m_ext.first().Text.toStdString();
    EXPECT_EQ(m_ext.first().Flags, unsigned(MB_ICONERROR | MB_OK));
    // The line about adding B is already in the log when the write fails, so the details show at
    // which owner the run stopped.
    EXPECT_TRUE(m_ext.first().Details.contains(u" Добавление  (B) Второй"_s));
}

// A requisites file with texts longer than the directory's fields and dates that do not read:
// each value is cut or left empty and named in the action log with the owner, the field and
// the value as read; a row whose code or depo account code would be cut is not written and is
// named there, and the rows after it are imported.
TEST_P(RequisitesImport, LogsEachCutOrBlankedValueAndRefusesRowsWithACutCode)
{
    // 150 letters and " Банк" make 155 characters; with ", Петров" the payee comes to 163, three
    // more than pay_name holds. Each part alone would fit, so the cut has to be made on the joined
    // text.
    const QString payee = QString(150, u'Б') + u" Банк"_s;
    const QString path = file(u"long.dbf"_s);
    // The columns are wider than the directory's fields and the dates are texts, so values arrive
    // whole and it is the import that has to cut or blank them.
    test::WriteTestDbf(
        path,
        u"OWNERID C(40); NAME C(120); TYPE C(1); INN C(20); BIRTHDAY C(10); JINDEKS C(20); "
        "PHONE C(60); DOCUM C(2); NNDOC C(40); WHERE1 C(10); BANK_NAME C(60); BANK_BIK C(12); "
        "BENEFIC C(200); OPER_NAME C(60)"_s,
        {row({{"OWNERID", u"LONG-1"_s}, {"NAME", u"Первый"_s}, {"TYPE", u"1"_s},
              {"INN", u"770000000001999"_s}, {"BIRTHDAY", u"31.02.1980"_s},
              {"JINDEKS", u"101000-МОСКВА-ЦЕНТР"_s},
              {"PHONE", u"+7 495 1234567, +7 495 7654321, +7 495 1112233"_s}, {"DOCUM", u"1"_s},
              {"NNDOC", u"123456789012345678901234567890123456"_s}, {"WHERE1", u"99.99.2005"_s},
              {"BANK_NAME", u"Банк"_s}, {"BANK_BIK", u"04452500011"_s}, {"BENEFIC", payee},
              {"OPER_NAME", u"Петров"_s}}),
         row({{"OWNERID", u"ОЧЕНЬ-ДЛИННЫЙ-КОД-КЛИЕНТА-0001"_s}, {"NAME", u"Второй"_s},
              {"TYPE", u"1"_s}}),
         row({{"OWNERID", u"КОД-ДЛЯ-СЧЕТА-0018"_s}, {"NAME", u"Третий"_s}, {"TYPE", u"2"_s}}),
         row({{"OWNERID", u"OK-4"_s}, {"NAME", u"Четвертый"_s}, {"TYPE", u"2"_s},
              {"BIRTHDAY", u""_s}})});

    EXPECT_TRUE(ImportOwnerRequisitionsFromFile(path));

    // Usable with "=" since person_code LONG-1 belongs to a single owner here.
    const QString owner = u"(select owner_list_id from rd_owner_list where person_code = "
                          "'LONG-1')"_s;
    const QString warning = u"[Предупреждение]У клиента \"LONG-1\" поле "_s;
    // Where one value is stored, what must be there, and the exact log line that names it.
    struct Case
    {
        const char *what;
        QString sql;
        QVariant stored;
        QString logLine;
    };
    // Each case is one value of LONG-1. The 15 digits of INN keep their first 12, and 31.02.1980
    // leaves the birthday null. A field filled straight from a column is logged with that column,
    // as in "inn (INN)"; phone_num, doc_num and pay_name are logged by the field alone.
    const Case cases[] = {
        {"INN cut", u"select inn from rd_owner_list where owner_list_id = "_s + owner,
         u"770000000001"_s,
         warning + u"inn (INN) обрезано до 12 символов, в файле: \"770000000001999\""_s},
        {"index cut", u"select reg_index from rd_owner_list where owner_list_id = "_s + owner,
         u"101000-МОС"_s,
         warning + u"reg_index (JINDEKS) обрезано до 10 символов, в файле: "
                   "\"101000-МОСКВА-ЦЕНТР\""_s},
        {"birthday blank", u"select birthday from rd_owner_list where owner_list_id = "_s + owner,
         QVariant(), warning + u"birthday (BIRTHDAY) не заполнено: \"31.02.1980\" не является "
                               "датой"_s},
        {"phone cut", u"select phone_num from phones where person_id = "_s + owner,
         u"+7 495 1234567, +7 495 7654321, +7 495 1"_s,
         warning + u"phone_num обрезано до 40 символов, в файле: \"+7 495 1234567, +7 495 "
                   "7654321, +7 495 1112233\""_s},
        {"document number cut",
         u"select doc_num from person_reg_docs where person_id = "_s + owner,
         u"12345678901234567890123456789012345"_s,
         warning + u"doc_num обрезано до 35 символов, в файле: "
                   "\"123456789012345678901234567890123456\""_s},
        {"date of issue blank",
         u"select doc_date from person_reg_docs where person_id = "_s + owner, QVariant(),
         warning + u"doc_date (Where1) не заполнено: \"99.99.2005\" не является датой"_s},
        {"BIK cut", u"select bank_bic from rd_bank_prop where owner_list_id = "_s + owner,
         u"044525000"_s,
         warning + u"bank_bic (BANK_BIK) обрезано до 9 символов, в файле: \"04452500011\""_s},
        {"payee with the operator cut",
         u"select pay_name from rd_bank_prop where owner_list_id = "_s + owner,
         QString(payee + u", Петров"_s).left(160),
         warning + u"pay_name обрезано до 160 символов, в файле: \""_s + payee +
             u", Петров\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Read without binds, since the owner's code is part of the statement.
        const QVariant stored = Value(c.sql);
        if (c.stored.isNull()) {
            EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        } else {
            EXPECT_EQ(stored.toString(), c.stored.toString());
        }
        // The line must be there exactly once: a value that is written twice must not be reported
        // twice.
        EXPECT_EQ(m_log.count(c.logLine), 1) << m_log.join(u'\n').toStdString();
    }
    // As many warnings as cases means nothing else was reported, in particular not the blank
    // birthday of OK-4.
    EXPECT_EQ(m_log.filter(u"[Предупреждение]"_s).size(), int(std::size(cases)))
        << m_log.join(u'\n').toStdString();

    // The refused rows, named; the row after them imported.
    EXPECT_EQ(m_log.filter(u"[Ошибка]"_s),
              (QStringList{u"[Ошибка] (ОЧЕНЬ-ДЛИННЫЙ-КОД-КЛИЕНТА-0001) Второй - клиент не "
                           "добавлен: поле person_code вмещает 25 символов, в файле: "
                           "\"ОЧЕНЬ-ДЛИННЫЙ-КОД-КЛИЕНТА-0001\""_s,
                           u"[Ошибка] (КОД-ДЛЯ-СЧЕТА-0018) Третий - клиент не добавлен: поле "
                           "account_code вмещает 20 символов, в файле: "
                           "\"КОД-ДЛЯ-СЧЕТА-0018_01\""_s}));
    // Two rows are refused. The first code has 30 characters for a field of 25. The second has 18
    // and fits person_code, but with _01 its account code has 21, one more than the field holds.
    // OK-4 comes after both and is still written.
    EXPECT_EQ(joinedValues(u"select person_code from rd_owner_list order by person_code"_s, {}),
              u"LONG-1,OK-4"_s);
    // One account for each owner written, so the refused rows left none.
    EXPECT_EQ(count(u"rd_owner_account"_s), 2);
    ASSERT_EQ(m_ext.size(), 1);
    EXPECT_EQ(m_ext.first().Text, kImportFinished);
    EXPECT_EQ(m_ext.first().Details, m_log.join(u"\r\n"_s));
}

// The row mapper fills an owner-list shareholder with its phone, document, bank requisites and
// tax exemption; the rows are written to the owner list's tables.
TEST_P(RequisitesImport, FillsAnOwnerListShareholder)
{
    // The source is a memory dataset with text columns of 120, so the mapper is tested without a
    // dBASE file. Names are in mixed case, as the mapper has to find them anyway.
    TMemoryDataSet source;
    for (const char *name :
         {"Name", "Type", "TAX_TYPE", "inn", "Ident_NO", "Country", "Depo_Type", "Phone", "docum",
          "Ser", "NNDoc", "Where1", "BANK_NAME", "BENEFIC", "BENEF_INN", "Bank_ACC", "OPER_ACC",
          "OPER_NAME", "currency_c", "ow_acc", "ow_swift", "add_info", "tax_exempt", "tax_doc",
          "OWN_STATUS", "AUTH_INF"})
        source.AddField(QString::fromLatin1(name), TFieldType::String, 120);
    source.Open();
    // Adds a row and leaves the cursor on it, which is the row the mapper then reads. Columns that
    // are not listed stay null.
    const auto sourceRow = [&source](const std::vector<std::pair<const char *, QString>> &values) {
        source.Append();
        for (const auto &[name, value] : values)
            source.FieldByName(QString::fromLatin1(name)).SetValue(value);
        source.Post();
    };

    // Opens an updatable query with no rows: "1 = 0" brings the columns alone. With cached updates
    // the new rows stay in memory until ApplyUpdates, which writes them to the table given by
    // SetUniqueTable and needs to know the key field.
    const auto open = [this](const QString &table, const QString &key) {
        auto set = std::make_unique<TQVTADOQuery>();
        set->SetConnectionName(m_db->connectionName());
        set->SetSQL(u"select * from "_s + table + u" where 1 = 0"_s);
        set->SetUniqueTable(table);
        set->SetCachedUpdates(true);
        set->Open();
        set->FieldByName(key).ProviderFlags.InKey = true;
        return set;
    };
    // One source row with the mapper's currency switch; the result is compared as a single text.
    struct Case
    {
        const char *name;
        bool currency;
        std::vector<std::pair<const char *, QString>> row;
        QString expected; // the shareholder's fields, then its rows
        bool iinCut;
    };
    // The columns that may be null are wrapped in coalesce, because a single null would turn the
    // whole joined text into null. The others are joined bare, so they have to be filled in each
    // case.
    const QString shareholderColumns =
        u"sh_dtl_code || '|' || individual_or_entity || '|' || coalesce(short_name, '') || '|' "
        "|| coalesce(iin, '') || '|' || coalesce(country, '') || '|' || account_type || '|' || "
        "account_code || '|' || coalesce(tax_status_code, '') || '|' || "
        "coalesce(nonresident_type, '') || '|' || tax_exempt_indicator || '|' || "
        "payment_from_nominee || '|' || coalesce(pay_name, '') || '|' || "
        "coalesce(pay_account_code, '') || '|' || coalesce(pay_add_info, '') || '|' || "
        "coalesce(tm_own_status, '') || '|' || coalesce(tm_tax_type, '') || '|' || "
        "coalesce(tm_pay_type, '') || '|' || coalesce(tm_acc_type, '') || '|' || "
        "coalesce(authorization_info, '')"_s;
    // In the first case depo type 1 gives account type 02 and so the code SH-1_02, and ABCDEFGH is
    // cut to ABCDEF. In the second the file's OWN_STATUS 9 is stored, though type 2 alone
    // translates to no status. Rouble requisites go into the shareholder's own fields and leave
    // bank_props empty; currency requisites make one row there and leave the pay fields blank.
    const Case cases[] = {
        {"individual, roubles, exemption",
         false,
         {{"Name", u"Иванов Иван"_s}, {"Type", u"1"_s}, {"TAX_TYPE", u"1"_s},
          {"Ident_NO", u"ABCDEFGH"_s}, {"Country", u"RUS"_s}, {"Depo_Type", u"1"_s},
          {"Phone", u"123"_s}, {"docum", u"1"_s}, {"Ser", u"45 01"_s}, {"NNDoc", u"123456"_s},
          {"BENEFIC", u"Иванов И.И."_s}, {"Bank_ACC", u"40817"_s}, {"OPER_ACC", u"доп"_s},
          {"OPER_NAME", u"оператор"_s}, {"tax_exempt", u"Y"_s}, {"tax_doc", u"справка"_s},
          {"AUTH_INF", u"доверенность"_s}},
         u"SH-1|INDV|Иванов Иван|ABCDEF|RU|02|SH-1_02|1||Yes|N|Иванов И.И., оператор|40817|доп|"
         "1|5||1|доверенность; phones 123 O2 BIZZ; docs 21 O2; bank 0; exempt OTHR справка"_s,
         true},
        {"legal, depository, own status from the file",
         false,
         {{"Name", u"Закрытое акционерное общество Ромашка"_s}, {"Type", u"2"_s},
          {"TAX_TYPE", u"3"_s}, {"Country", u"KAZ"_s}, {"BENEFIC", u"НКО ЗАО ЖВТ"_s},
          {"OWN_STATUS", u"9"_s}, {"tax_exempt", u"N"_s}, {"tax_doc", u"справка"_s}},
         u"SH-1|LEGL|ЗАО Ромашка||KZ|01|SH-1_01|2|00|No|Y||||9|2|1|1|; phones ; docs ; bank 0; "
         "exempt "_s,
         false},
        {"currency requisites",
         true,
         {{"Name", u"Петров"_s}, {"Type", u"3"_s}, {"TAX_TYPE", u"5"_s}, {"Depo_Type", u"3"_s},
          {"currency_c", u"USD"_s}, {"ow_acc", u"GB00"_s}, {"ow_swift", u"ABCDGB22"_s},
          {"add_info", u"для валюты"_s}},
         u"SH-1|INDV|Петров|||04|SH-1_04|||No|N||||1|6||1|; phones ; docs ; bank 1 C O2 USD GB00 "
         "ABCDGB22 для валюты; exempt "_s,
         false},
    };
    {
        // A source without the exemption columns has no exemption data.
        TMemoryDataSet bare;
        bare.AddField(u"Name"_s, TFieldType::String, 20);
        bare.Open();
        bare.AppendRecord({u"x"_s});
        TImportDbfToTarn mapper;
        TMemoryDataSet exempts, shareholder;
        EXPECT_FALSE(mapper.ImportTaxExemptions(bare, exempts, shareholder));
    }
    // Raised before use, so the cases get 501, 502 and 503. Their rows stay apart and the tables
    // need no emptying in between.
    int shareholderId = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++shareholderId;
        // The warning about the cut number is looked for per case, so lines of the case before
        // must be gone.
        m_log.clear();
        sourceRow(c.row);
        // New query objects for each case, so no cached rows of an earlier case are applied again.
        const auto shareholders = open(u"ol_shareholders"_s, u"ol_shareholder_id"_s);
        const auto phones = open(u"phones"_s, u"phone_id"_s);
        const auto docs = open(u"person_reg_docs"_s, u"person_reg_doc_id"_s);
        const auto bank = open(u"bank_props"_s, u"bank_prop_id"_s);
        const auto exempts = open(u"ol_tax_exempts"_s, u"ol_tax_exempt_id"_s);

        TImportDbfToTarn mapper;
        // The switch is set before the import calls, as it decides where the bank requisites go.
        mapper.CurrencyRequisites = c.currency;
        // The caller appends the row and gives it its key and code; the mapper fills in the rest
        // and derives the account code from the code set here.
        shareholders->Append();
        shareholders->FieldByName(u"ol_shareholder_id"_s).SetValue(shareholderId);
        shareholders->FieldByName(u"sh_dtl_code"_s).SetValue(u"sh-1"_s);
        mapper.ImportShareholder(source, *shareholders);
        mapper.ImportShareholderBankProps(source, *shareholders, *bank);
        shareholders->Edit();
        // The shareholder's row is passed along to be changed too, hence Edit before and Post
        // after. The result is true in all three cases, even without an exemption, because the
        // source has the columns.
        EXPECT_TRUE(mapper.ImportTaxExemptions(source, *exempts, *shareholders));
        shareholders->Post();
        // Phones and documents take the shareholder as their owner, so they come after its key is
        // set.
        mapper.ImportShareholderPhones(source, *phones, *shareholders);
        mapper.ImportShareholderRegDocs(source, *docs, *shareholders);
        // The shareholder is written first, ahead of the rows that refer to it.
        for (TQVTADOQuery *set : {shareholders.get(), phones.get(), docs.get(), bank.get(),
                                  exempts.get()})
            set->ApplyUpdates();

        const QVariantMap id{{u"id"_s, shareholderId}};
        // Binds this case's shareholder id, so each query passed to it has to use :id.
        const auto joined = [this, &id](const QString &sql) { return joinedValues(sql, id); };
        // Puts the shareholder's fields and its rows into the same form as the expected text. A
        // part without rows leaves its label followed by nothing, and the details of bank_props
        // are added for the currency case only.
        const QString actual =
            Value(u"select "_s + shareholderColumns +
                      u" from ol_shareholders where ol_shareholder_id = :id"_s,
                  id)
                .toString() +
            u"; phones "_s +
            joined(u"select phone_num || ' ' || person_type || ' ' || phone_type from phones "
                   "where person_id = :id"_s) +
            u"; docs "_s +
            joined(u"select doc_type || ' ' || person_type from person_reg_docs where "
                   "person_id = :id"_s) +
            u"; bank "_s +
            Value(u"select count(*) from bank_props where person_id = :id"_s, id).toString() +
            (c.currency ? u" "_s + joined(u"select prop_curr || ' ' || person_type || ' ' || "
                                          "currency_c || ' ' || ow_acc || ' ' || ow_swift || ' ' "
                                          "|| bp_add_info from bank_props where person_id = :id"_s)
                        : QString()) +
            u"; exempt "_s +
            joined(u"select tax_document_type_code || ' ' || narrative from ol_tax_exempts "
                   "where ol_shareholder_id = :id"_s);
        EXPECT_EQ(actual, c.expected);
        // The warning names the code as it was set, sh-1, although it is stored as SH-1. Cases
        // without a long number must not log it.
        EXPECT_EQ(m_log.contains(
                      u"[Предупреждение]У клиента \"sh-1\" поле ИИН будет обрезано до 6 символов"_s),
                  c.iinCut)
            << m_log.join(u'\n').toStdString();
    }
}

// The owner directory's window imports through its button: the file is chosen in the open
// dialog, a row without a type is asked in the person-type dialog, and the grid then shows the
// directory read again.
TEST_P(RequisitesImport, ImportsFromTheOwnerDirectoryWindow)
{
    // The directories have to be registered before ShowDirectory can open one.
    RegisterDirectories();
    // Gives the test user the permission to edit directories before the window is opened.
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    // One owner in advance, so the window opens with one row and shows two after the import.
    addOwner(10, u"OLD"_s, u"Старый"_s);
    const QString path = requisitesFile({
        row({{"OWNERID", u"NEW"_s}, {"NAME", u"Общество Новое"_s}, {"TYPE", u""_s},
             {"COUNTRY", u"RUS"_s}}),
    });
    QImage dialogShot;
    QString dialogTitle;
    // Starts as true, so the check for false at the end fails if the dialog was never reached.
    bool okEnabledBeforeChoice = true;
    // Three dialogs are nested: the window, the file dialog and the question. Each wait is set up
    // before the call that opens its dialog, as that call does not return until the dialog is
    // closed.
    test::WhenModalShown([&](QDialog *dialog) {
        auto *window = qobject_cast<TfrmDirectory *>(dialog);
        // An ASSERT inside the lambda leaves the lambda only, not the test.
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetDataSet()->RecordCount(), 1);
        // The open dialog, then the person-type question.
        whenDialogShown<TabFileDialog>([&, path](TabFileDialog *files) {
            EXPECT_EQ(files->windowTitle(), u"Загрузить файл"_s);
            // Set up from within the file dialog, before it is accepted, since the question comes
            // only once the file has been chosen.
            whenDialogShown<TDialogSelectTypePerson>([&](TDialogSelectTypePerson *types) {
                dialogTitle = types->windowTitle();
                auto *ok = types->findChild<QPushButton *>(u"B_Ok"_s);
                // Read before the radio button is clicked, while no type is chosen yet.
                okEnabledBeforeChoice = ok->isEnabled();
                types->findChild<QRadioButton *>(u"rbLegal"_s)->click();
                // The picture has to be taken before the click on the button, which closes the
                // dialog.
                dialogShot = m_shots.SaveWithTitleBar(*types, u"select_type_person"_s);
                ok->click();
            });
            files->selectFile(path);
            // Calls accept through QDialog, where it is public.
            static_cast<QDialog *>(files)->accept();
        });
        // Runs the whole import, with both dialogs handled inside it, and returns when it is done.
        window->btImportClick();
        // The dataset is asked for again after the import and not kept from before, because the
        // directory has been read anew.
        ASSERT_NE(window->GetDataSet(), nullptr);
        EXPECT_EQ(window->GetDataSet()->RecordCount(), 2);
        EXPECT_TRUE(window->GetDataSet()->Locate(u"person_code"_s, u"NEW"_s, {}));
        m_shots.SaveWithTitleBar(*window, u"owner_directory_after_import"_s);
        // Closes the window, which lets ShowDirectory return and the test go on.
        window->reject();
    });
    ShowDirectory(dtOwnerList);

    EXPECT_EQ(dialogTitle, u"Выбор типа лица"_s);
    EXPECT_FALSE(okEnabledBeforeChoice);
    EXPECT_TRUE(test::TShotFolder::HasContent(dialogShot));
    EXPECT_EQ(ownerValue(u"NEW"_s, u"person_type"_s).toString(), u"LEGL"_s);
    // The owner that is not in the file stays as it was.
    EXPECT_EQ(ownerValue(u"OLD"_s, u"name"_s).toString(), u"Старый"_s);
    ASSERT_EQ(m_ext.size(), 1);
    EXPECT_EQ(m_ext.first().Text, kImportFinished);
    EXPECT_TRUE(m_messages->Shown().contains(
        u"При импорте укажите файл с реквизитами инвесторов, сформированный в ПО\n "
        "\"Перлинг\" (файл dbf)."_s));
}

// Only the database fixture is run for both kinds; the plain tests above and below need no
// database and run once.
INSTANTIATE_TEST_SUITE_P(Databases, RequisitesImport,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The person-type dialog answers the type chosen; "Принять" waits for a choice and "Отмена"
// answers cancel.
TEST(SelectTypePerson, AnswersTheChosenType)
{
    // The button to choose, if any, the button that closes the dialog, and the answer expected
    // from the pair.
    struct Case
    {
        const char *button; // the radio button clicked, or none
        const char *closeWith;
        TPersonTypeChoice answer;
    };
    // The third case chooses a type and then cancels: the choice must not leak into the answer.
    // The last one cancels an untouched dialog.
    const Case cases[] = {
        {"rbIndividual", "B_Ok", TPersonTypeChoice::Individual},
        {"rbLegal", "B_Ok", TPersonTypeChoice::Legal},
        {"rbLegal", "B_Cancel", TPersonTypeChoice::Cancel},
        {nullptr, "B_Cancel", TPersonTypeChoice::Cancel},
    };
    test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closeWith);
        // Starts with the value that fails the check below, so a dialog that did not open is
        // noticed.
        bool okBefore = true;
        bool okAfter = false;
        QString message;
        // Registered before SelectPersonType, which blocks until the click on the closing button.
        test::WhenModalShown([&](QDialog *dialog) {
            auto *ok = dialog->findChild<QPushButton *>(u"B_Ok"_s);
            okBefore = ok->isEnabled();
            message = dialog->findChild<QLabel *>(u"lMessage"_s)->text();
            if (c.button)
                dialog->findChild<QRadioButton *>(QString::fromLatin1(c.button))->click();
            okAfter = ok->isEnabled();
            // The untouched dialog is the one pictured, as the other cases have already clicked a
            // radio button.
            if (!c.button) {
                EXPECT_TRUE(test::TShotFolder::HasContent(
                    shots.SaveWithTitleBar(*dialog, u"select_type_person_empty"_s)));
            }
            dialog->findChild<QPushButton *>(QString::fromLatin1(c.closeWith))->click();
        });
        // The message is long on purpose, to show in the picture how the dialog deals with a text
        // wider than one line.
        EXPECT_EQ(SelectPersonType(u"Не определен тип клиента (A1) Общество с очень длинным "
                                   "наименованием, которое не помещается в одну строку"_s),
                  c.answer);
        EXPECT_FALSE(okBefore);
        // The button is enabled by a choice alone, so in the case without one it must still be
        // disabled after the callback's steps.
        EXPECT_EQ(okAfter, c.button != nullptr);
        EXPECT_TRUE(message.startsWith(u"Не определен тип клиента (A1)"_s));
    }
}

} // namespace
} // namespace tarn
