#pragma once

// What the order-07 page tests share: a document of type 07 made in the new-document dialog on
// the descriptor of the page version under test, the editor opened on it, and the user's steps
// in the requisite and line dialogs (these also for the table of every seeded order version).

#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <orders/pages/order07_views.h>

#include <documents/services/order_services.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <array>
#include <functional>
#include <stdexcept>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A line as the user types it into the line dialog; the group and the issuer only in
// version 2, and only when given.
struct TTypedLine
{
    QString Security, Account, Section, Group, Issuer;
};

// The program's page registry, filled once for the whole test program; what the registration
// installs besides is taken back (other tests install their own services).
inline const TOrderEditorFactory &Order07Pages()
{
    if (!OrderEditorFactory().Find(u"07_1"_s)) {
        RegisterOrderPages({});
        EditorDocOperations() = {};
        OrderServices().EditOrderRuler.reset();
    }
    return OrderEditorFactory();
}

// The directories of the destination rules of version 2: destinations 01 (everything allowed),
// 02 (no fixing date), 03 (no roubles) and 08 (the tagged form), any receiver ("D"); the
// currencies and security kinds each allows, the kind "1" and the issuer IS0000000001.
inline QStringList Order07V2DirectoryStatements()
{
    return {
        u"insert into o_dest_types (dest_type_id, destination_name, use_dest, allow_fix_date, "
        "allow_korp_code, allow_issuer, allow_iss_type, allow_only_depon, unique_property, "
        "allow_iss, allow_depo_acc, allow_section, fill_add_info, register_specif) values "
        "('01', 'Дивиденды', 'Y', 'Y', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'Y', 'Y', 'N'), "
        "('02', 'Купоны', 'Y', 'N', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'Y', 'Y', 'N'), "
        "('03', 'Валютные выплаты', 'Y', 'Y', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'Y', 'Y', 'N'), "
        "('08', 'Список лиц', 'Y', 'Y', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'Y', 'Y', 'N')"_s,
        u"insert into range_bank_cur (rn_bnk_cur_id, currency_code, destination) values "
        "(1, 'RUB', '01'), (2, 'USD', '01'), (3, 'RUB', '02'), (4, 'USD', '03'), "
        "(5, 'RUB', '08'), (6, 'USD', '08')"_s,
        u"insert into range_bank_kinds (rn_bnk_kind_id, security_kind, destination, in_use, "
        "issuer_for_kind, iss_for_kind) values (1, '1', '01', 'Y', 'Y', 'Y'), "
        "(2, '1', '02', 'Y', 'Y', 'Y'), (3, '1', '03', 'Y', 'Y', 'Y'), "
        "(4, '1', '08', 'Y', 'Y', 'Y')"_s,
        u"insert into security_type_07 (issue_type, issue_name, in_use) values "
        "('1', 'Акции', 'Y')"_s,
        u"insert into issuers (person_code, short_name) values ('IS0000000001', 'Эмитент')"_s,
    };
}

// The user's steps on an order-07 page and in its requisite and line dialogs, whatever test
// makes the document. GUI thread.
struct Order07Steps
{
    // Enters the text as a user would and leaves the edit; no Return, which in a dialog is
    // its OK.
    static void Type(QLineEdit &edit, const QString &text) { TypeAndLeave(edit, text, false); }
    // A code of the page, confirmed with Return.
    static void TypeCode(QLineEdit &edit, const QString &text) { TypeAndConfirm(edit, text); }
    template <class T> static T &Child(const QWidget *owner, const QString &name)
    {
        T *child = owner->findChild<T *>(name);
        if (!child)
            throw std::runtime_error("no control " + name.toStdString());
        return *child;
    }
    // Clicks button, which opens a dialog; fill runs in it, which then closes with OK or
    // Cancel (when fill has not closed it).
    static void InDialog(QAbstractButton &button, std::function<void(QDialog *)> fill,
                         bool ok = true)
    {
        WhenModalShown([fill = std::move(fill), ok](QDialog *dialog) {
            fill(dialog);
            if (dialog->isVisible())
                ok ? dialog->accept() : dialog->reject();
        });
        button.click();
    }
    // Adds a line in the requisite dialog through its line dialog.
    static void AddLine(QDialog *form, const TTypedLine &line, bool ok = true)
    {
        InDialog(
            Child<QAbstractButton>(form, u"bt_Add"_s),
            [line](QDialog *dialog) {
                Type(Child<QLineEdit>(dialog, u"ceDepoAccCode"_s), line.Account);
                Type(Child<QLineEdit>(dialog, u"ceSection"_s), line.Section);
                Type(Child<QLineEdit>(dialog, u"edSecCode"_s), line.Security);
                if (!line.Group.isEmpty())
                    Type(Child<QLineEdit>(dialog, u"edSecType07"_s), line.Group);
                if (!line.Issuer.isEmpty())
                    Type(Child<QLineEdit>(dialog, u"edIssuer"_s), line.Issuer);
            },
            ok);
    }
    static void FillRouble(QDialog *form, const QString &bic = u"044525000"_s)
    {
        Type(Child<QLineEdit>(form, u"edBankName"_s), u"ПАО Банк"_s);
        Type(Child<QLineEdit>(form, u"edBankCity"_s), u"Москва"_s);
        Type(Child<QLineEdit>(form, u"edBankBIC"_s), bic);
        Type(Child<QLineEdit>(form, u"edBankCorr"_s), u"30101810400000000225"_s);
        Type(Child<QLineEdit>(form, u"edINN"_s), u"7701234567"_s);
        Type(Child<QLineEdit>(form, u"edPayName"_s), u"ООО Ромашка"_s);
        Type(Child<QLineEdit>(form, u"edPayAccoun"_s), u"40702810000000000001"_s);
    }
    static void FillCurrency(QDialog *form)
    {
        Type(Child<QLineEdit>(form, u"ceCurrencyCode"_s), u"USD"_s);
        Type(Child<QLineEdit>(form, u"edOw_acc"_s), u"123456789"_s);
        Type(Child<QLineEdit>(form, u"edOwner_inn"_s), u"7701234567"_s);
        Type(Child<QLineEdit>(form, u"edOw_b_swift"_s), u"CHASUS33"_s);
    }
};

class Order07PageTest : public DocStoreTest, public Order07Steps
{
protected:
    // The descriptor the new-document dialog makes documents on (23001 version 1, 23002
    // version 2).
    explicit Order07PageTest(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_EQ(RunSchemaScript(m_db->db(), u"301_order07_rows.sql"_s), QString());
        ASSERT_EQ(RunSchemaScript(m_db->db(), u"302_order07_in_use.sql"_s), QString());
        Exec(u"update order_descriptors set isactive = case order_desc_id when :d then 'Y' "
             "else 'N' end where order_type_id = '07'"_s,
             {{u"d"_s, m_descriptor}});
        m_messages = std::make_unique<ScopedScriptedMessages>();
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        // The new-order dialog reads the right at its OK.
        Grant({u"CREATE"_s});
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client) values "
             "('QVT000000000', 'Депозитарий', 'N', 'N'), "
             "('DEP000000001', 'Свой депонент', 'Y', 'N'), "
             "('DEP000000002', 'Клиент', 'Y', 'Y')"_s);
    }
    void TearDown() override
    {
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    int CreateOrder(const QString &initiator = u"DEP000000001"_s)
    {
        TfrmNewOrder dialog(TDocTypeExt::dteOrder);
        WhenModalShown([&](QDialog *shown) {
            auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(u"07"_s);
            code->CheckExit();
            shown->findChild<TCodeEdit *>(u"ed_contrag_c"_s)->SetCode(initiator);
            shown->accept();
            if (shown->isVisible()) {
                ADD_FAILURE() << "refused: " << (*m_messages)->Shown().join(u'|').toStdString();
                shown->reject();
            }
        });
        EXPECT_TRUE(dialog.Execute());
        return dialog.NewDocId();
    }
    static std::unique_ptr<TfrmEditOrder> OpenEditor(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(Order07Pages());
        editor->OpenDocument(docId);
        editor->ShowPage(1);
        return editor;
    }
    template <class Page = TfrmOrder07View> static Page &PageOf(const TfrmEditOrder &editor)
    {
        auto *page = qobject_cast<Page *>(editor.Views()->GetView(1));
        if (!page)
            throw std::runtime_error("the document's page is not of the version expected");
        return *page;
    }

    // Shows widget and keeps its picture under name.
    static void Shoot(TShotFolder &shots, QWidget &widget, const QString &name)
    {
        widget.show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(TShotFolder::HasContent(shots.Save(widget, name))) << name.toStdString();
    }

    QString Stored(const QString &sql, int docId) const
    {
        return Value(sql, {{u"d"_s, docId}}).toString();
    }
    static QStringList CheckTexts(TfrmBaseOrderView &page)
    {
        SyntaxChecker().BeginCheck(nullptr);
        page.SyntaxCheck(page.DocID());
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }
    // The page's requisites as "number:kind", in order.
    static QStringList Requisites(TfrmOrder07View &page)
    {
        QStringList rows;
        TDataSet &requisites = page.Requisites();
        for (int row = 0; row < requisites.RecordCount(); ++row)
            rows << requisites.RowValue(row, requisites.FieldByName(u"pay_req_id"_s).Index())
                            .toString() +
                        u':' +
                        requisites.RowValue(row, requisites.FieldByName(u"prop_curr"_s).Index())
                            .toString();
        return rows;
    }
    // The lines of the current requisite as "number:security:account:section".
    static QStringList Lines(TfrmOrder07View &page)
    {
        QStringList rows;
        TDataSet &lines = page.Lines();
        auto value = [&lines](int row, const QString &name) {
            return lines.RowValue(row, lines.FieldByName(name).Index()).toString();
        };
        for (int row = 0; row < lines.RecordCount(); ++row)
            rows << value(row, u"pay_req_sec_id"_s) + u':' + value(row, u"security_c"_s) + u':' +
                        value(row, u"depo_acc_c"_s) + u':' + value(row, u"section_co"_s);
        return rows;
    }

    // The requisite dialog's Cancel, the same on every version of the page: on a new requisite
    // it leaves no row and none of its lines; on a saved one, after its fields and lines were
    // changed, it restores them. Takes three securities codes the fixture knows; gives the saved
    // requisite's lines.
    static QStringList ExpectCancelRestoresRequisites(TfrmOrder07View &page,
                                                      const std::array<QString, 3> &securities)
    {
        InDialog(*page.bt_Add(), [&](QDialog *form) {
            FillRouble(form);
            AddLine(form, {u"RU0002"_s, securities[0], QString()});
        }, false);
        EXPECT_EQ(Requisites(page), QStringList());
        page.Lines().SetFiltered(false);
        EXPECT_EQ(page.Lines().RecordCount(), 0);

        InDialog(*page.bt_Add(), [&](QDialog *form) {
            FillRouble(form);
            AddLine(form, {u"RU0002"_s, securities[0], QString()});
            AddLine(form, {u"RU0002"_s, securities[1], QString()});
        });
        const QStringList before = Lines(page);
        EXPECT_EQ(before.size(), 2);
        InDialog(*page.bt_Edit(), [&](QDialog *form) {
            Type(Child<QLineEdit>(form, u"edBankName"_s), u"Другой банк"_s);
            Child<QAbstractButton>(form, u"bt_Del"_s).click();
            AddLine(form, {u"RU0002"_s, securities[2], QString()});
        }, false);
        EXPECT_EQ(Lines(page), before);
        EXPECT_EQ(page.Requisites().FieldByName(u"bank_name"_s).AsString(), u"ПАО Банк"_s);
        EXPECT_EQ(page.Requisites().State(), TDataSetState::Browse);
        return before;
    }

    std::unique_ptr<ScopedScriptedMessages> m_messages;

private:
    int m_descriptor;
};

} // namespace tarn::test
