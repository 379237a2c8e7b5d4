// The RZQ body pages watch the person code of their party frames once the form's rules are
// bound: leaving a party's code evaluates the form's template again against what is entered.

#include <transit/rzq_base_order_view.h>
#include <transit/rzq_doc_body_page.h>
#include <transit/rzq_party_frame.h>
#include <transit/tranzit_pages.h>

#include <transit/tests/tranzit_page_test.h>

#include <foundation/zip/zip_memory.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/check_collection.h>
#include <ui/controls/collapsible_header.h>
#include <xml/widgets/checks/xsd_rules.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The form of an instruction to deliver whose account holder is optional, but once given needs
// its name and its OGRN.
constexpr char kHolderFormXsd[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"INSTRUCTION_TO_DELIVER_DEPO\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"account_holder\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"name\" type=\"xs:string\"/>"
    "<xs:element name=\"ogrn\" type=\"xs:string\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

} // namespace

class RZQRuleWatchTest : public test::TranzitPageTest
{
protected:
    void SetUp() override
    {
        TranzitPageTest::SetUp();
        if (!m_ready)
            return;
        Exec(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
             "values ('3RZQ03', 3, 'Y', 'TRANZIT', 'Поручение депо на списание')"_s);
        Exec(u"insert into xml_schemas (xml_schema_id, version, schema_type) values "
             "(48599, '1.2', 'RZQ')"_s);
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
             "xml_schema_id) values (303, '3RZQ03', 'Y', 48599)"_s);
        Exec(u"insert into order_views (order_desc_id, editor_uid, page_number) values "
             "(303, 'rzq_stnd', 1), (303, 'RZQ_OrderInvDeliver', 2)"_s);
        // The centre's one form for deliveries: the page takes it as its form code.
        Exec(u"insert into dl_form_code (dc, code, description) values ('RZQ', 'F03', "
             "'Форма списания')"_s);
        Exec(u"insert into dl_form_code_order_code (dc, form_code, order_type_id) values "
             "('RZQ', 'F03', '3RZQ03')"_s);
        Exec(u"insert into tranzit_contragents (person_code, name, encrypted_type) values "
             "('DEP000000002', 'Соседи', 'OPN'), ('RZQ000000001', 'РЗК центр', 'OPN')"_s);
        Exec(u"insert into distribution_centers (person_code, distribution_center, name) values "
             "('RZQ000000001', 'RZQ', 'Центр РЗК')"_s);
        // The holder's name and OGRN, inside the holder's frame; its code is no field of the
        // form.
        Exec(u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, frame_name, "
             "caption) values (303, 'account_holder/name', 'name', 'account_holder', "
             "'Наименование владельца'), (303, 'account_holder/ogrn', 'ogrn', 'account_holder', "
             "'ОГРН владельца')"_s);
        ASSERT_TRUE(m_temp.isValid());
        const QString xsd = m_temp.filePath(u"F03.xsd"_s);
        QFile out(xsd);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kHolderFormXsd);
        out.close();
        Exec(u"insert into xsd_templates (dc, form_code, schema_type, version, body) "
             "values ('RZQ', 'F03', 'RZQ', '1.2', :b)"_s,
             {{u"b"_s, ZipFileToBytes(xsd)}});
    }

    // An instruction to deliver from us to our neighbours for the bank's centre.
    int AddInstruction()
    {
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, u"R-1"_s);
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code, depositary_code, store_in_qvt, encrypted) "
             "values (:d, 303, 'Y', 'DEP000000001', 'DEP000000002', 'DEP000000002', "
             "'RZQ000000001', 'Y', 'N')"_s,
             {{u"d"_s, docId}});
        return docId;
    }

    // The instruction's editor on its body page, the holder's frame opened.
    struct TOpenBody
    {
        std::unique_ptr<TfrmEditOrder> Editor;
        TRZQDocBody_page *Page = nullptr;
        TPartyDtlsFrame *Holder = nullptr;
    };
    TOpenBody OpenBody()
    {
        TOpenBody open;
        open.Editor = std::make_unique<TfrmEditOrder>(test::ProgramOrderPages());
        open.Editor->resize(960, 1200);
        open.Editor->OpenDocument(AddInstruction());
        open.Editor->show();
        open.Editor->ShowPage(1);
        open.Page = qobject_cast<TRZQDocBody_page *>(open.Editor->Views()->GetView(1));
        if (open.Page == nullptr)
            return open;
        open.Holder = open.Page->findChild<TPartyDtlsFrame *>(u"account_holder"_s);
        if (open.Holder != nullptr)
            open.Holder->Header()->Click();
        return open;
    }
    bool Required(const TOpenBody &open, const QString &field) const
    {
        return open.Page->Checks().HasCheck(field, TCheckKind::ckRequired);
    }

    QTemporaryDir m_temp;
};

// The holder's code is no field of the form, yet leaving its box checks the form again: a name
// the holder got meanwhile (as the directory gives it) makes the OGRN required then, and the
// name taken away takes the demand back. Until the box is left nothing changes.
TEST_P(RZQRuleWatchTest, LeavingAPartysCodeChecksTheFormAgain)
{
    const int docId = AddInstruction();
    TfrmEditOrder editor(test::ProgramOrderPages());
    editor.resize(960, 1200);
    editor.OpenDocument(docId);
    editor.show();
    editor.ShowPage(1);
    auto *page = qobject_cast<TRZQDocBody_page *>(editor.Views()->GetView(1));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Ruler(), nullptr);
    ASSERT_FALSE(page->Ruler()->IsEmpty()) << page->Ruler()->LastError().toStdString();
    EXPECT_EQ(page->RuleFormCode(), u"F03"_s);
    auto *holder = page->findChild<TPartyDtlsFrame *>(u"account_holder"_s);
    ASSERT_NE(holder, nullptr);
    holder->Header()->Click();
    auto *code = holder->findChild<QLineEdit *>(u"_person_code"_s);
    auto *name = holder->findChild<QPlainTextEdit *>(u"_person_name"_s);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(name, nullptr);
    const auto ogrnRequired = [&] {
        return page->Checks().HasCheck(u"ogrn"_s, TCheckKind::ckRequired);
    };
    EXPECT_FALSE(ogrnRequired()) << "no holder, no demand on its OGRN";

    const struct
    {
        const char *step;
        QString code;
        QString name;
        bool requiredBeforeLeaving;
        bool requiredAfterLeaving;
    } steps[] = {
        {"a code with its name", u"CP0001"_s, u"ООО «Держатель»"_s, false, true},
        {"the code and name emptied", QString(), QString(), true, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        code->selectAll();
        QTest::keyClick(code, Qt::Key_Delete);
        QTest::keyClicks(code, step.code);
        name->setPlainText(step.name);
        EXPECT_EQ(ogrnRequired(), step.requiredBeforeLeaving);
        QFocusEvent left(QEvent::FocusOut);
        QCoreApplication::sendEvent(code, &left);
        QCoreApplication::processEvents();
        EXPECT_EQ(ogrnRequired(), step.requiredAfterLeaving);
        if (step.requiredAfterLeaving) {
            EXPECT_TRUE(test::TShotFolder::HasContent(
                test::TShotFolder().Save(editor, u"rzq_holder_code_left"_s)));
        }
    }
}

// The directory's name is taken while the code box is left; the form's demand that follows from
// it (the OGRN) shows at that very leaving, not only at the next one.
TEST_P(RZQRuleWatchTest, ACodeFromTheDirectoryMarksWhatItsDataRequiresAtTheFirstLeaving)
{
    Exec(u"insert into contragents (contragent_id, person_code, short_name, name, f_or_p) "
         "values (41, 'CP0041', 'Держатель', 'ООО «Держатель»', 'LEGL')"_s);
    const TOpenBody open = OpenBody();
    ASSERT_NE(open.Holder, nullptr);
    ASSERT_FALSE(open.Page->Ruler()->IsEmpty()) << open.Page->Ruler()->LastError().toStdString();
    auto *code = open.Holder->findChild<QLineEdit *>(u"_person_code"_s);
    auto *name = open.Holder->findChild<QPlainTextEdit *>(u"_person_name"_s);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(Required(open, u"ogrn"_s));

    QTest::keyClicks(code, u"CP0041"_s);
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(code, &left);
    QCoreApplication::processEvents();
    EXPECT_EQ(name->toPlainText(), u"ООО «Держатель»"_s);
    EXPECT_TRUE(Required(open, u"ogrn"_s)) << "marked at the first leaving";
}

// Enter in a plain box of the body page's frames presses none of the frames' buttons: it opens
// neither the party's document dialog nor the basis dialog.
TEST_P(RZQRuleWatchTest, EnterInAFramesBoxOpensNoDialog)
{
    const TOpenBody open = OpenBody();
    ASSERT_NE(open.Holder, nullptr);
    const struct
    {
        const char *frame;
        const char *box;
    } boxes[] = {
        {"account_holder", "_inn"},
        {"account_holder", "_ogrn"},
        {"account_dtls", "_section_name"},
    };
    for (const auto &where : boxes) {
        SCOPED_TRACE(std::string(where.frame) + "." + where.box);
        auto *frame = open.Page->findChild<QWidget *>(QString::fromLatin1(where.frame));
        ASSERT_NE(frame, nullptr);
        auto *box = frame->findChild<QLineEdit *>(QString::fromLatin1(where.box));
        ASSERT_NE(box, nullptr);
        // A dialog that opens anyway is noted and closed, so the test does not hang in it.
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(open.Editor->isVisible()) << "Enter does not close the editor";
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQRuleWatchTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
