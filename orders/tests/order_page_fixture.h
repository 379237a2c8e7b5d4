#pragma once

#include <orders/base_order_view.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>

#include <documents/tests/doc_test_database.h>
#include <tests/support/scripted_messages.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QLineEdit;

namespace tarn {
class TOrderEditorFactory;
}

namespace tarn::test {

// The program's page registry, filled once for the whole test program. What the registration
// installs besides is taken back: the test programs have no document manager, and other tests
// install their own services.
const TOrderEditorFactory &ProgramOrderPages();

// Orders as a user makes them, on both databases: made in the new-document dialog, opened in
// the editor on the program's pages, filled through the page's controls, checked and saved.
// Boxes are answered by script (m_messages); the workstation's own code is "DEP000000001".
class OrderPageTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new order of the type made through the new-document dialog with the initiator; fill,
    // when given, sets more of the dialog before it is accepted. 0 when the dialog refused.
    int CreateOrderIn(const QString &orderType, const QString &initiator,
                      const std::function<void(QDialog &)> &fill = {});

    // The editor on the document with the page of the order type active (the second tab).
    static std::unique_ptr<TfrmEditOrder> OpenEditor(int docId);
    static TfrmBaseOrderView &Page(const TfrmEditOrder &editor)
    {
        return *editor.Views()->GetView(1);
    }
    template <class T> static T *Control(const TfrmEditOrder &editor, const QString &name)
    {
        T *control = Page(editor).findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    // Replaces the edit's text as a user would and presses Enter; inserted as one edit, since
    // the test library types no Cyrillic keys.
    static void Type(QLineEdit &edit, const QString &text);
    // The texts of a syntax check run of the page, each after its level; before runs first
    // inside the run (another page's results).
    static QStringList CheckTexts(TfrmBaseOrderView &page, quint8 &level,
                                  const std::function<void()> &before = {});
    static QStringList CheckTexts(TfrmBaseOrderView &page);

    std::unique_ptr<ScopedScriptedMessages> m_messages;
};

} // namespace tarn::test
