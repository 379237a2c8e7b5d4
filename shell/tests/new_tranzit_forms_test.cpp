// The new-document dialogs of transit and plain file documents: the rows they write, their
// checks, the format version they choose and the numbers they give back.

#include <shell/new_doc/new_file_doc_form.h>
#include <shell/new_doc/new_tranzit_forms.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>
#include <shell/tests/new_doc_dialog.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::DialogChild;
using test::RunNewDocDialog;
using test::SetCodeAndLeave;

// The catalog as shipped: the seeded transit and file document types.
class NewTranzitFormsTest : public test::DocStoreTest
{
protected:
    NewTranzitFormsTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        // The dialogs read the right at their OK.
        Grant({u"CREATE"_s});
        Exec(u"insert into persons (person_code, short_name, is_deponent) values "
             "('DEP000000001', 'Мы', 'Y'), ('DEP000000002', 'Соседи', 'Y')"_s);
        // Registrars: one reading 1.2, one without a version, one of a version we lack.
        Exec(u"insert into persons (person_code, short_name, is_registrator, sedparticipant, "
             "version) values ('REG000000012', 'Рег 1.2', 'Y', 'Y', '1.2'), "
             "('REG000000000', 'Рег', 'Y', 'Y', null), ('REG000000020', 'Рег 2.0', 'Y', 'Y', "
             "'2.0'), ('REG00000000N', 'Не в СЭД', 'Y', 'N', '1.2')"_s);
    }
    void TearDown() override
    {
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    // A new-document dialog of the group, of the document kind when one is given.
    template <class D = TfrmNewTranzit>
    static std::unique_ptr<D> NewDialog(TTranzitGroup group,
                                        std::optional<TDocTypeExt> kind = std::nullopt)
    {
        auto dialog = std::make_unique<D>();
        dialog->SetTranzitGroup(group);
        if (kind)
            dialog->SetDocKind(*kind);
        return dialog;
    }
    // Runs act inside the dialog and then OK: the new document's id, 0 when the dialog refused
    // (the messages it showed are the failure's text).
    template <class D> int Accept(D &dialog, const std::function<void(D &)> &act)
    {
        int docId = 0;
        const bool ok = RunNewDocDialog<D>(
            dialog,
            [&](D &d) {
                act(d);
                d.accept();
            },
            &docId);
        EXPECT_TRUE(ok) << (*m_messages)->Shown().join(u'\n').toStdString();
        return ok ? docId : 0;
    }
    // The dialog as the clerk sees it, grabbed to name.png.
    static void Shot(QDialog &dialog, const QString &name)
    {
        EXPECT_TRUE(
            test::TShotFolder::HasContent(test::TShotFolder().SaveWithTitleBar(dialog, name)));
    }
    QVariant TranzitValue(int docId, const QString &column) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from tranzit_docs where doc_id = :d"_s,
                     {{u"d"_s, docId}});
    }

    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
};

TEST_P(NewTranzitFormsTest, AnUntypedDocumentWritesItsHeadAndFirstVersion)
{
    const QDate today = QDate::currentDate();
    const auto dialog = NewDialog(TTranzitGroup::tgUntyped, TDocTypeExt::dteOrder);
    EXPECT_EQ(dialog->windowTitle(), u"Подготовка нетипизированного документа"_s);
    const int docId = Accept<TfrmNewTranzit>(*dialog, [&](TfrmNewTranzit &d) {
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_ORDER_T_ID").text(), u"QVT0STND"_s);
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_contrag_c").text(), u"DEP000000001"_s);
        EXPECT_FALSE(d.Versioned());
        EXPECT_TRUE(DialogChild<QComboBox>(d, "cbDocVersion").isHidden());
        SetCodeAndLeave(d, "ceRecipientCode", u"DEP000000002"_s);
        DialogChild<QLineEdit>(d, "ed_contr_d_id").setText(u"T'1"_s);
        Shot(d, u"new_tranzit"_s);
    });
    ASSERT_GT(docId, 0);
    EXPECT_EQ(Value(u"select doc_type || doc_status || keep_status || doc_num from documents "
                    "where doc_id = :d"_s,
                    {{u"d"_s, docId}}),
              QVariant(u"TRANZITEDITWORKT'1"_s));
    EXPECT_EQ(TranzitValue(docId, u"originator_code || recipient_code || is_current || "
                                  "store_in_qvt || encrypted || delivery_timed_out"_s),
              QVariant(u"DEP000000001DEP000000002YYNY"_s));
    EXPECT_EQ(TranzitValue(docId, u"order_desc_id"_s).toInt(), 85);
    EXPECT_EQ(TranzitValue(docId, u"max_delivery_time"_s).toDateTime(),
              QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(TranzitValue(docId, u"conversation_id"_s).toString().size(), 36);
    EXPECT_TRUE(TranzitValue(docId, u"doc_version_id"_s).isNull());
    EXPECT_TRUE(TranzitValue(docId, u"doc_code"_s).isNull());
}

// The registry order takes the version its registrar reads, "1.2" when it names none, and
// nothing when the registrar's version has no descriptor here, which OK then refuses.
TEST_P(NewTranzitFormsTest, RegistryOrderTakesItsRecipientsVersion)
{
    const struct
    {
        const char16_t *recipient;
        const char16_t *shown;
        QStringList reasons;
    } cases[] = {
        {u"REG000000012", u"1.2", {}},
        {u"REG000000000", u"1.2", {}},
        {u"REG000000020", u"", {u" - Не указана версия документа"_s}},
        // Not among the recipients of a registry order.
        {u"REG00000000N", u"1.2", {}},
    };
    for (const auto &c : cases) {
        const QString recipient = QString::fromUtf16(c.recipient);
        SCOPED_TRACE(recipient.toStdString());
        const qsizetype shownBefore = (*m_messages)->Shown().size();
        const auto dialog = NewDialog(TTranzitGroup::tgRegistry);
        int docId = 0;
        const bool ok = RunNewDocDialog<TfrmNewTranzit>(
            *dialog,
            [&](TfrmNewTranzit &d) {
                // The registrars' instructions come first in the group; this one is the
                // owner-list order.
                SetCodeAndLeave(d, "ed_ORDER_T_ID", u"4RESTR08"_s);
                EXPECT_TRUE(d.Versioned());
                SetCodeAndLeave(d, "ceRecipientCode", recipient);
                EXPECT_EQ(DialogChild<QComboBox>(d, "cbDocVersion").currentText(),
                          QString::fromUtf16(c.shown));
                if (recipient == u"REG000000012"_s)
                    Shot(d, u"new_registry_order"_s);
                d.accept();
                if (d.isVisible())
                    d.reject();
            },
            &docId);
        if (recipient == u"REG00000000N"_s) {
            // The lookup does not offer it: the code is unknown, not empty, and is kept.
            EXPECT_FALSE(DialogChild<TCodeEdit>(*dialog, "ceRecipientCode").Found());
        }
        if (!c.reasons.isEmpty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ((*m_messages)->Shown().mid(shownBefore),
                      QStringList{u"Операция неприменима, по причине: \r\n"_s +
                                  c.reasons.join(u"\r\n"_s) + u"\r\n"_s});
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(TranzitValue(docId, u"doc_version_id"_s).toInt(), 34008);
        EXPECT_EQ(TranzitValue(docId, u"order_desc_id"_s).toInt(), 34008);
        EXPECT_EQ(TranzitValue(docId, u"recipient_code"_s), QVariant(recipient));
    }
}

// The settlement REPO request goes from us to the trade organiser, neither of which the clerk
// may change, in the one format of the credit documents, chosen without being shown.
TEST_P(NewTranzitFormsTest, ARepoRequestGoesToTheOrganiserInItsOneFormat)
{
    const auto dialog = NewDialog(TTranzitGroup::tgRepoRequest, TDocTypeExt::dteUnknown);
    EXPECT_EQ(dialog->windowTitle(), u"Подготовка заявки на сделку расчетного РЕПО"_s);
    const int docId = Accept<TfrmNewTranzit>(*dialog, [&](TfrmNewTranzit &d) {
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_ORDER_T_ID").text(), u"2200"_s);
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_contrag_c").text(), u"DEP000000001"_s);
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ceRecipientCode").text(), u"QVT000MOS000"_s);
        for (const char *locked : {"ed_contrag_c", "ceRecipientCode"})
            EXPECT_TRUE(DialogChild<TCodeEdit>(d, locked).isReadOnly()) << locked;
        EXPECT_TRUE(d.Versioned());
        EXPECT_TRUE(DialogChild<QComboBox>(d, "cbDocVersion").isHidden());
        EXPECT_EQ(DialogChild<QComboBox>(d, "cbDocVersion").currentText(), u"1.0"_s);
        Shot(d, u"new_repo_request"_s);
    });
    ASSERT_GT(docId, 0);
    EXPECT_EQ(TranzitValue(docId, u"order_desc_id"_s).toInt(), 311);
    EXPECT_EQ(TranzitValue(docId, u"doc_version_id"_s).toInt(), 46101);
    EXPECT_EQ(TranzitValue(docId, u"originator_code || recipient_code"_s),
              QVariant(u"DEP000000001QVT000MOS000"_s));
}

// An order by RCI offers the unit-fund versions and takes the registrar's unit-fund version
// ("FRCI_08_02" when it names none); the instruction and the request carry their type's name
// as the document code, every other type and every plain registry order carry none.
TEST_P(NewTranzitFormsTest, RegistryOrderByRciCarriesItsTypesName)
{
    // The owner-list order in the unit-fund family too, to show its code stays empty.
    Exec(u"insert into xml_schemas (xml_schema_id, description, version, schema_type) values "
         "(90082, 'РКИ', 'FRCI_08_02', 'PARTAD_RCI')"_s);
    Exec(u"insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values "
         "(90082, 34008, 90082)"_s);
    Exec(u"update persons set mfun_version = 'FRCI_08_02' where person_code = 'REG000000012'"_s);
    const struct
    {
        TDocTypeExt kind;
        const char16_t *type;
        const char16_t *recipient;
        const char16_t *version;
        int docVersionId;
        const char16_t *docCode; // null: no code
    } cases[] = {
        {TDocTypeExt::dteRCI, u"4RESTR01", u"REG000000000", u"FRCI_08_02", 13982,
         u"Передаточное распоряжение"},
        {TDocTypeExt::dteRCI, u"4RESTR02", u"REG000000012", u"FRCI_08_02", 14082,
         u"Распоряжение на предоставление информации"},
        {TDocTypeExt::dteRCI, u"4RESTR08", u"REG000000000", u"FRCI_08_02", 90082, nullptr},
        {TDocTypeExt::dteOrder, u"4RESTR01", u"REG000000012", u"1.2", 13912, nullptr},
        {TDocTypeExt::dteOrder, u"4RESTR02", u"REG000000020", u"2.0", 14020, nullptr},
    };
    for (const auto &c : cases) {
        const QString type = QString::fromUtf16(c.type);
        SCOPED_TRACE(QString(type + u" "_s + QString::fromUtf16(c.recipient)).toStdString());
        const auto dialog = NewDialog(TTranzitGroup::tgRegistry, c.kind);
        const int docId = Accept<TfrmNewTranzit>(*dialog, [&](TfrmNewTranzit &d) {
            SetCodeAndLeave(d, "ed_ORDER_T_ID", type);
            SetCodeAndLeave(d, "ceRecipientCode", QString::fromUtf16(c.recipient));
            const auto &versions = DialogChild<QComboBox>(d, "cbDocVersion");
            // Only the family of the kind is offered.
            EXPECT_EQ(versions.findText(u"FRCI_08_02"_s) >= 0, c.kind == TDocTypeExt::dteRCI);
            EXPECT_EQ(versions.currentText(), QString::fromUtf16(c.version));
            if (c.kind == TDocTypeExt::dteRCI && type == u"4RESTR01"_s)
                Shot(d, u"new_registry_order_rci"_s);
        });
        ASSERT_GT(docId, 0);
        EXPECT_EQ(TranzitValue(docId, u"doc_version_id"_s).toInt(), c.docVersionId);
        const QVariant docCode = TranzitValue(docId, u"doc_code"_s);
        EXPECT_EQ(docCode.isNull(), c.docCode == nullptr);
        if (c.docCode) {
            EXPECT_EQ(docCode.toString(), QString::fromUtf16(c.docCode));
        }
    }
}

TEST_P(NewTranzitFormsTest, RefusalsNameEveryMissingPartAndCancelGivesTheNumberBack)
{
    QString first;
    const auto dialog = NewDialog(TTranzitGroup::tgUntyped);
    EXPECT_FALSE(RunNewDocDialog<TfrmNewTranzit>(*dialog, [&](TfrmNewTranzit &d) {
        first = DialogChild<QLineEdit>(d, "ed_contr_d_id").text();
        SetCodeAndLeave(d, "ed_contrag_c", {});
        SetCodeAndLeave(d, "ed_ORDER_T_ID", u"2LISTRU"_s); // another group's type
        d.accept();
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }));
    EXPECT_EQ((*m_messages)->Shown(), QStringList{u"Операция неприменима, по причине: \r\n"
                                                  " - Не указан отправитель документа\r\n"
                                                  " - Не указан получатель документа\r\n"
                                                  " - Неправильный код операции\r\n"_s});
    const auto again = NewDialog(TTranzitGroup::tgUntyped);
    EXPECT_EQ(DialogChild<QLineEdit>(*again, "ed_contr_d_id").text(), first);
    again->UndoCreation();
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 0);
    EXPECT_EQ(Value(u"select count(*) from tranzit_docs"_s).toInt(), 0);
}

// "Договор/Подписной лист" of a new installation offers the sale agreements alone: the
// subscription list, whose file has no layout the program could write, is not among its types,
// and typed in all the same it is refused as a wrong code.
TEST_P(NewTranzitFormsTest, TheAgreementDialogOffersNoSubscriptionList)
{
    const auto dialog = NewDialog(TTranzitGroup::tgAgreements);
    EXPECT_FALSE(RunNewDocDialog<TfrmNewTranzit>(*dialog, [&](TfrmNewTranzit &d) {
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_ORDER_T_ID").text(), u"2SELL4CU"_s);
        Shot(d, u"new_agreement"_s);
        SetCodeAndLeave(d, "ceRecipientCode", u"DEP000000002"_s);
        SetCodeAndLeave(d, "ed_ORDER_T_ID", u"2LISTRU"_s);
        d.accept();
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }));
    EXPECT_EQ((*m_messages)->Shown(), QStringList{u"Операция неприменима, по причине: \r\n"
                                                  " - Неправильный код операции\r\n"_s});
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 0);
}

// A type switched off after it was looked up: the save names why and leaves nothing.
TEST_P(NewTranzitFormsTest, AFailedSaveNamesItsReasonAndLeavesNothing)
{
    const auto dialog = NewDialog(TTranzitGroup::tgUntyped);
    int docId = 0;
    EXPECT_FALSE(RunNewDocDialog<TfrmNewTranzit>(
        *dialog,
        [&](TfrmNewTranzit &d) {
            SetCodeAndLeave(d, "ceRecipientCode", u"DEP000000002"_s);
            Exec(u"update order_descriptors set isactive = 'N' where order_type_id = 'QVT0STND'"_s);
            try {
                d.done(QDialog::Accepted);
                ADD_FAILURE() << "the save went through";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), u"Тип поручения \"QVT0STND\" в базе данных не "
                                       "зарегистрирован либо не активен."_s);
            }
            EXPECT_TRUE(d.isVisible());
            d.reject();
        },
        &docId));
    EXPECT_EQ(docId, -1);
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 0);
    EXPECT_EQ(Value(u"select count(*) from tranzit_docs"_s).toInt(), 0);
}

TEST_P(NewTranzitFormsTest, RzqOrderGoesToTheOneDistributionCentre)
{
    // The bank's types are shipped: 3RZQ01 on its active descriptor 301.
    Exec(u"insert into tranzit_contragents (person_code, name) values "
         "('RZQ000000001', 'Банк'), ('RZQ000000002', 'Другой')"_s);
    Exec(u"insert into distribution_centers (person_code, distribution_center) values "
         "('RZQ000000001', 'RZQ')"_s);
    const QDate today = QDate::currentDate();
    int docId = 0;
    {
        const auto dialog = NewDialog<TfrmNewRZQDoc>(TTranzitGroup::tgRZQ);
        EXPECT_EQ(dialog->windowTitle(), u"Подготовка распоряжения в депозитарий"_s);
        docId = Accept<TfrmNewRZQDoc>(*dialog, [&](TfrmNewRZQDoc &d) {
            EXPECT_EQ(DialogChild<TCodeEdit>(d, "_RECIPIENT_CODE").text(), u"RZQ000000001"_s);
            EXPECT_EQ(DialogChild<TCodeEdit>(d, "_depositary_code").text(), u"RZQ000000001"_s);
            Shot(d, u"new_rzq_doc"_s);
        });
    }
    ASSERT_GT(docId, 0);
    EXPECT_EQ(TranzitValue(docId, u"originator_code || recipient_code || depositary_code"_s),
              QVariant(u"DEP000000001RZQ000000001RZQ000000001"_s));
    // A date, as every other version has it, not the workstation's text of one.
    EXPECT_EQ(TranzitValue(docId, u"max_delivery_time"_s).toDateTime(),
              QDateTime(today, QTime(0, 0)));

    // Two centres of the bank: neither is taken, and OK names both recipients.
    Exec(u"insert into distribution_centers (person_code, distribution_center) values "
         "('RZQ000000002', 'RZQ')"_s);
    const auto dialog = NewDialog<TfrmNewRZQDoc>(TTranzitGroup::tgRZQ);
    EXPECT_FALSE(RunNewDocDialog<TfrmNewRZQDoc>(*dialog, [&](TfrmNewRZQDoc &d) {
        EXPECT_TRUE(DialogChild<TCodeEdit>(d, "_RECIPIENT_CODE").text().isEmpty());
        d.accept();
        d.reject();
    }));
    EXPECT_EQ((*m_messages)->Shown(),
              QStringList{u"Операция неприменима, по причине: \r\n"
                          " - Не указан получатель поручения\r\n"
                          " - Не указан конечный получатель поручения\r\n"_s});
}

TEST_P(NewTranzitFormsTest, FileDocumentWritesItsTypeAndIsUndoneWhole)
{
    TfrmNewFileDoc dialog;
    QString number;
    const int docId = Accept<TfrmNewFileDoc>(dialog, [&](TfrmNewFileDoc &d) {
        EXPECT_EQ(DialogChild<TCodeEdit>(d, "ed_ORDER_T_ID").text(), u"FILEDOC"_s);
        EXPECT_TRUE(DialogChild<QLineEdit>(d, "ed_contr_d_id").isReadOnly());
        number = DialogChild<QLineEdit>(d, "ed_contr_d_id").text();
        Shot(d, u"new_file_doc"_s);
    });
    ASSERT_GT(docId, 0);
    EXPECT_EQ(Value(u"select doc_type || doc_status from documents where doc_id = :d"_s,
                    {{u"d"_s, docId}}),
              QVariant(u"FILESEDIT"_s));
    EXPECT_EQ(
        Value(u"select order_desc_id from document_file where doc_id = :d"_s, {{u"d"_s, docId}})
            .toInt(),
        34090);
    EXPECT_EQ(dialog.OrderDescId(), 34090);
    dialog.UndoCreation();
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 0);
    EXPECT_EQ(Value(u"select count(*) from document_file"_s).toInt(), 0);
    // The number went back: the next dialog shows it again, and its cancel gives it back too.
    TfrmNewFileDoc next;
    EXPECT_FALSE(RunNewDocDialog<TfrmNewFileDoc>(next, [&](TfrmNewFileDoc &d) {
        EXPECT_EQ(DialogChild<QLineEdit>(d, "ed_contr_d_id").text(), number);
        d.reject();
    }));
    TfrmNewFileDoc last;
    EXPECT_EQ(DialogChild<QLineEdit>(last, "ed_contr_d_id").text(), number);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, NewTranzitFormsTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
