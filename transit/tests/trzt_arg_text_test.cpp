// The general agreement page of a transit agreement: the text taken from the directory and
// compared with it, the counterparty checked against the agreement's parties, an archived text
// brought back, and the text written back into the directory.

#include "agreement_page_fixture.h"

#include <transit/trzt_arg_text_view.h>

#include <orders/order_body_table.h>

#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/desktop_recorder.h>
#include <ui/code_edit/code_edit.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Two ways of seeding are used here. SetUp gives each test the directory entry GA1, and
// AddStoredText gives a single document a body row that already has its text. The tests then work
// through the page's controls and check both the labels and the tables. Answers to the page's
// questions are queued in m_messages before the action that asks.
class TrztArgTextTest : public test::AgreementPageTest
{
protected:
    void SetUp() override
    {
        AgreementPageTest::SetUp();
        // Leaving early here ends just this SetUp. The inserts below need the database that the
        // base set-up makes ready.
        if (!m_ready)
            return;
        // GA1 is the single directory entry at the start of a test. A body row that names another
        // code, such as GA2, therefore has no directory text to match.
        AddDirectoryText(u"GA1"_s, u"Генеральное соглашение 1"_s, u"first text"_s);
        // Both parties are admitted to GA1 and DEP000000004 is deliberately absent. The
        // counterparty test depends on that to get its "not in the list" answer.
        Exec(u"insert into trzt_agr_contragents (agrement_code, person_code) values "
             "('GA1', 'DEP000000002'), ('GA1', 'DEP000000003')"_s);
    }
    // An entry takes two rows: the text itself, stored as zipped RTF, and the relation that ties
    // the code to an order type and a currency. The write-back test expects the page to create the
    // same pair for GA2.
    void AddDirectoryText(const QString &code, const QString &name, const QString &text)
    {
        Exec(u"insert into tranzit_agrement_text (agrement_code, name, status, file_text) "
             "values (:c, :n, 'A', :t)"_s,
             {{u"c"_s, code}, {u"n"_s, name}, {u"t"_s, test::AgreementPageTest::ZippedRtf(text)}});
        Exec(u"insert into trzt_agr_order_rel (agrement_code, order_type_id, relation_type) "
             "values (:c, '2SELL4RU', 'RUB')"_s,
             {{u"c"_s, code}});
    }
    // A stored sale agreement's body with its text in a files row (zipped or plain).
    int AddStoredText(int docId, const QString &code, const QByteArray &body, bool zipped,
                      const QVariantMap &more = {})
    {
        // The file row goes in first because the body row below has to carry its file_id.
        Exec(u"insert into files (file_type, file_name, compressed, archived, file_body) "
             "values ('TRZT_WRD', 'agr', :z, 'N', :b)"_s,
             {{u"z"_s, zipped ? u"Y"_s : u"N"_s}, {u"b"_s, body}});
        // The new key is read back as the largest one, which relies on keys that grow and on no
        // other insert into files in between.
        const int fileId = Value(u"select max(file_id) from files"_s).toInt();
        Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agrement_code, file_id, "
             "send_text_with_doc, agreed) values (:t, :c, :f, 'Y', 'N')"_s,
             {{u"t"_s, CurrentVersion(docId)}, {u"c"_s, code}, {u"f"_s, fileId}});
        // A column name cannot be a bound parameter, so it is spliced into the statement while its
        // value stays bound. The keys of more must therefore be real columns of
        // tranzit_doc_agr_sell. An empty map leaves the row as inserted.
        for (auto it = more.begin(); it != more.end(); ++it)
            Exec(u"update tranzit_doc_agr_sell set "_s + it.key() +
                     u" = :v where tranzit_doc_id = :t"_s,
                 {{u"v"_s, it.value()}, {u"t"_s, CurrentVersion(docId)}});
        // The caller needs the key when it goes on to change the file row, as the archive test
        // does.
        return fileId;
    }
    // The page is brought up before it is looked up. The result is a reference, so callers keep
    // the editor in the same scope or a wider one.
    static TfrmTrzt_arg_textView &TextPage(TfrmEditOrder &editor)
    {
        editor.ShowPage(1);
        return PageAt<TfrmTrzt_arg_textView>(editor, 1);
    }
    template <class T> static T &Named(const TfrmTrzt_arg_textView &page, const QString &name)
    {
        // The lookup goes by object name and type together, so renaming a control in the page or
        // changing its class breaks the tests here. The name is printed when nothing is found.
        T *control = page.findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return *control;
    }
    // What "В справочник" stops with, asking nothing.
    QString Refusal(TfrmTrzt_arg_textView &page) const
    {
        // The number of messages before the click is kept so that the handler below can tell a
        // refusal that came at once from one that followed a question.
        const qsizetype asked = (*m_messages)->Shown().size();
        try {
            page.btToDirClick();
        } catch (const Exception &error) {
            // An equal count means the exception was raised before the user was asked anything.
            EXPECT_EQ((*m_messages)->Shown().size(), asked);
            return error.Message();
        }
        // An empty result means the click ended without an Exception, so comparing it with an
        // expected refusal text fails.
        return {};
    }
    static QString FileCaption(const TfrmTrzt_arg_textView &page)
    {
        // Just the first entry is read. An empty list gives an empty string, which differs from
        // both captions the tests expect.
        const auto &files = Named<QListWidget>(page, u"lvFiles"_s);
        return files.count() ? files.item(0)->text() : QString();
    }
};

// The path runs from an empty page through a refused and then an accepted directory text to a
// save, and then to a second editor that reads the stored result. The first editor is closed by
// its block before the tables are checked.
TEST_P(TrztArgTextTest, ANewAgreementTakesItsTextFromTheDirectory)
{
    const int docId = AddAgreement(86);
    // Body rows are keyed by the document's current version, not by docId, so the queries below
    // need this value. The editor's TranzitDocID parameter is expected to carry the same number.
    const int version = CurrentVersion(docId);
    {
        const auto editor = Edit(docId);
        auto &page = TextPage(*editor);
        EXPECT_EQ(page.Caption(), u"Ген.соглашение"_s);
        EXPECT_EQ(editor->Params().GetStr(u"TranzitDocID"_s).toInt(), version);
        EXPECT_FALSE(editor->Params().GetBool(u"AGREED"_s));
        EXPECT_TRUE(Named<QCheckBox>(page, u"SendText"_s).isChecked());
        // Nothing chosen: neither result says anything.
        EXPECT_EQ(Named<QLabel>(page, u"lbAccordDir"_s).text(), QString());
        EXPECT_EQ(Named<QLabel>(page, u"lbAcceptContr"_s).text(), QString());
        EXPECT_FALSE(page.TextLoaded());

        // Refusing the text keeps the code of entry.
        (*m_messages)->QueueAnswer(IDNO);
        // Typing the code raises the question, so the answer has to be queued beforehand.
        Type(Named<TDBCodeEdit>(page, u"ceAgrementCode"_s), u"GA1"_s);
        // GA1 was typed, yet the body's code stays empty: with the text refused, the new code is
        // not taken either.
        EXPECT_EQ(page.BodyTable().GetStr(u"agrement_code"_s), QString());
        EXPECT_FALSE(page.TextLoaded());

        (*m_messages)->QueueAnswer(IDYES);
        // The same code is entered again, which shows that the earlier refusal does not stop the
        // page from asking a second time.
        Type(Named<TDBCodeEdit>(page, u"ceAgrementCode"_s), u"GA1"_s);
        EXPECT_TRUE(page.TextLoaded());
        EXPECT_EQ(Named<QLabel>(page, u"lbAccordDir"_s).text(), u"Соответствует эталону \"GA1\""_s);
        EXPECT_EQ(FileCaption(page), u"Генеральное соглашение 1"_s);
        // With no guarantor or represented party in the body, the recipient DEP000000002 is
        // checked, and it is among the parties of GA1.
        EXPECT_EQ(Named<QLabel>(page, u"lbAcceptContr"_s).text(),
                  u"Соглашение допустимо для контрагента DEP000000002"_s);
        Shoot(*editor, u"trz_agr_text"_s);
        // ASSERT stops the test here, because everything below reads the row this save writes.
        ASSERT_TRUE(editor->Save(true));
    }
    // The text's own row, and the body names it and the directory's name.
    const QVariant fileId = Value(u"select file_id from tranzit_doc_agr_sell where "
                                  "tranzit_doc_id = :t"_s,
                                  {{u"t"_s, version}});
    // TRZT_WRD and Y show that the saved text has its own row in files and is kept compressed
    // there.
    EXPECT_EQ(Value(u"select file_type || '|' || compressed from files where file_id = :f"_s,
                    {{u"f"_s, fileId}}),
              QVariant(u"TRZT_WRD|Y"_s));
    // The agreement name was not typed by anyone. It comes from the directory entry, and the Y
    // reflects the SendText box that was checked by default.
    EXPECT_EQ(Value(u"select agrement_code || '|' || send_text_with_doc || '|' || "
                    "agreement_name from tranzit_doc_agr_sell where tranzit_doc_id = :t"_s,
                    {{u"t"_s, version}}),
              QVariant(u"GA1|Y|Генеральное соглашение 1"_s));

    // Reopened, the stored text still matches and opens read-only in the desktop's application.
    QByteArray shown;
    // The content and permissions are gathered inside the callback and compared after the block,
    // when the editor no longer exists.
    QFile::Permissions permissions;
    {
        // The recorder has to exist before ShowText is called, since it receives the name of the
        // file that would otherwise go to a desktop application.
        const test::DesktopRecorder desktop([&](const QString &fileName) {
            QFile file(fileName);
            permissions = file.permissions();
            // A file that cannot be opened yields an empty array, so the comparison below fails
            // instead of keeping an older value.
            shown = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        });
        const auto editor = Edit(docId);
        auto &page = TextPage(*editor);
        EXPECT_TRUE(page.TextLoaded());
        EXPECT_EQ(Named<QLabel>(page, u"lbAccordDir"_s).text(), u"Соответствует эталону \"GA1\""_s);
        page.ShowText();
        EXPECT_TRUE(Named<QPushButton>(page, u"btnEditDoc"_s).isEnabled());
    }
    // The stored body is compressed, while the file handed out is plain RTF equal to the text
    // first put into the directory. The text has thus gone through packing and unpacking
    // unchanged.
    EXPECT_EQ(shown, Rtf(u"first text"_s));
    EXPECT_FALSE(permissions.testFlag(QFile::WriteOwner));
}

// Which party the general agreement must cover, by the body's party codes.
TEST_P(TrztArgTextTest, TheCounterpartyIsTheGuarantorTheRepresentedPartyOrTheRecipient)
{
    // Fields holds the body columns set on top of the plain stored row, and Shown is the label
    // expected for them.
    struct Case
    {
        const char16_t *Name;
        QVariantMap Fields;
        const char16_t *Shown;
    };
    // DEP000000001 as guarantor is passed over, so the recipient DEP000000002 is checked.
    // DEP000000004 as guarantor is checked and is not a party of GA1. With a represented party on
    // the with_ side, the code looked up is with_deponent_code, here DEP000000003. In the last
    // case dep_represent_code is set without dep_deponent_code, so there is nothing to look up and
    // the page says that no check is made.
    const Case cases[] = {
        {u"recipient", {}, u"Соглашение допустимо для контрагента DEP000000002"},
        {u"our own guarantor is skipped",
         {{u"with_rep_deponent_code"_s, u"DEP000000001"_s}},
         u"Соглашение допустимо для контрагента DEP000000002"},
        {u"guarantor",
         {{u"dep_rep_deponent_code"_s, u"DEP000000004"_s}},
         u"Контрагент DEP000000004 отсутствует в списке участников соглашения"},
        {u"represented party",
         {{u"with_represent_code"_s, u"DEP000000002"_s},
          {u"with_deponent_code"_s, u"DEP000000003"_s}},
         u"Соглашение допустимо для контрагента DEP000000003"},
        {u"represented client without a code",
         {{u"dep_represent_code"_s, u"DEP000000003"_s}},
         u"Соответствие клиенту не проверяется"},
    };
    for (const Case &c : cases) {
        // The cases share one test body, so the trace tells which of them failed.
        SCOPED_TRACE(QString::fromUtf16(c.Name).toStdString());
        // Each case gets a document of its own, so columns set for one case cannot affect the
        // next.
        const int docId = AddAgreement(86);
        AddStoredText(docId, u"GA1"_s, ZippedRtf(u"first text"_s), true, c.Fields);
        const auto editor = Edit(docId);
        auto &page = TextPage(*editor);
        EXPECT_EQ(Named<QLabel>(page, u"lbAcceptContr"_s).text(), QString::fromUtf16(c.Shown));
    }
}

// A received agreement: its archived text comes back, matches the directory and may be
// written back into it by a user allowed to, unless it is the depository's own.
TEST_P(TrztArgTextTest, AReceivedTextComesBackFromTheArchiveAndGoesIntoTheDirectory)
{
    // The document is created with the received status, unlike those in the other tests.
    const int docId = AddAgreement(86, TDocStatus::dsReceived);
    // The body is stored unzipped under GA2, which the directory does not have yet.
    const int fileId = AddStoredText(docId, u"GA2"_s, Rtf(u"their text"_s), false);
    // The archived state is built by hand in two steps: the body is copied into files_arh, then
    // the file row is flagged and emptied.
    Exec(u"insert into files_arh (file_id, file_body) values (:f, :b)"_s,
         {{u"f"_s, fileId}, {u"b"_s, Rtf(u"their text"_s)}});
    Exec(u"update files set archived = 'Y', file_body = null where file_id = :f"_s,
         {{u"f"_s, fileId}});
    const auto editor = Edit(docId);
    // Opening the page is what brings the text back. The next two checks find the flag reset to N
    // and files_arh empty, with nothing clicked or saved.
    auto &page = TextPage(*editor);
    EXPECT_EQ(Value(u"select archived from files where file_id = :f"_s, {{u"f"_s, fileId}}),
              QVariant(u"N"_s));
    EXPECT_EQ(Value(u"select count(*) from files_arh"_s).toInt(), 0);
    EXPECT_EQ(Named<QLabel>(page, u"lbAccordDir"_s).text(),
              u"Текст в справочнике и документе расходится"_s);
    // With no directory entry to match, the list shows this general caption instead of an
    // agreement name.
    EXPECT_EQ(FileCaption(page), u"Не опознанный документ"_s);
    // The button is enabled even though the user lacks the right at this point. The right is
    // examined when the button is clicked.
    EXPECT_TRUE(Named<QPushButton>(page, u"btToDir"_s).isEnabled());
    Shoot(*editor, u"trz_agr_text_received"_s);

    // Without the right nothing is asked.
    EXPECT_EQ(Refusal(page), u"У вас нет полномочий по редактированию текстов генеральных соглашений."_s);
    // The right is granted while the page stays open. The next click succeeds, so it is looked up
    // at each click and not remembered from the opening.
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'AGREMTEXT')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    (*m_messages)->QueueAnswer(IDYES);
    page.btToDirClick();
    // The inner join gives a result only if both rows exist, so one query proves that the text and
    // its order type relation were written for GA2.
    EXPECT_EQ(Value(u"select status || '|' || r.relation_type || '|' || r.order_type_id from "
                    "tranzit_agrement_text t inner join trzt_agr_order_rel r on "
                    "r.agrement_code = t.agrement_code where t.agrement_code = 'GA2'"_s),
              QVariant(u"A|RUB|2SELL4RU"_s));
    // The label changes on the open page at once, without reopening the document.
    EXPECT_EQ(Named<QLabel>(page, u"lbAccordDir"_s).text(), u"Соответствует эталону \"GA2\""_s);

    // The depository's own agreements are never written back.
    Exec(u"update tranzit_doc_agr_sell set agrement_code = '1QVT'"_s);
    // The statement above changed the row behind the open page, so the page's own table is dealt
    // with before the next click is judged by the code 1QVT.
    page.BodyTable().AcceptWritten();
    // The user holds the right by now, so this refusal depends on the agreement code alone.
    EXPECT_EQ(Refusal(page), u"Обновление соглашений, распространяемых ЖВТ не производиться!"_s);
}

// The same page class serves this document kind, but its body lives in trzt_subscrlist and the two
// controls for a general agreement are hidden.
TEST_P(TrztArgTextTest, ASubscriptionListKeepsItsRowInItsOwnTable)
{
    const int docId = AddAgreement(46005);
    const auto editor = Edit(docId);
    auto &page = TextPage(*editor);
    EXPECT_EQ(page.BodyTable().TableName(), u"trzt_subscrlist"_s);
    // For a child widget isHidden reports that it was hidden explicitly. A check of isVisible
    // would also give false when just its window is not on screen.
    EXPECT_TRUE(Named<QCheckBox>(page, u"SendText"_s).isHidden());
    EXPECT_TRUE(Named<QLabel>(page, u"lbAcceptContr"_s).isHidden());
    ASSERT_TRUE(editor->Save(true));
    // Y is stored although the user cannot see the check box.
    EXPECT_EQ(Value(u"select send_text_with_doc from trzt_subscrlist where tranzit_doc_id = :t"_s,
                    {{u"t"_s, CurrentVersion(docId)}}),
              QVariant(u"Y"_s));
}

// Each test runs once per database kind, so the SQL in this fixture has to be valid in both SQLite
// and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(BothKinds, TrztArgTextTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
