// The order editor's buttons of the main window's commands, in the program's composition over
// the order catalog as shipped: the editor of every seeded order type, opened through the
// program's editor ruler over the main window, has each command's button on its toolbar, bound
// to the main window's own action, and shows the toolbars its type has.

#include "composed_workstation.h"

#include <shell/main_window.h>

#include <documents/codes/tranzit_groups.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <orders/base_order_view.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <tests/support/scripted_messages.h>
#include <ui/tests/modal_dialog.h>

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A toolbar of the editor and the main window's actions whose buttons it holds, in order.
struct TToolbarActions
{
    const char16_t *Toolbar;
    QStringList Actions;
};

// One seeded order type: its document type and the descriptor a new document takes.
struct TSeededType
{
    QString OrderType;
    QString DocType;
    int Descriptor = 0;
};

class EditorActions : public test::ComposedWorkstation
{
protected:
    // Every order type of the catalog that makes documents (the unknown file's code names a
    // kind of received file, no document type) with its active descriptor, or its newest one
    // when none is active.
    QList<TSeededType> seededTypes() const
    {
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(
            query.exec(u"select c.order_type_id, c.doc_type, "
                       "coalesce(max(case when d.isactive = 'Y' then d.order_desc_id end), "
                       "max(d.order_desc_id)) from order_codes c join order_descriptors d on "
                       "d.order_type_id = c.order_type_id where c.doc_type is not null "
                       "group by c.order_type_id, c.doc_type order by c.order_type_id"_s));
        QList<TSeededType> types;
        while (query.next())
            types.append(
                {query.value(0).toString(), query.value(1).toString(), query.value(2).toInt()});
        return types;
    }

    // A document of the type as its creation leaves it, in checking so that the editor opens
    // it read-only: its documents row and the row of its type's data table naming the
    // descriptor (a transit document's current version, a corporate action's own row).
    int addDocument(const TSeededType &type)
    {
        const TDocType docType = StrToDocType(type.DocType);
        const TDocStatus status =
            docType == TDocType::dtCorpAct ? TDocStatus::dsOLNew : TDocStatus::dsCheck;
        const int docId = InsertDocument(type.DocType, u"E-"_s + type.OrderType, status,
                                         QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
        const QString table = GetDocDataTableOfType(docType);
        const QVariantMap binds{{u"d"_s, docId}, {u"od"_s, type.Descriptor}};
        if (docType == TDocType::dtTranzit) {
            ExecSQLFmt(
                u"insert into tranzit_docs (doc_id, order_desc_id, doc_version_id, is_current) "
                "values (:d, :od, (select min(doc_version_id) from order_views where "
                "order_desc_id = :od), 'Y')"_s,
                binds);
        } else if (docType == TDocType::dtCorpAct) {
            // A corporate action comes with the depository's notice.
            ExecSQLFmt(u"insert into ol_corp_actions (corp_action_id, doc_id, order_desc_id, "
                       "reference) values (:d, :d, :od, 'CA-1')"_s,
                       binds);
            const int notice = InsertDocument(u"OLADVICE"_s, u"CA-1"_s, TDocStatus::dsRCVD,
                                              QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
            ExecSQLFmt(u"insert into ol_advice (doc_id, corp_action_id, order_desc_id, report_id, "
                       "reference) values (:n, :d, :od, 1, 'CA-1')"_s,
                       {{u"n"_s, notice},
                        {u"d"_s, docId},
                        {u"od"_s, GetActiveOrderDescId(u"OLADVICE"_s)}});
        } else {
            ExecSQLFmt(u"insert into "_s + table + u" (doc_id, order_desc_id) values (:d, :od)"_s,
                       binds);
        }
        return docId;
    }

    // What the pages say of the bare documents is answered and recorded, never shown.
    test::ScopedScriptedMessages m_messages;
};

// The buttons of toolbar that stand for an action, in layout order: each action's name, or
// "no action" for a button made for one that has none.
QStringList actionButtons(const QWidget &toolbar)
{
    QStringList names;
    const QLayout &layout = *toolbar.layout();
    for (int i = 0; i < layout.count(); ++i) {
        const auto *button = qobject_cast<const QToolButton *>(layout.itemAt(i)->widget());
        if (!button || !button->objectName().startsWith(u"btn_"_s))
            continue;
        const QAction *action = button->defaultAction();
        names << (action ? action->objectName() : u"no action: "_s + button->objectName());
    }
    return names;
}

TEST_P(EditorActions, EveryShippedOrderTypesEditorShowsTheMainWindowsCommands)
{
    const TToolbarActions toolbars[] = {
        {u"tbActions",
         {u"acSyntaxCheck"_s, u"acProcessingDone"_s, u"acEditDone"_s, u"acCheckDone"_s,
          u"acSignDoc"_s}},
        {u"tbAgreement", {u"acEditAgrement"_s, u"acAgreeAgrement"_s, u"acAgreementSettletd"_s}},
        {u"tbTrzt", {u"acAgreeTrzt"_s}},
        {u"tbPrint", {u"acPrintDoc"_s}},
    };
    TfrmMain window;
    const QList<TSeededType> types = seededTypes();
    ASSERT_GT(types.size(), 70);
    for (const TSeededType &type : types) {
        SCOPED_TRACE(QString(type.DocType + u' ' + type.OrderType).toStdString());
        const int docId = addDocument(type);
        // "Создать поручение" stands as the main window's command does when the editor is made.
        const bool createOrder = window.findChild<QAction *>(u"acCreateAgrOrder"_s)->isEnabled();
        bool shown = false;
        test::WhenModalShown([&](QDialog *dialog) {
            shown = true;
            auto *editor = qobject_cast<TfrmEditOrder *>(dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->parentWidget(), &window);
            for (const TToolbarActions &expected : toolbars) {
                const QString name = QString::fromUtf16(expected.Toolbar);
                const auto *toolbar = editor->findChild<QWidget *>(name);
                ASSERT_NE(toolbar, nullptr) << name.toStdString();
                EXPECT_EQ(actionButtons(*toolbar), expected.Actions) << name.toStdString();
                for (const QString &action : expected.Actions) {
                    const auto *button = toolbar->findChild<QToolButton *>(u"btn_"_s + action);
                    if (button) {
                        EXPECT_EQ(button->defaultAction(), window.findChild<QAction *>(action));
                    }
                }
            }
            const TTranzitGroup group = GetTranzitGroup(type.OrderType);
            const auto visible = [editor](const char16_t *name) {
                return editor->findChild<QWidget *>(QString::fromUtf16(name))->isVisibleTo(editor);
            };
            EXPECT_EQ(visible(u"tbActions"), type.DocType != u"CORPACT"_s);
            EXPECT_EQ(visible(u"tbAgreement"), group == TTranzitGroup::tgAgreements);
            EXPECT_EQ(visible(u"tbTrzt"), group == TTranzitGroup::tgUntyped);
            EXPECT_EQ(editor->findChild<QWidget *>(u"btnCreateAgrRelatedOrder"_s)->isEnabled(),
                      createOrder);
            dialog->reject();
        });
        OrderServices().EditOrderRuler->EditDocument(docId, false);
        EXPECT_TRUE(shown);
    }
}

// The ancestor that scrolls a page of the editor; null when the page is not in one.
const QScrollArea *scrollingBox(const QWidget &page)
{
    for (const QWidget *w = page.parentWidget(); w; w = w->parentWidget()) {
        if (const auto *box = qobject_cast<const QScrollArea *>(w))
            return box;
    }
    return nullptr;
}

// On a clerk's screen of 1,280×800 the editor of every seeded order type and transit kind,
// opened through the program's ruler over the main window with the main window's commands as
// its buttons, fits: it may be made that small, and then no page scrolls sideways.
TEST_P(EditorActions, EveryShippedOrderTypesEditorFitsAClerksScreen)
{
    const QSize screen(1280, 800);
    TfrmMain window;
    const QList<TSeededType> types = seededTypes();
    ASSERT_GT(types.size(), 70);
    for (const TSeededType &type : types) {
        const std::string name = QString(type.DocType + u' ' + type.OrderType).toStdString();
        SCOPED_TRACE(name);
        const int docId = addDocument(type);
        bool shown = false;
        test::WhenModalShown([&](QDialog *dialog) {
            shown = true;
            auto *editor = qobject_cast<TfrmEditOrder *>(dialog);
            ASSERT_NE(editor, nullptr);
            const QSize least = editor->minimumSizeHint().expandedTo(editor->minimumSize());
            EXPECT_LE(least.width(), screen.width()) << name;
            EXPECT_LE(least.height(), screen.height()) << name;
            editor->resize(screen);
            // A type without pages of its own here opens an editor of toolbars alone.
            const int pages = editor->Views() ? editor->Views()->Count() : 0;
            for (int i = 0; i < pages; ++i) {
                editor->ShowPage(i);
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                const QWidget *page = editor->Views()->GetView(i);
                const QScrollArea *box = scrollingBox(*page);
                ASSERT_NE(box, nullptr) << page->metaObject()->className();
                EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0)
                    << name << ", page " << i << " " << page->metaObject()->className() << ": "
                    << page->width() << " in " << box->viewport()->width();
            }
            EXPECT_LE(editor->width(), screen.width()) << name;
            EXPECT_LE(editor->height(), screen.height()) << name;
            dialog->reject();
        });
        OrderServices().EditOrderRuler->EditDocument(docId, false);
        EXPECT_TRUE(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, EditorActions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
