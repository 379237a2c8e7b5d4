// The clerk's new owner-list direction given up in its editor, in the program's composition:
// the main window's next command acts on the document of the selected row, not on the one
// that was discarded.

#include "composed_workstation.h"

#include <shell/doc_list/main_view.h>
#include <shell/main_window.h>
#include <shell/new_doc/new_order_form.h>
#include <shell/viewers/report_preview.h>

#include <documents/manager/document_manager.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <orders/edit_order.h>
#include <tests/support/scripted_messages.h>
#include <ui/code_edit/code_edit.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Runs act on the modal window of type T once it is shown, waiting out a dialog that is still
// closing. A window of another kind that stays is named as a failure and closed, so that the
// test goes on; the wait ends with context.
template <typename T>
void whenModalOf(QObject *context, std::function<void(T &)> act, int turnsLeft = 1000)
{
    QTimer::singleShot(0, context, [context, act = std::move(act), turnsLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *shown = qobject_cast<T *>(modal)) {
            act(*shown);
        } else if (turnsLeft > 0) {
            whenModalOf<T>(context, std::move(act), turnsLeft - 1);
        } else {
            ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", shown: "
                          << (modal ? modal->metaObject()->className() : "nothing");
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
}

// The workstation as the program composes it, over the order catalog as shipped, for user 2
// with the right to create documents.
class DiscardedNewOrder : public test::ComposedWorkstation
{
protected:
    void PrepareDatabase() override
    {
        exec(u"insert into s_perm_items (object_id, permission_id) values (2, 'CREATE')"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0001900000"_s);
    }
    void SetUp() override
    {
        ComposedWorkstation::SetUp();
        if (IsSkipped())
            return;
        // The preview's report as the preview window loads it, without showing the window.
        DocumentManager().Parts().Presenter.PreviewReport =
            [this](const QString &file, const QString &title, const QString &warning) {
                m_previewed << PrepareReport(file, title, warning)->Report().html;
            };
    }

    // Operation 62, "Распоряжение по сбору списка", chosen in the new-document dialog.
    static void chooseOperation62(TfrmNewOrder &dialog)
    {
        auto *code = dialog.findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        ASSERT_NE(code, nullptr);
        code->SetCode(u"62"_s);
        code->CheckExit();
    }
    // A direction made earlier, only through the new-document dialog: its id.
    static int madeDirection()
    {
        TfrmNewOrder dialog(TDocTypeExt::dteDirection);
        whenModalOf<TfrmNewOrder>(&dialog, [](TfrmNewOrder &shown) {
            chooseOperation62(shown);
            shown.accept();
        });
        EXPECT_TRUE(dialog.Execute());
        return dialog.NewDocId();
    }
    // The window's "Распоряжение" with operation 62, given up in its editor: the id it had.
    static int cancelledDirection(TfrmMain &window)
    {
        int made = 0;
        whenModalOf<TfrmNewOrder>(&window, [&](TfrmNewOrder &dialog) {
            chooseOperation62(dialog);
            whenModalOf<TfrmEditOrder>(&window, [&](TfrmEditOrder &editor) {
                made = editor.DocID();
                editor.reject();
            });
            dialog.accept();
        });
        window.findChild<QAction *>(u"acCreateNewDirection"_s)->trigger();
        return made;
    }

    test::ScopedScriptedMessages m_messages;
    QStringList m_previewed; // the previewed reports' text
};

// A direction selected in the list, a new one made from the window and cancelled in its
// editor, then "Предварительный просмотр": the selected direction's print form is shown.
TEST_P(DiscardedNewOrder, PreviewActsOnTheSelectedRowAfterTheNewDirectionIsCancelled)
{
    const int kept = madeDirection();
    ASSERT_GT(kept, 0) << m_messages->Shown().join(u'\n').toStdString();
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    TfrmMainView &view = *window.GetMainView();
    view.LocateDocument(kept, 1);
    view.RefreshDocSt();
    ASSERT_EQ(CurrentDocID(), kept);
    const QString keptNumber = value(u"select doc_num from documents where doc_id = :d"_s,
                                     {{u"d"_s, kept}})
                                   .toString();

    const int discarded = cancelledDirection(window);
    ASSERT_GT(discarded, kept);
    EXPECT_EQ(value(u"select count(*) from documents where doc_id = :d"_s, {{u"d"_s, discarded}})
                  .toInt(),
              0)
        << "the cancelled direction is gone";
    QCoreApplication::processEvents();

    const qsizetype shown = m_messages->Shown().size();
    window.findChild<QAction *>(u"acPreviewDoc"_s)->trigger();
    EXPECT_EQ(m_messages->Shown().mid(shown), QStringList());
    ASSERT_EQ(m_previewed.size(), 1);
    EXPECT_TRUE(m_previewed[0].contains(u"Распоряжение по сбору списка № "_s + keptNumber))
        << m_previewed[0].toStdString();
    EXPECT_EQ(CurrentDocID(), kept);
}

INSTANTIATE_TEST_SUITE_P(Db, DiscardedNewOrder,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
