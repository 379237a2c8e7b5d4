// The pages of the RZQ bank's documents: the base whose required fields follow the form's XSD
// template for the distribution centre, and the registration form "rzq_stnd".

#include <transit/rzq_base_order_view.h>
#include <transit/rzq_doc_property_page.h>
#include <transit/tranzit_pages.h>

#include <orders/tests/order_page_fixture.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/zip/zip_memory.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <xml/widgets/checks/xsd_rules.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A body page of the family reduced to two fields: the document's number and a note.
class TNotePage final : public TfrmRZQBaseOrderView
{
public:
    TNotePage()
    {
        setObjectName(u"pgNote"_s);
        SetRootName(u"ORDER"_s);
        m_set.AddField(u"num"_s, TFieldType::String, 20);
        m_set.AddField(u"note"_s, TFieldType::String, 20);
        m_set.AppendRecord({});
        auto *layout = new QVBoxLayout(RzPanel1());
        for (QLineEdit *edit : {m_num, m_note})
            layout->addWidget(edit);
        m_binder.Bind(m_num, u"num"_s);
        m_binder.Bind(m_note, u"note"_s);
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"OrderDescId"_s, 303);
        params->SetStr(u"DC"_s, u"RZQ"_s);
        SetOwnParams(std::move(params));
    }

    void Show()
    {
        ShowOrderView(*this);
        Activate();
    }
    void Leave(QLineEdit &edit)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&edit, &out);
    }
    bool Required(const QString &field) const
    {
        return Checks().HasCheck(field, TCheckKind::ckRequired);
    }

    TMemoryDataSet m_set;
    TFieldBinder m_binder{&m_set};
    QLineEdit *m_num = new QLineEdit(this);
    QLineEdit *m_note = new QLineEdit(this);
    int m_bound = 0;

protected:
    void AfterRulesBound() override { ++m_bound; }
};

// Form F01 requires the number and leaves the note optional; form F02 requires the note, and a
// remark only once the note is given.
QByteArray FormXsd(bool noteRequired)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                      "<xs:element name=\"ORDER\"><xs:complexType><xs:sequence>"
                      "<xs:element name=\"NUM\" type=\"xs:string\"") +
           (noteRequired ? " minOccurs=\"0\"/>" : "/>") +
           "<xs:element name=\"NOTE\" type=\"xs:string\"" + (noteRequired ? "/>" : " minOccurs=\"0\"/>") +
           "</xs:sequence></xs:complexType></xs:element></xs:schema>";
}

} // namespace

class RZQPagesTest : public test::OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        test::ProgramOrderPages();
        RegisterTranzitPages();
        Exec(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
             "values ('3RZQ03', 3, 'Y', 'TRANZIT', 'Поручение депо на списание')"_s);
        Exec(u"insert into xml_schemas (xml_schema_id, version, schema_type) values "
             "(303, '1.2', 'RZQ')"_s);
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
             "xml_schema_id) values (303, '3RZQ03', 'Y', 303)"_s);
        Exec(u"insert into order_views (order_desc_id, editor_uid, page_number) values "
             "(303, 'rzq_stnd', 1)"_s);
        Exec(u"insert into tranzit_contragents (person_code, name, encrypted_type) values "
             "('DEP000000001', 'Мы', 'OPN'), ('DEP000000002', 'Соседи', 'CLS'), "
             "('RZQ000000001', 'РЗК центр', 'OPN')"_s);
        Exec(u"insert into distribution_centers (person_code, distribution_center, name) values "
             "('RZQ000000001', 'RZQ', 'Центр РЗК')"_s);
        Exec(u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, frame_name, "
             "caption) values (303, 'NUM', 'num', '', 'Номер'), "
             "(303, 'NOTE', 'note', '', 'Примечание')"_s);
        ASSERT_TRUE(m_temp.isValid());
        AddTemplate(u"F01"_s, FormXsd(false));
        AddTemplate(u"F02"_s, FormXsd(true));
    }

    void AddTemplate(const QString &formCode, const QByteArray &xsd)
    {
        const QString file = m_temp.filePath(formCode + u".xsd"_s);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(xsd);
        out.close();
        Exec(u"insert into xsd_templates (dc, form_code, schema_type, version, body) "
             "values ('RZQ', :f, 'RZQ', '1.2', :b)"_s,
             {{u"f"_s, formCode}, {u"b"_s, ZipFileToBytes(file)}});
    }

    // A "3RZQ03" from us to our neighbours, final recipient the bank's centre unless none.
    int AddRZQ(const QString &finalRecipient = u"RZQ000000001"_s)
    {
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, u"R-1"_s);
        Exec(u"update documents set doc_date = :d where doc_id = :id"_s,
             {{u"d"_s, QDateTime(QDate(2026, 12, 1), QTime(0, 0))}, {u"id"_s, docId}});
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code, depositary_code, store_in_qvt, encrypted, "
             "max_delivery_time) values (:d, 303, 'Y', 'DEP000000001', 'DEP000000002', "
             "'DEP000000002', :fr, 'Y', 'Y', :until)"_s,
             {{u"d"_s, docId},
              {u"fr"_s, finalRecipient.isEmpty() ? QVariant() : QVariant(finalRecipient)},
              {u"until"_s, QDateTime(QDate::currentDate().addDays(3), QTime(0, 0))}});
        return docId;
    }
    static std::unique_ptr<TfrmEditOrder> Edit(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(test::ProgramOrderPages());
        editor->OpenDocument(docId);
        editor->ShowPage(0);
        return editor;
    }
    static TRZQDocProperty_page &Stnd(const TfrmEditOrder &editor)
    {
        auto *page = qobject_cast<TRZQDocProperty_page *>(editor.Views()->GetView(0));
        Q_ASSERT(page);
        return *page;
    }
    static void Shoot(QWidget &widget, const QString &name, QSize size = {960, 720})
    {
        widget.resize(size);
        widget.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(widget, name)));
    }

    QTemporaryDir m_temp;
};

// The ruler is built on the first showing for the editor's form code and DC; leaving a bound
// control only re-evaluates the marks, a changed form code loads that form's template.
TEST_P(RZQPagesTest, RulesFollowTheFormCode)
{
    TNotePage page;
    page.Params()->SetStr(u"FormCode"_s, u"F01"_s);
    EXPECT_EQ(page.Ruler(), nullptr);
    page.Leave(*page.m_num); // not shown yet: nothing
    EXPECT_EQ(page.Ruler(), nullptr);
    page.Show();
    ASSERT_NE(page.Ruler(), nullptr);
    EXPECT_FALSE(page.Ruler()->IsEmpty());
    EXPECT_EQ(page.RuleFormCode(), u"F01"_s);
    EXPECT_EQ(page.RuleDC(), u"RZQ"_s);
    EXPECT_EQ(page.m_bound, 1);
    EXPECT_TRUE(page.Required(u"num"_s));
    EXPECT_FALSE(page.Required(u"note"_s));
    EXPECT_EQ(ControlColor(page.m_num), RequiredColor());

    page.Leave(*page.m_note);
    EXPECT_EQ(page.m_bound, 1); // the same form: the same ruler
    EXPECT_TRUE(page.Required(u"num"_s));

    page.Params()->SetStr(u"FormCode"_s, u"F02"_s);
    page.Leave(*page.m_note);
    EXPECT_EQ(page.m_bound, 2);
    EXPECT_EQ(page.RuleFormCode(), u"F02"_s);
    EXPECT_FALSE(page.Required(u"num"_s));
    EXPECT_TRUE(page.Required(u"note"_s));
    EXPECT_EQ(ControlColor(page.m_note), RequiredColor());
    EXPECT_NE(ControlColor(page.m_num), RequiredColor());

    // Checking: the template's wording of a required field.
    const QStringList texts = CheckTexts(page);
    EXPECT_EQ(texts, QStringList{u"2 Поле \"Примечание\" должно быть заполнено согласно шаблона "
                                 "поручения и заполнения других полей"_s});
}

// Without the form's template a page never shown is checked into a ruler of its own, shows no
// marks, and every check fails with the ruler's reason.
TEST_P(RZQPagesTest, MissingTemplateFailsEveryCheck)
{
    TNotePage page;
    page.Params()->SetStr(u"FormCode"_s, u"F09"_s);
    TfrmBaseOrderView::ShowOrderView(page);
    quint8 level = 0;
    const QStringList texts = CheckTexts(page, level);
    ASSERT_NE(page.Ruler(), nullptr);
    EXPECT_TRUE(page.Ruler()->IsEmpty());
    EXPECT_EQ(page.m_bound, 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(texts, QStringList{u"2 Система не может проверить обязательность полей. "
                                 "Отсутствует шаблон формы F09 для получателя RZQ"_s});
    EXPECT_NE(ControlColor(page.m_num), RequiredColor());
}

// "rzq_stnd" publishes the document's type, transit row and the final recipient's centre; with
// only the sender filled among its five required boxes, four errors.
TEST_P(RZQPagesTest, RegistrationFormPublishesAndChecksItsFiveBoxes)
{
    const int docId = AddRZQ();
    {
        const auto editor = Edit(docId);
        auto &page = Stnd(*editor);
        EXPECT_EQ(page.Caption(), u"Рег.форма"_s);
        EXPECT_EQ(editor->Params().GetStr(u"TranzitType"_s), u"3RZQ03"_s);
        EXPECT_EQ(editor->Params().GetStr(u"TranzitDocId"_s).toInt(), page.TranzitDocId());
        EXPECT_EQ(editor->Params().GetStr(u"DC"_s), u"RZQ"_s);
        EXPECT_EQ(editor->Params().GetStr(u"DocNum"_s), u"R-1"_s);
        auto *envelope = page.findChild<QCheckBox *>(u"cbClosedEnvelope"_s);
        EXPECT_TRUE(envelope->isVisibleTo(&page));
        EXPECT_EQ(envelope->text(), u"\"Закрытый конверт\""_s);
        EXPECT_TRUE(CheckTexts(page).isEmpty());
        Shoot(*editor, u"rzq_stnd"_s);
    }
    Exec(u"update documents set doc_num = null, doc_date = null where doc_id = :d"_s,
         {{u"d"_s, docId}});
    Exec(u"update tranzit_docs set recipient_code = null, depositary_code = null "
         "where doc_id = :d"_s,
         {{u"d"_s, docId}});
    const auto editor = Edit(docId);
    auto &page = Stnd(*editor);
    EXPECT_EQ(editor->Params().GetStr(u"DC"_s), QString());
    quint8 level = 0;
    EXPECT_EQ(CheckTexts(page, level),
              (QStringList{u"2 Обязательное поле \"Исходящий №\" должно быть заполнено"_s,
                           u"2 Обязательное поле \"Дата формирования\" должно быть заполнено"_s,
                           u"2 Обязательное поле \"Получатель\" должно быть заполнено"_s,
                           u"2 Обязательное поле \"Конечный получатель\" должно быть заполнено"_s}));
    EXPECT_EQ(level, 2);
}

// The recipient's transit entry fixes the envelope; a choice against it asks, and No puts the
// entry's choice back. The number, date and final recipient are saved; leaving the page hands
// the new centre on.
TEST_P(RZQPagesTest, RegistrationFormEnvelopeAndSave)
{
    Exec(u"insert into tranzit_contragents (person_code, name, encrypted_type) values "
         "('RZQ000000002', 'РЗК юг', 'OPN')"_s);
    Exec(u"insert into distribution_centers (person_code, distribution_center, name) values "
         "('RZQ000000002', 'RZS', 'Центр юг')"_s);
    const int docId = AddRZQ();
    Exec(u"update tranzit_docs set encrypted = 'N', recipient_code = 'DEP000000001' "
         "where doc_id = :d"_s,
         {{u"d"_s, docId}});
    {
        const auto editor = Edit(docId);
        auto &page = Stnd(*editor);
        auto *envelope = page.findChild<QCheckBox *>(u"cbClosedEnvelope"_s);
        EXPECT_FALSE(envelope->isChecked());
        auto *recipient = page.findChild<TDBCodeEdit *>(u"ed_deposit_c"_s);
        Type(*recipient, u"DEP000000002"_s);
        Leave(*recipient);
        EXPECT_TRUE(envelope->isChecked()); // "CLS"
        (*m_messages)->QueueAnswer(IDNO);
        envelope->click();
        EXPECT_TRUE(envelope->isChecked());
        ASSERT_EQ((*m_messages)->Shown().size(), 1);
        EXPECT_EQ((*m_messages)->Shown().at(0),
                  u"В справочнике «Участники транзита» для данного получателя установлен способ "
                  "отправки «Закрытый конверт».\r Вы уверены, что хотите изменить способ "
                  "отправки?"_s);
        Type(*page.findChild<QLineEdit *>(u"_Doc_Num"_s), u"R-77"_s);
        auto *finalRecipient = page.findChild<TDBCodeEdit *>(u"_depositary_code"_s);
        Type(*finalRecipient, u"RZQ000000002"_s);
        Leave(*finalRecipient);
        page.Deactivate();
        EXPECT_EQ(editor->Params().GetStr(u"DC"_s), u"RZS"_s);
        EXPECT_EQ(editor->Params().GetStr(u"Receiver"_s), u"DEP000000002"_s);
        EXPECT_TRUE(page.IsModified());
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(Value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"R-77"_s));
    EXPECT_EQ(Value(u"select encrypted || contragent_code || depositary_code from tranzit_docs "
                    "where doc_id = :d"_s,
                    {{u"d"_s, docId}}),
              QVariant(u"YDEP000000002RZQ000000002"_s));
}

// "Действителен до" of today is not red when the page opens, but is after leaving it.
TEST_P(RZQPagesTest, DeliveryTimeOfTodayTurnsRedOnlyOnLeaving)
{
    const int docId = AddRZQ();
    Exec(u"update tranzit_docs set max_delivery_time = :t where doc_id = :d"_s,
         {{u"t"_s, QDateTime(QDate::currentDate(), QTime(0, 0))}, {u"d"_s, docId}});
    const auto editor = Edit(docId);
    auto &page = Stnd(*editor);
    EXPECT_FALSE(page.DeliveryTimeShownExpired());
    page.DeliveryTimeExit();
    EXPECT_TRUE(page.DeliveryTimeShownExpired());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
