#include "order_page_fixture.h"

#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/order_services.h>
#include <shell/new_doc/new_order_form.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

const TOrderEditorFactory &ProgramOrderPages()
{
    if (!OrderEditorFactory().Find(u"regform"_s)) {
        RegisterOrderPages();
        EditorDocOperations() = {};
        OrderServices().EditOrderRuler.reset();
        OrderServices().ShowOrderPreview = {};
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
}

void OrderPageTest::TearDown()
{
    FreeCounterList();
    m_messages.reset();
    DocStoreTest::TearDown();
}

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
    editor->ShowPage(1);
    return editor;
}

void OrderPageTest::Type(QLineEdit &edit, const QString &text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    edit.insert(text);
    QTest::keyClick(&edit, Qt::Key_Return);
}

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

} // namespace tarn::test
