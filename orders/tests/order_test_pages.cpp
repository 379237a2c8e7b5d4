/*
 * Small order pages and the fixture that the order editing tests stand on. The pages put plain
 * edits on the base view's panel and bind them to order fields, and their setters change the
 * record directly, without typing. The fixture registers the pages under short uids, and
 * AddOrder() writes the document, its order row and a page list naming those uids. TTestBodyPage
 * records its checks in static members, which outlive a single test and so are reset in SetUp().
 */
#include "order_test_pages.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/order_syntax_checker.h>

#include <QFormLayout>
#include <QLineEdit>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The panel must already have a QFormLayout, because the cast is unchecked. The object name is
// what tests use to find the edit and to recognise it in check results.
static QLineEdit *testPageEdit(QWidget *panel, const QString &name, const QString &label)
{
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(name);
    static_cast<QFormLayout *>(panel->layout())->addRow(label, edit);
    return edit;
}

TTestHeadPage::TTestHeadPage(QWidget *parent)
    : TfrmBaseOrderView(parent)
{
    new QFormLayout(RzPanel1());
    edNumber = testPageEdit(RzPanel1(), u"ed_contr_d_id"_s, u"Исходящий №"_s);
    edReceiver = testPageEdit(RzPanel1(), u"ed_deposit_c"_s, u"Получатель"_s);
    edInitiator = testPageEdit(RzPanel1(), u"ed_contrag_c"_s, u"Инициатор"_s);
    ds->Bind(edNumber, u"contr_d_id"_s);
    ds->Bind(edReceiver, u"deposit_c"_s);
    ds->Bind(edInitiator, u"contrag_c"_s);
}

void TTestHeadPage::Open(int docId)
{
    // The base call comes first because the lines below read the loaded record from tblOrder.
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Рег. форма"_s);
    Params()->SetStr(u"DocNum"_s, tblOrder->GetStr(u"contr_d_id"_s));
    // The date becomes text in day-first form: the creation date written by AddOrder() gives
    // "01.03.2024".
    Params()->SetStr(u"DocDate"_s,
                     tblOrder->FieldByName(u"createdate"_s).AsDateTime().toString(u"dd.MM.yyyy"_s));
    Params()->SetStr(u"OrderType"_s, Params()->GetStr(u"OrderTypeId"_s));
}

void TTestHeadPage::Save()
{
    // The number is kept in documents as well as in orders, so a changed one is copied there. The
    // question is asked before the base save, while the edit is still pending.
    if (IsFieldChanged(u"contr_d_id"_s))
        ExecSQLFmt(u"update documents set doc_num = :num where doc_id = :doc_id"_s,
                   {{u"num"_s, tblOrder->GetStr(u"contr_d_id"_s)}, {u"doc_id"_s, DocID()}});
    TfrmBaseOrderView::Save();
}

void TTestHeadPage::SetField(const QString &field, const QString &value)
{
    EnsureEditMode();
    tblOrder->FieldByName(field).SetValue(value);
}

TTestBodyPage::TTestBodyPage(QWidget *parent)
    : TfrmBaseOrderView(parent)
{
    new QFormLayout(RzPanel1());
    edContract = testPageEdit(RzPanel1(), u"ed_contr_num"_s, u"Договор"_s);
    ds->Bind(edContract, u"contr_num"_s);
}

void TTestBodyPage::Open(int docId)
{
    // The table has to be named before the base Open() loads the record.
    tblOrder->SetTableName(u"order01"_s);
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Договор"_s);
}

quint8 TTestBodyPage::SyntaxCheck(int docId)
{
    ++ChecksRun;
    // Once a check has run in a visible window the flag stays true, whatever later checks see.
    CheckedWhileVisible = CheckedWhileVisible || window()->isVisible();
    // A test sets Finding to make this page report an error on its contract edit. An empty Finding
    // adds nothing.
    if (!Finding.isEmpty())
        SyntaxChecker().AddError(lvError, Finding, edContract, PageIndex());
    return TfrmBaseOrderView::SyntaxCheck(docId);
}

void TTestBodyPage::SetContract(const QString &number)
{
    EnsureEditMode();
    tblOrder->FieldByName(u"contr_num"_s).SetValue(number);
}

// Refuses every save and hands back a fixed reason.
bool TTestRefusingPage::CanSave(QString &reason)
{
    reason = u"Не указан договор"_s;
    return false;
}

void OrderEditingTest::SetUp()
{
    DocStoreTest::SetUp();
    if (!m_ready)
        return;
    m_messages = std::make_unique<ScopedScriptedMessages>();
    TTestBodyPage::ChecksRun = 0;
    TTestBodyPage::CheckedWhileVisible = false;
    TTestBodyPage::Finding.clear();
    m_factory.RegisterView<TTestHeadPage>(u"T_head"_s);
    m_factory.RegisterView<TTestBodyPage>(u"T_body"_s);
    m_factory.RegisterView<TTestRefusingPage>(u"T_refuse"_s);
}

void OrderEditingTest::TearDown()
{
    // The message script is released before the base teardown. It may be null if SetUp() returned
    // early, which reset() accepts.
    m_messages.reset();
    DocStoreTest::TearDown();
}

// Adds an order with the number "N-" plus its id, so document 5 gets "N-5", and returns the id.
int OrderEditingTest::AddOrder(const QString &orderType, TDocStatus status,
                               const QStringList &pages)
{
    const int docId = AddDoc(TDocType::dtOrder, status);
    const int desc = Descriptor(orderType);
    Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
         "createdate) values (:d, :od, 'QVT000000000', 'DEP000000001', :num, "
         "'2024-03-01 00:00:00')"_s,
         {{u"d"_s, docId}, {u"od"_s, desc}, {u"num"_s, u"N-%1"_s.arg(docId)}});
    // The page list belongs to the descriptor, not to the document. If the descriptor already has
    // pages, the pages argument is ignored; otherwise they are numbered from 1 in the order given.
    if (Value(u"select count(*) from order_views where order_desc_id = :od"_s, {{u"od"_s, desc}})
            .toInt() == 0) {
        for (qsizetype i = 0; i < pages.size(); ++i)
            Exec(u"insert into order_views (order_desc_id, editor_uid, page_number) "
                 "values (:od, :uid, :n)"_s,
                 {{u"od"_s, desc}, {u"uid"_s, pages.at(i)}, {u"n"_s, int(i) + 1}});
    }
    return docId;
}

int OrderEditingTest::ChangeRows(int docId) const
{
    return Value(u"select count(*) from s_change_log where doc_id = :d and event_id = 'CHANGE'"_s,
                 {{u"d"_s, docId}})
        .toInt();
}

} // namespace tarn::test
