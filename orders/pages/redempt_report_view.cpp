/*
 * Shows the dealer's report as a tree and passes the user's actions to the TPaymentCollection,
 * which holds the payments and their owners. Open loads the collection into the tree, the buttons
 * translate the focused row into the collection's indexes, and SyntaxCheck walks the same data for
 * missing values. Save writes the report, but the modified marks fall only in SaveCommitted, so a
 * transaction that fails in between leaves the page modified. Whether the page is modified is
 * answered by the collection alone.
 */
#include "redempt_report_view.h"

#include "ui_redempt_report_view.h"

#include "redempt_report_items.h"

#include <ui/checks/order_syntax_checker.h>

#include <QHeaderView>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using redempt::TOwnerItem;
using redempt::TPaymentCollection;
using redempt::TPaymentItem;

// The collection is made here but has no model until Open loads a report into the tree.
TfrmRedemptReportView::TfrmRedemptReportView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmRedemptReportView>())
    , m_payments(std::make_unique<TPaymentCollection>())
{
    ui->setupUi(RzPanel1());
    ui->tlDoc->header()->setSectionsMovable(true);
    connect(ui->btAddPayment, &QPushButton::clicked, this,
            &TfrmRedemptReportView::btAddPaymentClick);
    connect(ui->btAddOwner, &QPushButton::clicked, this,
            &TfrmRedemptReportView::btAddOwnerClick);
    connect(ui->btEdit, &QPushButton::clicked, this, &TfrmRedemptReportView::btEditClick);
    connect(ui->btDel, &QPushButton::clicked, this, &TfrmRedemptReportView::btDelClick);
    connect(ui->tlDoc, &QTreeView::doubleClicked, this, &TfrmRedemptReportView::tlDocDblClick);
    // QTreeView emits collapsed after the node has closed, so the handler cannot prevent it and
    // opens the node again.
    connect(ui->tlDoc, &QTreeView::collapsed, this, &TfrmRedemptReportView::tlDocCollapsing);
}

// The tree widget is a child in the page's widget hierarchy and is destroyed by the QWidget base,
// after the members of this class. Without the explicit detaching it would for a while hold a
// model whose collection is gone.
TfrmRedemptReportView::~TfrmRedemptReportView()
{
    // The tree's model reads the collection: both go before the tree does.
    ui->tlDoc->setModel(nullptr);
    m_payments.reset();
}

bool TfrmRedemptReportView::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

void TfrmRedemptReportView::Open(int docId)
{
    // No body row: the base's Open, which reads one, is not run.
    SetDocID(docId);
    SetCaption(u"Отчет Дилера"_s);
    m_payments->LoadReport(docId, ui->tlDoc);
    // Set after the load, from the page's ReadOnly parameter.
    m_payments->SetReadOnly(ParamIsYes(u"ReadOnly"_s));
    // Fits columns 1 to 3 to the loaded contents; column 0 keeps its width.
    for (int column = 1; column < 4; ++column)
        ui->tlDoc->resizeColumnToContents(column);
    PrepareChecks();
    ClearModified();
}

// An unmodified report is not read again. When it was modified, LoadReport both drops the changes
// and clears the collection's Modified mark. The base's Cancel is not called.
void TfrmRedemptReportView::Cancel()
{
    if (m_payments->Modified())
        m_payments->LoadReport(DocID(), ui->tlDoc);
}

// Errors of the database pass through to the caller. Modified stays set here because the
// surrounding transaction may still be rolled back.
void TfrmRedemptReportView::Save()
{
    m_payments->SaveReport();
}

// Clears two marks: the collection's own, which IsModified reads, and the one the base page keeps.
void TfrmRedemptReportView::SaveCommitted()
{
    m_payments->SetModified(false);
    ClearModified();
}

bool TfrmRedemptReportView::IsModified() const
{
    return m_payments->Modified();
}

// Adds to the base's findings one error per kind of missing value, not per row. An empty report
// adds nothing, and a payment without owners is checked for its own fields only.
quint8 TfrmRedemptReportView::SyntaxCheck(int docId)
{
    quint8 result = TfrmBaseOrderView::SyntaxCheck(docId);
    QList<QString> reported;
    // The message text itself is the key for duplicates: two payments without a type and three
    // owners without a code give two errors, not five. The captured result becomes lvError with
    // the first one added.
    const auto require = [&](bool lacking, const QString &message) {
        if (!lacking || reported.contains(message))
            return;
        reported.append(message);
        // No control is passed, since the values sit in tree rows and not in edits of the page.
        SyntaxChecker().AddError(lvError, message, nullptr, PageIndex());
        result = lvError;
    };
    for (const TPaymentItem &payment : m_payments->Items()) {
        require(payment.PaymentType.isEmpty(), u"Поле Тип выплаты обязательно для заполнения"_s);
        require(!payment.PaymentDate.isValid(),
                u"Поле Плановая дата выплаты обязательно для заполнения"_s);
        require(!payment.CbDocDate.isValid(),
                u"Поле Фактическая дата выплаты обязательно для заполнения"_s);
        require(payment.StateRegNum.isEmpty(),
                u"Поле Гос. рег. номер обязательно для заполнения"_s);
        require(payment.PaymentPerBond.IsZero(),
                u"Поле Сумма выплаты на одну облигацию обязательно для заполнения"_s);
        require(payment.DealerName.isEmpty(),
                u"Поле Наименование дилера обязательно для заполнения"_s);
        require(payment.DealerCode.isEmpty(), u"Поле Код дилера обязательно для заполнения"_s);
        for (const TOwnerItem &owner : payment.Owners) {
            require(owner.OwnerName.isEmpty(),
                    u"Поле Наименование владельца облигаций обязательно для заполнения"_s);
            require(owner.OwnerCode.isEmpty(),
                    u"Поле Код владельца облигаций обязательно для заполнения"_s);
            require(owner.DepoAccount.isEmpty(),
                    u"Поле Счет депо владельца облигаций обязательно для заполнения"_s);
            // Zero is the default of a new owner, so it stands for not filled in; this test does
            // not catch a negative quantity.
            require(owner.SecQuantity == 0,
                    u"Поле Количество облигаций обязательно для заполнения"_s);
            require(owner.PaymentAmount.IsZero(),
                    u"Поле Сумма к выплате обязательно для заполнения"_s);
            require(owner.Remark.isEmpty(), u"Поле Код выплаты обязательно для заполнения"_s);
        }
    }
    return result;
}

void TfrmRedemptReportView::btAddPaymentClick()
{
    m_payments->AddPayment();
}

void TfrmRedemptReportView::btAddOwnerClick()
{
    const QModelIndex focused = ui->tlDoc->currentIndex();
    // PaymentOf also answers for an owner row, so with an owner focused the new one goes to the
    // same payment.
    if (focused.isValid())
        m_payments->AddOwner(m_payments->Model()->PaymentOf(focused));
}

// The focused node as the collection's indexes: (-1, payment) or (payment, owner); false when
// nothing is focused.
static bool redemptFocusedNode(const QTreeView &tree, const redempt::TRedemptReportModel &model,
                               int &parentIndex, int &index)
{
    const QModelIndex focused = tree.currentIndex();
    if (!focused.isValid())
        return false;
    // OwnerOf gives -1 on a payment row, which decides the form of the pair: the third payment
    // gives (-1, 2), the second owner of the first payment gives (0, 1).
    const int owner = model.OwnerOf(focused);
    parentIndex = owner >= 0 ? model.PaymentOf(focused) : -1;
    index = owner >= 0 ? owner : model.PaymentOf(focused);
    return true;
}

void TfrmRedemptReportView::btEditClick()
{
    int parentIndex = -1;
    int index = -1;
    if (redemptFocusedNode(*ui->tlDoc, *m_payments->Model(), parentIndex, index))
        m_payments->EditItem(parentIndex, index);
}

void TfrmRedemptReportView::tlDocDblClick()
{
    btEditClick();
}

void TfrmRedemptReportView::btDelClick()
{
    int parentIndex = -1;
    int index = -1;
    if (redemptFocusedNode(*ui->tlDoc, *m_payments->Model(), parentIndex, index))
        m_payments->DeleteItem(parentIndex, index);
}

// The signal ignores the returned false; it is expand that keeps the owners in view.
bool TfrmRedemptReportView::tlDocCollapsing(const QModelIndex &index)
{
    if (index.isValid())
        ui->tlDoc->expand(index);
    return false;
}

} // namespace tarn
