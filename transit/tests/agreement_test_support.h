#pragma once

// What the tests of the agreement pages and the history window share: transit agreements of
// the seeded kinds from us to our neighbour, with their versions and body rows, and the editor
// on them.

#include <orders/base_order_view.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <orders/tests/order_page_fixture.h>

#include <tests/support/widget_shot.h>

#include <QCoreApplication>

namespace tarn::test {

inline const QString kInitiator = QStringLiteral("DEP000000001");
inline const QString kReceiver = QStringLiteral("DEP000000002");

class AgreementPageTest : public OrderPageTest
{
protected:
    AgreementPageTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override;

    // A transit agreement of the descriptor from kInitiator to kReceiver with its first
    // version and an empty body row of its kind.
    int AddAgreement(int descriptor, TDocStatus status = TDocStatus::dsEdit);
    // A newer current version, its body row a copy of the current one's with the assignments
    // of set (an SQL "column = value, ..." of the test's own); its tranzit_doc_id.
    int AddVersion(int docId, const QString &set = {});
    int CurrentVersion(int docId) const;

    static std::unique_ptr<TfrmEditOrder> Edit(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(ProgramOrderPages());
        editor->OpenDocument(docId);
        editor->ShowPage(0);
        return editor;
    }
    template <class TPage> static TPage &PageAt(const TfrmEditOrder &editor, int index)
    {
        auto *page = qobject_cast<TPage *>(editor.Views()->GetView(index));
        Q_ASSERT(page);
        return *page;
    }
    // A control of the agreement's pages (those after the registration and the text).
    template <class T> static T *Control(const TfrmEditOrder &editor, const QString &name)
    {
        T *control = nullptr;
        for (int i = 2; !control && i < editor.Views()->Count(); ++i)
            control = editor.Views()->GetView(i)->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    static void Shoot(QWidget &widget, const QString &name, QSize size = {960, 760})
    {
        widget.resize(size);
        widget.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(widget, name)));
    }
};

} // namespace tarn::test
