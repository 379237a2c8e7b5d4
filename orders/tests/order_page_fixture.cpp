/*
 * Carries an order through its life in the tests: the new-order dialog creates it, an editor on
 * the shared page registry opens it, its controls are filled by object name, and its body columns
 * are read back with SQL. FillSaveReopen ties these steps together and takes the entries as both
 * the input and the expected result. Message boxes are answered by m_messages, which exists only
 * between a successful SetUp and TearDown. The page registry, the syntax checker and the service
 * hooks are shared by the whole process, so the steps that touch them depend on their order.
 */
#include "order_page_fixture.h"

#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>

#include <documents/services/order_services.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <orders/pages/db_radio_group.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>

#include <QDialog>
#include <QLineEdit>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The page "regform" serves as the mark that registration has been done, so later calls return the
// registry untouched. The first call also clears the document operations and the order ruler; a
// test that installs its own must do so after it, and OpenEditor may be that first call.
const TOrderEditorFactory &ProgramOrderPages()
{
    if (!OrderEditorFactory().Find(u"regform"_s)) {
        RegisterOrderPages({});
        EditorDocOperations() = {};
        OrderServices().EditOrderRuler.reset();
    }
    return OrderEditorFactory();
}

void OrderPageTest::SetUp()
{
    DocStoreTest::SetUp();
    if (!m_ready)
        return;
    m_messages = std::make_unique<ScopedScriptedMessages>();
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    // The new-order dialog reads the right at its OK.
    Grant({u"CREATE"_s});
}

// Also runs when SetUp stopped early; resetting the empty m_messages does nothing then. The base
// goes last, as it was set up first.
void OrderPageTest::TearDown()
{
    FreeCounterList();
    m_messages.reset();
    DocStoreTest::TearDown();
}

// The handler is armed before Execute, which blocks until the dialog closes. The order type is set
// and checked first, so fill works on a dialog that already knows it, and the initiator is set
// last.
int OrderPageTest::CreateOrderIn(const QString &orderType, const QString &initiator,
                                 const std::function<void(QDialog &)> &fill)
{
    TfrmNewOrder dialog(TDocTypeExt::dteOrder);
    WhenModalShown([&](QDialog *shown) {
        auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        code->SetCode(orderType);
        code->CheckExit();
        if (fill)
            fill(*shown);
        shown->findChild<TCodeEdit *>(u"ed_contrag_c"_s)->SetCode(initiator);
        shown->accept();
        // A refused accept leaves the dialog open. It is reported with the messages shown and then
        // rejected, as otherwise Execute would never return and the test would hang.
        if (shown->isVisible()) {
            ADD_FAILURE() << "refused: " << (*m_messages)->Shown().join(u'|').toStdString();
            shown->reject();
        }
    });
    EXPECT_TRUE(dialog.Execute()) << orderType.toStdString();
    return dialog.NewDocId();
}

std::unique_ptr<TfrmEditOrder> OrderPageTest::OpenEditor(int docId)
{
    auto editor = std::make_unique<TfrmEditOrder>(ProgramOrderPages());
    editor->OpenDocument(docId);
    // Index 1 is the same one Page reads, so the active page is the one the helpers fill.
    editor->ShowPage(1);
    return editor;
}

void OrderPageTest::Type(QLineEdit &edit, const QString &text)
{
    TypeAndConfirm(edit, text);
}

// The checker is shared, so the run is bracketed by BeginCheck and EndCheck, and the level and
// texts are copied out before the run ends. A result of level 2 with the text "abc" becomes "2
// abc".
QStringList OrderPageTest::CheckTexts(TfrmBaseOrderView &page, quint8 &level,
                                      const std::function<void()> &before)
{
    SyntaxChecker().BeginCheck(nullptr);
    if (before)
        before();
    page.SyntaxCheck(page.DocID());
    level = SyntaxChecker().HighestLevel();
    QStringList texts;
    const TListError &results = SyntaxChecker().Results();
    for (int i = 0; i < results.Count(); ++i)
        texts << QString::number(results.GetItem(i).Level) + u' ' + results.GetItem(i).Text;
    SyntaxChecker().EndCheck();
    return texts;
}

QStringList OrderPageTest::CheckTexts(TfrmBaseOrderView &page)
{
    quint8 level = 0;
    return CheckTexts(page, level);
}

void OrderPageTest::AddClientAccountAndSecurity()
{
    AddParticipants({{u"DEP000000002"_s, u"Клиент"_s, true, true}});
    Exec(u"insert into accounts (person_code, account_type, account_code) values "
         "('DEP000000001', 'S', 'MS1234567891')"_s);
    Exec(u"insert into securities (security_c, short_name, isactive) values "
         "('RU0001', 'Акция первая', 'Y')"_s);
}

// The depository and the own depositor are inserted on each call, so a test calls this once,
// directly or through AddClientAccountAndSecurity, and passes only the others.
void OrderPageTest::AddParticipants(const QList<TTestPerson> &others)
{
    QList<TTestPerson> persons{{u"QVT000000000"_s, u"Депозитарий"_s, false, false},
                               {u"DEP000000001"_s, u"Свой депонент"_s, true, false}};
    persons.append(others);
    const auto flag = [](bool on) { return on ? u"Y"_s : u"N"_s; };
    for (const TTestPerson &person : persons) {
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client) values "
             "(:code, :name, :deponent, :client)"_s,
             {{u"code"_s, person.Code},
              {u"name"_s, person.Name},
              {u"deponent"_s, flag(person.Deponent)},
              {u"client"_s, flag(person.Client)}});
    }
}

// Switches off every version of the order type that the descriptor belongs to, then switches this
// one on. In the reverse order the first statement would switch it off again.
void OrderPageTest::ActivateDescriptor(int descriptor)
{
    Exec(u"update order_descriptors set isactive = 'N' where order_type_id = "
         "(select order_type_id from order_descriptors where order_desc_id = :d)"_s,
         {{u"d"_s, descriptor}});
    Exec(u"update order_descriptors set isactive = 'Y' where order_desc_id = :d"_s,
         {{u"d"_s, descriptor}});
}

void OrderPageTest::Leave(QLineEdit &edit)
{
    LeaveEdit(edit);
}

// The kind of control found under the name decides how it is filled, the radio group being tried
// first. Only the edit branch understands a "frame.control" path; the other two look for the whole
// name. A missing edit is reported by Control and skipped.
void OrderPageTest::Enter(const TfrmEditOrder &editor, const TOrderEntry &entry)
{
    const QString name = QString::fromUtf16(entry.Control);
    const QString typed = QString::fromUtf16(entry.Typed);
    if (auto *group = Page(editor).findChild<TDBRadioGroup *>(name)) {
        group->Button(typed)->click();
    } else if (auto *box = Page(editor).findChild<QAbstractButton *>(name)) {
        // A click toggles a check box, so it is made only when the state differs: "Y" on a box
        // already checked clicks nothing.
        if (box->isChecked() != (typed == u"Y"_s))
            box->click();
    } else if (auto *edit = Control<QLineEdit>(editor, name)) {
        TypeAndLeave(*edit, typed);
    }
}

// Looks controls up in the same order as Enter and answers in the same notation, so the result can
// be compared with Typed directly.
QString OrderPageTest::Shown(const TfrmEditOrder &editor, const TOrderEntry &entry)
{
    const QString name = QString::fromUtf16(entry.Control);
    if (auto *group = Page(editor).findChild<TDBRadioGroup *>(name))
        return group->Value();
    if (auto *box = Page(editor).findChild<QAbstractButton *>(name))
        return box->isChecked() ? u"Y"_s : u"N"_s;
    return Control<QLineEdit>(editor, name)->text();
}

QString OrderPageTest::Stored(int docId, const QString &table, const QString &column,
                              bool isDate) const
{
    // Table and column are constants of the test.
    const QVariant value =
        Value(u"select "_s + column + u" from "_s + table + u" where doc_id = :d"_s,
              {{u"d"_s, docId}});
    // A date is brought to the form it is typed in, such as 01.02.2024, whatever form the database
    // returns. A null gives an empty text either way.
    return isDate ? value.toDateTime().toString(u"dd.MM.yyyy"_s) : value.toString();
}

// A fatal assertion ends only this helper, so a caller that loops over cases goes on to the next
// one.
void OrderPageTest::FillSaveReopen(const TOrderCase &c,
                                   const std::function<int(const TOrderCase &)> &newDocument)
{
    const QString uid = QString::fromUtf16(c.Uid);
    SCOPED_TRACE(uid.toStdString());
    const QString table = QString::fromUtf16(c.BodyTable);
    const int docId = newDocument(c);
    ASSERT_GT(docId, 0);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        // Shows that the active descriptor really led to the expected page before anything is
        // typed into it.
        EXPECT_EQ(Page(*editor).EditorUID(), uid);
        for (const TOrderEntry &entry : c.Entries)
            Enter(*editor, entry);
        editor->show();
        // Delivers the events that show has posted, so that the picture is taken of a laid-out
        // window.
        QApplication::sendPostedEvents();
        EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(*editor, u"order_"_s + uid)));
        // A save with errors would ask the user: the page must have none.
        const QStringList errors = CheckTexts(Page(*editor));
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    for (const TOrderEntry &entry : c.Entries) {
        // Typed and stored text may differ: an amount typed as "1000,5" is stored as "1000.50",
        // and such an entry names its Stored text.
        const QString expected = QString::fromUtf16(entry.Stored ? entry.Stored : entry.Typed);
        EXPECT_EQ(Stored(docId, table, QString::fromUtf16(entry.Column), entry.IsDate), expected)
            << QString::fromUtf16(entry.Column).toStdString();
    }
    // The first editor is gone by now, so these controls can only be showing what was saved. They
    // are compared with Typed, not with Stored.
    const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
    for (const TOrderEntry &entry : c.Entries)
        EXPECT_EQ(Shown(*reopened, entry), QString::fromUtf16(entry.Typed))
            << QString::fromUtf16(entry.Control).toStdString();
    // Loading a document into the controls must not count as a change by the user.
    EXPECT_FALSE(reopened->IsModified());
}

} // namespace tarn::test
