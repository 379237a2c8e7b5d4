// The pages of the RZQ bank's documents: the base whose required fields follow the form's XSD
// template for the distribution centre, and the registration form "rzq_stnd".

#include <transit/rzq_account_frame.h>
#include <transit/rzq_base_frame.h>
#include <transit/rzq_base_order_view.h>
#include <transit/rzq_doc_link_frame.h>
#include <transit/rzq_party_frame.h>
#include <transit/rzq_place_frame.h>
#include <transit/rzq_trade_frame.h>
#include <transit/rzq_doc_adm_info_page.h>
#include <transit/rzq_doc_inv_page.h>
#include <transit/rzq_doc_property_page.h>
#include <transit/tranzit_pages.h>

#include <transit/tests/tranzit_page_test.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/zip/zip_memory.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>
#include <xml/widgets/checks/xsd_rules.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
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
        params->SetInt(u"OrderDescId"_s, 9303);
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
        // The page checks again once the box has handled its leaving.
        QCoreApplication::processEvents();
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

class RZQPagesTest : public test::TranzitPageTest
{
protected:
    void SetUp() override
    {
        TranzitPageTest::SetUp();
        if (!m_ready)
            return;
        // The bank's four types on their pages, as the catalog ships them.
        Exec(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
             "values ('3RZQ01', 3, 'Y', 'TRANZIT', 'Поручение депо на административную "
             "операцию'), ('3RZQ02', 3, 'Y', 'TRANZIT', 'Поручение депо на информационную "
             "операцию'), ('3RZQ03', 3, 'Y', 'TRANZIT', 'Поручение депо на списание'), "
             "('3RZQ04', 3, 'Y', 'TRANZIT', 'Поручение депо на зачисление')"_s);
        Exec(u"insert into xml_schemas (xml_schema_id, version, schema_type) values "
             "(303, '1.2', 'RZQ')"_s);
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
             "xml_schema_id) values (301, '3RZQ01', 'Y', 303), (302, '3RZQ02', 'Y', 303), "
             "(303, '3RZQ03', 'Y', 303), (304, '3RZQ04', 'Y', 303), (9303, null, 'N', 303)"_s);
        Exec(u"insert into order_views (order_desc_id, editor_uid, page_number) values "
             "(301, 'rzq_stnd', 1), (301, 'RZQ_OrderAdm', 2), (302, 'rzq_stnd', 1), "
             "(302, 'RZQ_OrderInfo', 2), (303, 'rzq_stnd', 1), (303, 'RZQ_OrderInvDeliver', 2), "
             "(304, 'rzq_stnd', 1), (304, 'RZQ_OrderInvRecv', 2)"_s);
        // The centre's paper forms: one for the administrative type, two for deliveries.
        Exec(u"insert into dl_form_code (dc, code, description) values ('RZQ', 'F01', "
             "'Форма один'), ('RZQ', 'F02', 'Форма два')"_s);
        Exec(u"insert into dl_form_code_order_code (dc, form_code, order_type_id) values "
             "('RZQ', 'F01', '3RZQ01'), ('RZQ', 'F01', '3RZQ03'), ('RZQ', 'F02', '3RZQ03'), "
             "('RZQ', 'F02', '3RZQ02')"_s);
        Exec(u"insert into depo_settlement_transaction_type (code, description) values "
             "('ST1', 'Тип один'), ('ST2', 'Тип два')"_s);
        Exec(u"insert into dl_settlement_transaction_type_form_code (dc, form_code, "
             "settlement_transaction_type, transaction_type) values "
             "('RZQ', 'F01', 'ST1', 'DELI'), ('RZQ', 'F02', 'ST2', 'DELI')"_s);
        Exec(u"insert into tranzit_contragents (person_code, name, encrypted_type) values "
             "('DEP000000001', 'Мы', 'OPN'), ('DEP000000002', 'Соседи', 'CLS'), "
             "('RZQ000000001', 'РЗК центр', 'OPN')"_s);
        Exec(u"insert into distribution_centers (person_code, distribution_center, name) values "
             "('RZQ000000001', 'RZQ', 'Центр РЗК')"_s);
        Exec(u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, frame_name, "
             "caption) values (9303, 'NUM', 'num', '', 'Номер'), "
             "(9303, 'NOTE', 'note', '', 'Примечание')"_s);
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

    // A document of the type (on descriptor 301-304) from us to our neighbours, final
    // recipient the bank's centre unless none.
    int AddRZQ(const QString &finalRecipient = u"RZQ000000001"_s, int descriptor = 303)
    {
        const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, u"R-1"_s);
        Exec(u"update documents set doc_date = :d where doc_id = :id"_s,
             {{u"d"_s, QDateTime(QDate(2026, 12, 1), QTime(0, 0))}, {u"id"_s, docId}});
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code, depositary_code, store_in_qvt, encrypted, "
             "max_delivery_time) values (:d, :od, 'Y', 'DEP000000001', 'DEP000000002', "
             "'DEP000000002', :fr, 'Y', 'Y', :until)"_s,
             {{u"d"_s, docId},
              {u"od"_s, descriptor},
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

    // The memo is filled and left, which writes it into its field.
    static void TypeMemo(QPlainTextEdit &memo, const QString &text)
    {
        memo.setPlainText(text);
        TFieldBinder::Of(&memo)->UpdateRecord();
    }
    // The check's list of errors comes up before the save: go on saving.
    static void SaveDespiteErrors()
    {
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->done(IDNO);
        });
    }


    // What a clerk types into the frames of a body page: each party's INN, each account's
    // section, the link's number, the deal's reference, the place's code; and one basis.
    // Answers the texts by frame and box, to compare after reopening.
    static QMap<QString, QString> FillFrames(TRZQDocBody_page &page, const QString &suffix)
    {
        QMap<QString, QString> typed;
        const auto type = [&](QWidget *frame, const QString &box) {
            auto *edit = frame->findChild<QLineEdit *>(box);
            Q_ASSERT(edit);
            const QString text = frame->objectName().left(4).toUpper() + suffix;
            edit->setText(text);
            Q_EMIT edit->textEdited(text);
            typed.insert(frame->objectName() + u'.' + box, text);
        };
        for (auto *party : page.findChildren<TPartyDtlsFrame *>())
            type(party, u"_inn"_s);
        for (auto *account : page.findChildren<TAccountDtlsFrame *>())
            type(account, u"_section_name"_s);
        for (auto *link : page.findChildren<TRZQDocLinkFrame *>())
            type(link, u"_in_doc_num"_s);
        for (auto *trade : page.findChildren<TTradeInfoFrame *>())
            type(trade, u"common_reference"_s);
        for (auto *place : page.findChildren<TPlaceOfSettlementFrame *>())
            type(place, u"_id"_s);
        for (auto *bases : page.findChildren<TBaseInfoFrame *>()) {
            bases->Table().Append();
            bases->Table().FieldByName(u"contract_code"_s).SetValue(u"OTHR"_s);
            bases->Table().FieldByName(u"narrative"_s).SetValue(QString(u"Письмо"_s + suffix));
            bases->Table().FieldByName(u"doc_num"_s).SetValue(QString(u"N"_s + suffix));
            bases->Table().FieldByName(u"doc_date"_s).SetValue(QDate(2026, 11, 30));
            bases->Table().Post();
            bases->RefreshList();
        }
        return typed;
    }
    // The texts the frames show, by frame and box, for the boxes FillFrames types.
    static QMap<QString, QString> Shown(const TRZQDocBody_page &page,
                                        const QMap<QString, QString> &typed)
    {
        QMap<QString, QString> shown;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            const QStringList where = it.key().split(u'.');
            auto *frame = page.findChild<QWidget *>(where[0]);
            auto *edit = frame ? frame->findChild<QLineEdit *>(where[1]) : nullptr;
            shown.insert(it.key(), edit ? edit->text() : u"<none>"_s);
        }
        return shown;
    }
    // The header's keys of detail rows that point at no row of their table.
    int DanglingKeys(const QString &header, int tranzitDocId) const
    {
        const bool inventory = header == u"depo_order_inv"_s;
        QStringList columns{u"account_dtls"_s, u"account_holder"_s, u"initiating_party"_s};
        columns << (inventory ? QStringList{u"trade_info"_s, u"contragent_account"_s,
                                            u"contragent_party"_s, u"delivering_agent_account"_s,
                                            u"delivering_agent_party"_s,
                                            u"receiving_agent_account"_s,
                                            u"receiving_agent_party"_s, u"pledgee_account"_s,
                                            u"pledgee_party"_s, u"place_of_settlement_party"_s}
                              : QStringList{u"doc_link"_s});
        int dangling = 0;
        for (const QString &column : columns) {
            const QString table =
                column == u"place_of_settlement_party"_s ? u"depo_party_id_name"_s
                : column == u"doc_link"_s                ? u"depo_doc_link"_s
                : column == u"trade_info"_s              ? u"depo_trade_info"_s
                : column.endsWith(u"account"_s) || column == u"account_dtls"_s
                    ? u"depo_account_dtls"_s
                    : u"depo_party_dtls"_s;
            dangling += Value(u"select count(*) from "_s + header +
                                  u" h where h.tranzit_doc_id = :t and h."_s + column +
                                  u" is not null and not exists (select 1 from "_s + table +
                                  u" d where d.pk = h."_s + column + u")"_s,
                              {{u"t"_s, tranzitDocId}})
                            .toInt();
        }
        return dangling;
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
        SaveDespiteErrors();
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

// Each type's body page: its heading and root, the form code preset when the centre allows
// exactly one form for the type, the direction an inventory page forces, the pledgee only on a
// delivery; saving stores the header row of the version with the centre.
TEST_P(RZQPagesTest, BodyPagesOfTheFourTypes)
{
    const struct
    {
        int Descriptor;
        const char16_t *Page;
        const char16_t *Heading;
        const char16_t *Table;
        const char16_t *FormCode;
        const char16_t *TransactionType; // null: the administrative table has none
        bool Pledgee;
    } cases[] = {
        {301, u"RZQ_OrderAdm", u"Поручение депо на  административную операцию",
         u"depo_order_adm", u"F01", nullptr, false},
        {302, u"RZQ_OrderInfo", u"Поручение депо на  информационную операцию", u"depo_order_adm",
         u"F02", nullptr, false},
        {303, u"RZQ_OrderInvDeliver", u"Поручение депо на списание/ снятие с хранения/ учета ЦБ",
         u"depo_order_inv", u"", u"DELI", true},
        {304, u"RZQ_OrderInvRecv", u"Поручение депо на зачисление/ принятие на хранение/ учет ЦБ",
         u"depo_order_inv", u"", u"RECE", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Page).toStdString());
        const int docId = AddRZQ(u"RZQ000000001"_s, c.Descriptor);
        int tranzitDocId = 0;
        {
            const auto editor = Edit(docId);
            editor->ShowPage(1);
            auto *page = qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
            ASSERT_NE(page, nullptr);
            tranzitDocId = page->TranzitDocId();
            EXPECT_EQ(page->objectName(), QString::fromUtf16(c.Page));
            EXPECT_EQ(page->Caption(), u"Поручение"_s);
            EXPECT_EQ(page->DC(), u"RZQ"_s);
            EXPECT_EQ(page->findChild<QLabel *>(u"_header"_s)->text(), QString::fromUtf16(c.Heading));
            EXPECT_EQ(page->FieldText(u"form_code"_s), QString::fromUtf16(c.FormCode));
            EXPECT_EQ(editor->Params().GetStr(u"FormCode"_s), QString::fromUtf16(c.FormCode));
            if (c.TransactionType) {
                EXPECT_EQ(page->FieldText(u"transaction_type"_s),
                          QString::fromUtf16(c.TransactionType));
            }
            if (auto *pledgee = page->findChild<QWidget *>(u"_pledgee_header"_s)) {
                EXPECT_EQ(pledgee->isVisibleTo(page), c.Pledgee);
            }
            Shoot(*editor, QString::fromUtf16(c.Page), {960, 900});
            TypeMemo(*page->findChild<QPlainTextEdit *>(u"_add_info"_s), u"Примечание"_s);
            SaveDespiteErrors(); // the check's errors (no field map of the bank yet)
            ASSERT_TRUE(editor->Save(true));
        }
        EXPECT_EQ(Value(u"select dc || '|' || coalesce(form_code, '') || '|' || add_info from "_s +
                            QString::fromUtf16(c.Table) + u" where tranzit_doc_id = :t"_s,
                        {{u"t"_s, tranzitDocId}}),
                  QVariant(u"RZQ|"_s + QString::fromUtf16(c.FormCode) + u"|Примечание"_s));
    }
}

// Another form code on a stored instruction clears a settlement type that form does not allow
// and names the form whose template applies; the same form code keeps it.
TEST_P(RZQPagesTest, FormCodeChangeClearsATypeTheFormDoesNotAllow)
{
    const int docId = AddRZQ();
    Exec(u"insert into depo_order_inv (tranzit_doc_id, dc, form_code, "
         "settlement_transaction_type, transaction_type) select tranzit_doc_id, 'RZQ', 'F01', "
         "'ST1', 'DELI' from tranzit_docs where doc_id = :d"_s,
         {{u"d"_s, docId}});
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
    auto *formCode = page.findChild<TDBCodeEdit *>(u"_form_code"_s);
    Type(*formCode, u"F01"_s);
    Leave(*formCode);
    EXPECT_EQ(page.FieldText(u"settlement_transaction_type"_s), u"ST1"_s);
    Type(*formCode, u"F02"_s);
    Leave(*formCode);
    EXPECT_EQ(page.FieldText(u"settlement_transaction_type"_s), QString());
    EXPECT_EQ(editor->Params().GetStr(u"FormCode"_s), u"F02"_s);
    for (const char16_t *box : {u"_form_code", u"_settlement_tran_type"}) {
        auto *code = page.findChild<TDBCodeEdit *>(QString::fromUtf16(box));
        const QString before = code->text();
        QTest::keyClicks(code, u"F01"_s);
        EXPECT_EQ(code->text(), before) << "chosen from the lookup, not typed";
    }
}

// A second save in one session updates the header it inserted; a body save that fails leaves
// every page's rows as they were, reaches the caller and keeps the edits.
TEST_P(RZQPagesTest, FailingBodySaveRollsTheDocumentBack)
{
    const int docId = AddRZQ(u"RZQ000000001"_s, 302);
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
    auto *remark = page.findChild<QPlainTextEdit *>(u"_add_info"_s);
    const QVariantMap version{{u"t"_s, page.TranzitDocId()}};
    for (const QString &text : {u"первое"_s, u"второе"_s}) {
        TypeMemo(*remark, text);
        SaveDespiteErrors();
        ASSERT_TRUE(editor->Save(true));
        EXPECT_EQ(Value(u"select count(*) || add_info from depo_order_adm "
                        "where tranzit_doc_id = :t group by add_info"_s,
                        version),
                  QVariant(u"1"_s + text));
    }
    TypeMemo(*remark, u"третье"_s);
    editor->ShowPage(0);
    Type(*Stnd(*editor).findChild<QLineEdit *>(u"_Doc_Num"_s), u"R-9"_s);
    Exec(u"alter table depo_order_adm rename to depo_order_adm_away"_s);
    SaveDespiteErrors();
    EXPECT_ANY_THROW(editor->Save(true));
    Exec(u"alter table depo_order_adm_away rename to depo_order_adm"_s);
    EXPECT_EQ(Value(u"select add_info from depo_order_adm where tranzit_doc_id = :t"_s, version),
              QVariant(u"второе"_s));
    EXPECT_EQ(Value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"R-1"_s));
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(remark->toPlainText(), u"третье"_s);
}

// Each body page with its frames: what is typed into them is stored under the header's keys
// and shows again when the document is opened anew; a counterparty's account unfolds with it.
TEST_P(RZQPagesTest, FramesOfTheFourPagesKeepWhatWasTyped)
{
    const struct
    {
        int Descriptor;
        const char16_t *Page;
        const char16_t *Table;
        int Parties;
        int Accounts;
        int Bases;
    } cases[] = {
        {301, u"RZQ_OrderAdm", u"depo_order_adm", 2, 1, 0},
        {302, u"RZQ_OrderInfo", u"depo_order_adm", 2, 1, 0},
        {303, u"RZQ_OrderInvDeliver", u"depo_order_inv", 6, 5, 1},
        {304, u"RZQ_OrderInvRecv", u"depo_order_inv", 5, 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Page).toStdString());
        const QString table = QString::fromUtf16(c.Table);
        const int docId = AddRZQ(u"RZQ000000001"_s, c.Descriptor);
        int tranzitDocId = 0;
        QMap<QString, QString> typed;
        {
            const auto editor = Edit(docId);
            editor->ShowPage(1);
            auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
            tranzitDocId = page.TranzitDocId();
            EXPECT_EQ(page.findChildren<TPartyDtlsFrame *>().size(), c.Parties);
            EXPECT_EQ(page.findChildren<TAccountDtlsFrame *>().size(), c.Accounts);
            typed = FillFrames(page, u"1"_s);
            if (auto *party = page.findChild<TPartyDtlsFrame *>(u"contragent_party"_s)) {
                auto *account = page.findChild<TAccountDtlsFrame *>(u"contragent_account"_s);
                EXPECT_FALSE(account->IsUnfolded());
                party->Header()->Click();
                EXPECT_TRUE(account->IsUnfolded());
                Shoot(*editor, QString::fromUtf16(c.Page) + u"_frames"_s, {960, 1400});
                party->Header()->Click();
                EXPECT_FALSE(account->IsUnfolded());
            } else {
                Shoot(*editor, QString::fromUtf16(c.Page) + u"_frames"_s, {960, 1100});
            }
            SaveDespiteErrors();
            ASSERT_TRUE(editor->Save(true));
        }
        EXPECT_EQ(DanglingKeys(table, tranzitDocId), 0);
        EXPECT_EQ(Value(u"select count(*) from depo_order_inv_based_info where order_inv = :t"_s,
                        {{u"t"_s, tranzitDocId}})
                      .toInt(),
                  c.Bases);
        const auto editor = Edit(docId);
        editor->ShowPage(1);
        auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
        EXPECT_EQ(Shown(page, typed), typed);
        for (auto *bases : page.findChildren<TBaseInfoFrame *>())
            EXPECT_EQ(bases->Table().RecordCount(), c.Bases);
        EXPECT_FALSE(page.IsModified());
        auto *inn =
            page.findChild<QWidget *>(u"initiating_party"_s)->findChild<QLineEdit *>(u"_inn"_s);
        inn->setText(u"7"_s);
        Q_EMIT inn->textEdited(u"7"_s);
        EXPECT_TRUE(page.IsModified()) << "the frames' changes are the page's";
    }
}

// The body pages as a clerk sees them: every collapsible frame closed, then every one open (the
// page grabbed whole, below the editor's scrolling).
TEST_P(RZQPagesTest, TheFourBodyPagesArePicturedFoldedAndOpen)
{
    const struct
    {
        int Descriptor;
        const char16_t *Page;
    } cases[] = {
        {301, u"RZQ_OrderAdm"},
        {302, u"RZQ_OrderInfo"},
        {303, u"RZQ_OrderInvDeliver"},
        {304, u"RZQ_OrderInvRecv"},
    };
    const test::TShotFolder shots;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Page).toStdString());
        const auto editor = Edit(AddRZQ(u"RZQ000000001"_s, c.Descriptor));
        editor->ShowPage(1);
        auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
        FillFrames(page, u"1"_s);
        editor->resize(960, 900);
        editor->show();
        QCoreApplication::processEvents();
        const QList<TCollapsibleHeader *> headers = page.findChildren<TCollapsibleHeader *>();
        ASSERT_FALSE(headers.isEmpty());
        for (const TCollapsibleHeader *header : headers)
            EXPECT_FALSE(header->IsOpen());
        EXPECT_TRUE(test::TShotFolder::HasContent(
            shots.Save(page, QString::fromUtf16(c.Page) + u"_folded"_s)));
        for (TCollapsibleHeader *header : headers)
            header->Click();
        QCoreApplication::processEvents();
        for (const TCollapsibleHeader *header : headers)
            EXPECT_TRUE(header->IsOpen());
        EXPECT_TRUE(test::TShotFolder::HasContent(
            shots.Save(page, QString::fromUtf16(c.Page) + u"_open"_s)));
    }
}

// A save that fails after the frames wrote their rows takes those rows back: the header keeps
// its stored keys, the frames show the stored rows again, and the next save stores each row
// once, under keys that exist.
TEST_P(RZQPagesTest, FailingSaveLeavesTheFramesOnTheStoredRows)
{
    const int docId = AddRZQ(u"RZQ000000001"_s, 303);
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
    const QVariantMap version{{u"t"_s, page.TranzitDocId()}};
    const auto rows = [this] {
        return Value(u"select (select count(*) from depo_party_dtls) || '/' || (select count(*) "
                     "from depo_account_dtls) || '/' || (select count(*) from depo_based_info)"_s)
            .toString();
    };
    const QMap<QString, QString> stored = FillFrames(page, u"1"_s);
    SaveDespiteErrors();
    ASSERT_TRUE(editor->Save(true));
    EXPECT_EQ(rows(), u"6/5/1"_s);

    // The change log is written after every page saved: its failure takes all of them back.
    FillFrames(page, u"2"_s);
    Exec(u"alter table s_change_log rename to s_change_log_away"_s);
    SaveDespiteErrors();
    EXPECT_ANY_THROW(editor->Save(true));
    Exec(u"alter table s_change_log_away rename to s_change_log"_s);
    EXPECT_EQ(rows(), u"6/5/1"_s);
    EXPECT_EQ(Shown(page, stored), stored) << "the frames follow the stored rows again";
    EXPECT_EQ(DanglingKeys(u"depo_order_inv"_s, page.TranzitDocId()), 0);

    const QMap<QString, QString> again = FillFrames(page, u"3"_s);
    SaveDespiteErrors();
    ASSERT_TRUE(editor->Save(true));
    EXPECT_EQ(rows(), u"6/5/2"_s) << "the old basis stays in the frame's list, one is added";
    EXPECT_EQ(DanglingKeys(u"depo_order_inv"_s, page.TranzitDocId()), 0);
    EXPECT_EQ(Value(u"select count(*) from depo_order_inv_based_info where order_inv = :t"_s,
                    version)
                  .toInt(),
              2);
    const auto reopened = Edit(docId);
    reopened->ShowPage(1);
    EXPECT_EQ(Shown(*qobject_cast<TRZQDocBody_page *>(reopened->Views()->GetView(1)), again),
              again);
}

// A new centre is written to the header row and reaches the frames that look up by centre.
TEST_P(RZQPagesTest, ANewCentreReachesTheHeaderAndTheFrames)
{
    Exec(u"insert into dl_settlement_places (dc, settlement_place_code, name, "
         "settlement_place_type, town) values ('RZQ', 'P01', 'Регистратор Один', 'REGI', "
         "'Москва'), ('SLF', 'P02', 'Чужой', 'DEPO', 'Тверь')"_s);
    const auto editor = Edit(AddRZQ());
    editor->ShowPage(1);
    auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
    auto *place = page.findChild<TPlaceOfSettlementFrame *>(u"place_of_settlement"_s);
    ASSERT_NE(place, nullptr);
    const auto take = [place](const QString &code) {
        auto *box = place->findChild<QLineEdit *>(u"_id"_s);
        {
            const QSignalBlocker blocker(box);
            box->setText(code);
        }
        place->_idCodeChange();
        return place->Table().FieldByName(u"name"_s).Value();
    };
    EXPECT_EQ(take(u"P02"_s), QVariant()) << "another centre's place";
    page.SetDC(u"SLF"_s);
    EXPECT_EQ(page.FieldText(u"dc"_s), u"SLF"_s);
    EXPECT_EQ(take(u"P02"_s), QVariant(u"Чужой"_s));
    EXPECT_EQ(take(u"P01"_s), QVariant());
}

// The page's check runs the party frames' checks: a registration document without its kind
// and number adds its findings to the page's and fails it.
TEST_P(RZQPagesTest, APartyDocumentWithoutNumberFailsThePageCheck)
{
    const int docId = AddRZQ(u"RZQ000000001"_s, 302);
    const auto editor = Edit(docId);
    editor->ShowPage(1);
    auto &page = *qobject_cast<TRZQDocBody_page *>(editor->Views()->GetView(1));
    const auto check = [&] {
        SyntaxChecker().BeginCheck(nullptr);
        const quint8 result = page.SyntaxCheck(docId);
        const int findings = SyntaxChecker().Results().Count();
        SyntaxChecker().EndCheck();
        return std::pair{result, findings};
    };
    const auto [cleanResult, cleanFindings] = check();
    Q_UNUSED(cleanResult); // the test template's root is not the page's: the ruler finds errors
    auto *party = page.findChild<TPartyDtlsFrame *>(u"initiating_party"_s);
    party->LeglDocTable().Append();
    party->LeglDocTable().Post();
    const auto [result, findings] = check();
    EXPECT_EQ(result, 2);
    EXPECT_GT(findings, cleanFindings);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
