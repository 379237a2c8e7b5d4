#pragma once

#include <orders/base_order_view.h>
#include <orders/order_editor_factory.h>

#include <documents/tests/doc_test_database.h>
#include <tests/support/scripted_messages.h>

#include <QStringList>

#include <memory>

class QLineEdit;

namespace tarn::test {

// The head of an order as the registration form keeps it: the outgoing number and the two
// participant codes of orders, the number also written into documents.doc_num on save; it
// publishes DocNum, DocDate and OrderType for the caption.
class TTestHeadPage final : public TfrmBaseOrderView
{
    Q_OBJECT
public:
    explicit TTestHeadPage(QWidget *parent);

    void Open(int docId) override;
    void Save() override;

    // Writes the field of orders as a user's edit would.
    void SetField(const QString &field, const QString &value);

    QLineEdit *edNumber = nullptr;
    QLineEdit *edReceiver = nullptr;
    QLineEdit *edInitiator = nullptr;
};

// A body page on order01: the contract number. Records whether its window was visible when
// it was checked.
class TTestBodyPage final : public TfrmBaseOrderView
{
    Q_OBJECT
public:
    explicit TTestBodyPage(QWidget *parent);

    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;

    void SetContract(const QString &number);

    QLineEdit *edContract = nullptr;
    // Of every page of this class since the last reset: pages die with their editor.
    static inline int ChecksRun = 0;
    static inline bool CheckedWhileVisible = false;
    // While set, every check of the page finds it as an error on the contract's edit.
    static inline QString Finding;
};

// A page that refuses every save with a reason.
class TTestRefusingPage final : public TfrmBaseOrderView
{
    Q_OBJECT
public:
    using TfrmBaseOrderView::TfrmBaseOrderView;
    bool CanSave(QString &reason) override;
};

// Order documents on both databases with a page registry of the test pages: "T_head",
// "T_body", "T_refuse". Boxes are answered by script.
class OrderEditingTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An ORDER document of the order type in the status, with its orders row (number
    // "N-<id>", created 01.03.2024) and the pages listed for its descriptor in this order.
    int AddOrder(const QString &orderType, TDocStatus status, const QStringList &pages);
    // The test page of the editor's tab.
    template <class TPage> static TPage &PageOf(const TOrderViewList &views, int index);
    int ChangeRows(int docId) const;

    TOrderEditorFactory m_factory;
    std::unique_ptr<ScopedScriptedMessages> m_messages;
};

} // namespace tarn::test

#include <orders/order_view_list.h>

template <class TPage>
TPage &tarn::test::OrderEditingTest::PageOf(const TOrderViewList &views, int index)
{
    auto *page = qobject_cast<TPage *>(views.GetView(index));
    Q_ASSERT(page);
    return *page;
}
