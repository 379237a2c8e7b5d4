/*
 * Keeps a dealer's report in memory as payments that hold their owners, shows it as a two-level
 * tree and moves it between memory and the tables rd_payments and rd_owners. LoadReport picks the
 * document version and fills the list from one joined query; SaveReport later replaces the rows of
 * that same version in one transaction. The tree model copies nothing and reads the collection by
 * reference, so a change to the lists has to be followed by RebuildTree. That step also renews
 * each payment's total from its owners.
 */
#include "redempt_report_items.h"

#include "redempt_report_forms.h"

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_locale.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QDateTime>
#include <QFont>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>

namespace tarn::redempt {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Items

TBcd TPaymentItem::OwnersSum() const
{
    // A payment without owners gives the default TBcd, so its total is zero.
    TBcd sum;
    for (const TOwnerItem &owner : Owners)
        sum += owner.PaymentAmount;
    return sum;
}

// The code is compared exactly, which is why LoadReport trims it first. An unknown or empty code
// gives an empty title, and the tree then shows the registration number alone.
QString PaymentTypeTitle(const QString &paymentType)
{
    if (paymentType == u"1"_s)
        return u"Выплата купонного дохода"_s;
    if (paymentType == u"2"_s)
        return u"Погашение"_s;
    if (paymentType == u"3"_s)
        return u"Погашение части номинальной стоимости"_s;
    return {};
}

// Text for the screen, with the program's decimal separator. Statements take their amounts from
// redemptAmountParam, which does not use that separator.
QString AmountText(const TBcd &amount)
{
    return amount.Normalized().ToText(ProgramFormat().DecimalSeparator);
}

// ---------------------------------------------------------------------------------------------
// The tree model. An index's internal id is 0 for a payment row and the payment's position + 1
// for an owner row, so that parent() finds the payment.

TRedemptReportModel::TRedemptReportModel(const TPaymentCollection &payments, QObject *parent)
    : QAbstractItemModel(parent)
    , m_payments(payments)
{}

TRedemptReportModel::~TRedemptReportModel() = default;

void TRedemptReportModel::Reset()
{
    // Nothing stands between the two calls because the collection has already been changed by the
    // time this runs. The reset makes the view drop its indexes, selection and expanded state,
    // which RebuildTree then restores.
    beginResetModel();
    endResetModel();
}

int TRedemptReportModel::PaymentOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    // An owner row with internal id 3 belongs to payment 2; a payment row has id 0 and is its own
    // position.
    return index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
}

int TRedemptReportModel::OwnerOf(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() != 0 ? index.row() : -1;
}

QModelIndex TRedemptReportModel::PaymentIndex(int payment) const
{
    return payment >= 0 && payment < m_payments.Count() ? createIndex(payment, 0, quintptr(0))
                                                         : QModelIndex();
}

QModelIndex TRedemptReportModel::OwnerIndex(int payment, int owner) const
{
    // The payment is checked before its owners are looked at, so Item is not called with a
    // position outside the list.
    if (payment < 0 || payment >= m_payments.Count() || owner < 0 ||
        owner >= m_payments.Item(payment).Owners.size())
        return {};
    return createIndex(owner, 0, quintptr(payment) + 1);
}

QModelIndex TRedemptReportModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks the position against rowCount and columnCount. An owner row has no children,
    // so a third level is refused here.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // An owner under payment row 2 gets id 3. The shift by one keeps the first payment's owners
    // apart from id 0, which marks payment rows.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex TRedemptReportModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is given in column 0, the column under which rowCount reports children. Id 3
    // leads back to payment row 2.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TRedemptReportModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_payments.Count();
    // Children hang on column 0 of a payment row; its other columns and the owner rows have none.
    if (parent.column() != 0 || parent.internalId() != 0)
        return 0;
    return int(m_payments.Item(parent.row()).Owners.size());
}

int TRedemptReportModel::columnCount(const QModelIndex &) const
{
    // These are the columns handled in data() and headerData(); the three have to change together.
    return 4;
}

QVariant TRedemptReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The quantity and amount columns are aligned right on payment rows as well as on owner rows.
    if (role == Qt::TextAlignmentRole && index.column() >= 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::FontRole && index.internalId() == 0) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (index.internalId() == 0) {
        // A payment row fills two columns: the number with its type in the first and the total in
        // the last. The total is the stored PnonpaymentAmount, which is up to date once
        // keepOwnersSums has run.
        const TPaymentItem &payment = m_payments.Item(index.row());
        if (index.column() == 0) {
            const QString type = PaymentTypeTitle(payment.PaymentType);
            return type.isEmpty() ? payment.StateRegNum : payment.StateRegNum + u" / "_s + type;
        }
        return index.column() == 3 ? QVariant(AmountText(payment.PnonpaymentAmount))
                                   : QVariant();
    }
    // The internal id gives the payment and the row gives the owner within it. Column 0 stays
    // empty for owners.
    const TOwnerItem &owner =
        m_payments.Item(int(index.internalId()) - 1).Owners.at(index.row());
    switch (index.column()) {
    case 1:
        return owner.OwnerName;
    case 2:
        return QString::number(owner.SecQuantity);
    case 3:
        return AmountText(owner.PaymentAmount);
    default:
        return {};
    }
}

QVariant TRedemptReportModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return u"Гос.рег.номер выпуска/Тип выплаты"_s;
    case 1:
        return u"Наименование владельца"_s;
    case 2:
        return u"Кол-во облигаций"_s;
    case 3:
        return u"Денежная выплата"_s;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

// The payment joined with its owners, a payment without owners once with null owner columns.
static constexpr char16_t kRedemptReportSelect[] =
    u"select p.payment_id, o.owner_id, p.cb_doc_date, p.payment_type, p.payment_date, "
    u"p.state_reg_num, p.payment_per_bond, p.coupon_number, p.pnonpayment_amount, "
    u"p.dealer_name, p.dealer_code, o.owner_name, o.owner_code, o.inn, o.depo_account, "
    u"o.sec_quantity, o.payment_amount, o.remark, o.account_number "
    u"from rd_payments p left join rd_owners o on o.tranzit_doc_id = p.tranzit_doc_id "
    u"and o.payment_id = p.payment_id where p.tranzit_doc_id = :tranzit_doc_id "
    u"order by p.payment_id, o.owner_id";

// The placeholder names here and in the owner insert must match the names SaveReport binds.
static constexpr char16_t kRedemptPaymentInsert[] =
    u"insert into rd_payments (tranzit_doc_id, payment_id, cb_doc_date, payment_type, "
    u"payment_date, state_reg_num, payment_per_bond, coupon_number, pnonpayment_amount, "
    u"dealer_name, dealer_code) values (:tranzit_doc_id, :payment_id, :cb_doc_date, "
    u":payment_type, :payment_date, :state_reg_num, :payment_per_bond, :coupon_number, "
    u":pnonpayment_amount, :dealer_name, :dealer_code)";

static constexpr char16_t kRedemptOwnerInsert[] =
    u"insert into rd_owners (tranzit_doc_id, payment_id, owner_id, owner_name, owner_code, inn, "
    u"depo_account, sec_quantity, payment_amount, remark) values (:tranzit_doc_id, :payment_id, "
    u":owner_id, :owner_name, :owner_code, :inn, :depo_account, :sec_quantity, "
    u":payment_amount, :remark)";

// The date the original platform counts from: stored for a date not given, read as none.
static QDate redemptZeroDate()
{
    return {1899, 12, 30};
}

// A stored date: a timestamp from the server, an ISO text from the file database.
static QDate redemptReadDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDate date;
    // A text such as "2021-05-04 00:00:00" is cut to its first ten characters before it is parsed.
    // A text in another form gives an invalid date, which counts as no date.
    if (value.metaType().id() == QMetaType::QDateTime || value.metaType().id() == QMetaType::QDate)
        date = value.toDate();
    else
        date = QDate::fromString(value.toString().left(10), u"yyyy-MM-dd"_s);
    return date == redemptZeroDate() ? QDate() : date;
}

// A stored decimal: the exact text of both kinds (the query reads numeric as text).
static TBcd redemptReadAmount(const QVariant &value)
{
    // Null and anything that does not convert become the default TBcd, so a bad amount does not
    // stop the loading.
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::Double)
        return TBcd::FromDouble(value.toDouble()).value_or(TBcd());
    return TBcd::FromText(value.toString().trimmed()).value_or(TBcd());
}

// The counterpart of redemptReadDate: a missing date is written as "1899-12-30 00:00:00" and not
// as null, and is read back as missing.
static QString redemptDateParam(const QDate &date)
{
    return (date.isValid() ? date : redemptZeroDate()).toString(u"yyyy-MM-dd 00:00:00"_s);
}

// Amounts are stored with two decimals, in a text that does not depend on the program's decimal
// separator.
static QString redemptAmountParam(const TBcd &amount)
{
    return amount.RoundedTo(2).ToText();
}

TPaymentCollection::TPaymentCollection() = default;

TPaymentCollection::~TPaymentCollection()
{
    // The model reads this collection: it must not outlive it.
    delete m_model.data();
}

void TPaymentCollection::LoadReport(int docId, QTreeView *tree)
{
    // The version found here is the one SaveReport writes to. When it is not positive, loading
    // still goes on, but SaveReport refuses.
    m_tranzitDocId = GetCurrentTranzitDocId(docId);
    m_modified = false;
    // From here on the list changes without notice to the view; RebuildTree at the end resets the
    // model.
    m_items.clear();
    // The same tree keeps its model on a reload. For another tree the old model is deleted first,
    // and the new one becomes a child of the new tree, so it is destroyed together with it.
    if (tree != m_tree) {
        delete m_model.data();
        m_tree = tree;
        if (tree) {
            m_model = new TRedemptReportModel(*this, tree);
            tree->setModel(m_model);
        }
    }
    // The second argument keeps Qt from opening the connection here.
    QSqlQuery query(QSqlDatabase::database(DU()->Connection(), false));
    query.setForwardOnly(true);
    // Has to be set before the statement runs. Numeric values then arrive as text, so amounts do
    // not pass through a double and lose digits.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString sql = QString::fromUtf16(kRedemptReportSelect);
    RunStatement(query, sql, {{u"tranzit_doc_id"_s, m_tranzitDocId}});
    // Positions are looked up once by name, so the order of the columns in the select may change
    // but their names may not.
    const QSqlRecord record = query.record();
    const auto column = [&record](const char16_t *name) {
        return record.indexOf(QString::fromUtf16(name));
    };
    const int paymentId = column(u"payment_id"), ownerId = column(u"owner_id");
    const int cbDocDate = column(u"cb_doc_date"), paymentType = column(u"payment_type");
    const int paymentDate = column(u"payment_date"), stateRegNum = column(u"state_reg_num");
    const int perBond = column(u"payment_per_bond"), coupon = column(u"coupon_number");
    const int nonpayment = column(u"pnonpayment_amount"), dealerName = column(u"dealer_name");
    const int dealerCode = column(u"dealer_code"), ownerName = column(u"owner_name");
    const int ownerCode = column(u"owner_code"), inn = column(u"inn");
    const int depoAccount = column(u"depo_account"), quantity = column(u"sec_quantity");
    const int amount = column(u"payment_amount"), remark = column(u"remark");
    const int accountNumber = column(u"account_number");
    // Null texts read as empty ones and null numbers as 0, as QVariant converts them.
    const auto text = [&query](int i) { return query.value(i).toString(); };
    // Rows come sorted by payment_id, so a new id starts a new payment: ids 1, 1, 2 give two
    // payments, the first with two owners. The ids are not kept, as SaveReport numbers the items
    // afresh. The test for an empty list makes the first row open a payment whatever its id.
    QVariant currentPayment;
    while (query.next()) {
        const QVariant payment = query.value(paymentId);
        if (m_items.isEmpty() || payment != currentPayment) {
            currentPayment = payment;
            TPaymentItem &item = m_items.emplace_back();
            item.CbDocDate = redemptReadDate(query.value(cbDocDate));
            // Trimmed so that a code padded with blanks still matches in PaymentTypeTitle and in
            // the dialog's list.
            item.PaymentType = text(paymentType).trimmed();
            item.PaymentDate = redemptReadDate(query.value(paymentDate));
            item.StateRegNum = text(stateRegNum);
            item.PaymentPerBond = redemptReadAmount(query.value(perBond));
            item.CouponNumber = query.value(coupon).toInt();
            // Provisional: RebuildTree below replaces it with the sum over the owners.
            item.PnonpaymentAmount = redemptReadAmount(query.value(nonpayment));
            item.DealerName = text(dealerName);
            item.DealerCode = text(dealerCode);
        }
        // The left join gives a payment without owners one row with a null owner_id; the payment
        // is kept and no owner is added.
        if (query.value(ownerId).isNull())
            continue;
        // The last payment is the one this row belongs to, opened by this row or by an earlier one
        // with the same id.
        TOwnerItem &owner = m_items.last().Owners.emplace_back();
        owner.OwnerName = text(ownerName);
        owner.OwnerCode = text(ownerCode);
        owner.Inn = text(inn);
        owner.DepoAccount = text(depoAccount);
        owner.SecQuantity = query.value(quantity).toInt();
        owner.PaymentAmount = redemptReadAmount(query.value(amount));
        owner.Remark = text(remark).trimmed();
        owner.AccountNumber = text(accountNumber);
    }
    RebuildTree();
}

void TPaymentCollection::keepOwnersSums()
{
    // Keeps the rule that PnonpaymentAmount is the sum of the owners' amounts: 100.50 and 200 give
    // 300.50. A payment without owners gets zero, whatever was stored.
    for (TPaymentItem &payment : m_items)
        payment.PnonpaymentAmount = payment.OwnersSum();
}

void TPaymentCollection::RebuildTree()
{
    // Done before the check for a tree, so the totals are right without a view too.
    keepOwnersSums();
    if (!m_tree || !m_model)
        return;
    // The position is taken as plain numbers before the reset, which makes the index itself
    // invalid.
    const QModelIndex focused = m_tree->currentIndex();
    const int payment = m_model->PaymentOf(focused);
    const int owner = m_model->OwnerOf(focused);
    m_model->Reset();
    // A reset leaves the nodes collapsed, so they are expanded again each time.
    m_tree->expandAll();
    // A payment's number and type are the longest texts of the first column.
    m_tree->resizeColumnToContents(0);
    if (payment < 0 || m_items.isEmpty())
        return;
    // The node at the former position; an owner that is gone gives its payment, a payment that
    // is gone the last one.
    QModelIndex next = owner >= 0 ? m_model->OwnerIndex(payment, owner) : QModelIndex();
    // If payment 2 had the focus and two payments are left, min(2, 1) selects payment 1. The list
    // is not empty here, so the result is a valid position.
    if (!next.isValid())
        next = m_model->PaymentIndex(std::min(payment, Count() - 1));
    m_tree->setCurrentIndex(next);
}

QWidget *TPaymentCollection::dialogParent() const
{
    // Makes the dialogs modal to the window that holds the tree; without a tree they have no
    // parent.
    return m_tree ? m_tree->window() : nullptr;
}

bool TPaymentCollection::AddPayment()
{
    if (m_readOnly)
        return false;
    // The item goes into the list first and is edited in place. Cancelling takes it out again, so
    // the list and the modified flag end as they were.
    m_items.append(TPaymentItem());
    if (!EditPayment(m_items.last(), false, dialogParent())) {
        m_items.removeLast();
        return false;
    }
    m_modified = true;
    RebuildTree();
    // RebuildTree puts the focus back on the former row, so the new payment has to be selected
    // after it.
    if (m_tree && m_model)
        m_tree->setCurrentIndex(m_model->PaymentIndex(Count() - 1));
    return true;
}

bool TPaymentCollection::AddOwner(int paymentIndex)
{
    if (m_readOnly || paymentIndex < 0 || paymentIndex >= Count())
        return false;
    // The reference is used until the end of the method, so no payment may be added or removed
    // while the dialog is open.
    TOwnerCollection &owners = m_items[paymentIndex].Owners;
    owners.append(TOwnerItem());
    if (!EditOwner(owners.last(), false, dialogParent())) {
        owners.removeLast();
        return false;
    }
    m_modified = true;
    RebuildTree();
    if (m_tree && m_model)
        m_tree->setCurrentIndex(m_model->OwnerIndex(paymentIndex, int(owners.size()) - 1));
    return true;
}

// A negative parentIndex addresses a payment, any other the payment whose owner is meant: (-1, 2)
// is the third payment and (2, 0) the first owner of that payment.
bool TPaymentCollection::EditItem(int parentIndex, int index)
{
    bool accepted = false;
    if (parentIndex < 0) {
        if (index < 0 || index >= Count())
            return false;
        accepted = EditPayment(m_items[index], m_readOnly, dialogParent());
    } else {
        if (parentIndex >= Count() || index < 0 ||
            index >= m_items.at(parentIndex).Owners.size())
            return false;
        accepted = EditOwner(m_items[parentIndex].Owners[index], m_readOnly, dialogParent());
    }
    // A read-only report can still be opened for viewing, but accepting the dialog changes nothing
    // and must not mark the report modified.
    if (!accepted || m_readOnly)
        return false;
    m_modified = true;
    RebuildTree();
    return true;
}

bool TPaymentCollection::DeleteItem(int parentIndex, int index)
{
    if (m_readOnly)
        return false;
    // Positions are read as in EditItem and checked before the question, so the user is not asked
    // about an item that is not there.
    const bool exists = parentIndex < 0
                            ? index >= 0 && index < Count()
                            : parentIndex < Count() && index >= 0 &&
                                  index < m_items.at(parentIndex).Owners.size();
    if (!exists || !AskYes(u"Вы действительно хотите удалить блок информации?"_s, m_tree,
                           MB_YESNO | MB_ICONQUESTION))
        return false;
    // The owners are held inside the payment, so removing it removes them as well. Removing one
    // owner lowers the payment's total in RebuildTree below.
    if (parentIndex < 0)
        m_items.removeAt(index);
    else
        m_items[parentIndex].Owners.removeAt(index);
    m_modified = true;
    RebuildTree();
    return true;
}

void TPaymentCollection::SaveReport()
{
    // Checked before any statement runs, so the stored rows are untouched when this throws.
    if (m_tranzitDocId <= 0)
        throw Exception(u"У документа нет текущей версии: отчет Дилера сохранить некуда."_s);
    keepOwnersSums();
    // Values are bound, so no number is formatted into the statements and no setting of the
    // process (such as its decimal separator) is touched.
    TTransactionScope transaction;
    // Owners refer to payments by payment_id, so they are deleted first; the inserts below go the
    // other way, payment before owners. Everything is written anew, so changed, added and removed
    // items need no separate handling.
    ExecSQLFmt(u"delete from rd_owners where tranzit_doc_id = :tranzit_doc_id"_s,
               {{u"tranzit_doc_id"_s, m_tranzitDocId}});
    ExecSQLFmt(u"delete from rd_payments where tranzit_doc_id = :tranzit_doc_id"_s,
               {{u"tranzit_doc_id"_s, m_tranzitDocId}});
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    const QString paymentSql = QString::fromUtf16(kRedemptPaymentInsert);
    const QString ownerSql = QString::fromUtf16(kRedemptOwnerInsert);
    QSqlQuery insertPayment(db);
    QSqlQuery insertOwner(db);
    // Each insert is prepared once and then run for every row with new values.
    PrepareStatement(insertPayment, paymentSql);
    PrepareStatement(insertOwner, ownerSql);
    // The stored id is the position plus one. After the second of three payments is deleted, the
    // third is saved as payment_id 2, and sorting by id on the next load gives the same order.
    for (int p = 0; p < Count(); ++p) {
        const TPaymentItem &payment = m_items.at(p);
        RunPrepared(insertPayment, paymentSql,
                    {{u"tranzit_doc_id"_s, m_tranzitDocId},
                     {u"payment_id"_s, p + 1},
                     {u"cb_doc_date"_s, redemptDateParam(payment.CbDocDate)},
                     {u"payment_type"_s, payment.PaymentType},
                     {u"payment_date"_s, redemptDateParam(payment.PaymentDate)},
                     {u"state_reg_num"_s, payment.StateRegNum},
                     {u"payment_per_bond"_s, redemptAmountParam(payment.PaymentPerBond)},
                     {u"coupon_number"_s, payment.CouponNumber},
                     {u"pnonpayment_amount"_s, redemptAmountParam(payment.PnonpaymentAmount)},
                     {u"dealer_name"_s, payment.DealerName},
                     {u"dealer_code"_s, payment.DealerCode}});
        // Owner numbers start again at 1 in each payment, so owner_id identifies a row only
        // together with payment_id and the document version.
        for (qsizetype o = 0; o < payment.Owners.size(); ++o) {
            const TOwnerItem &owner = payment.Owners.at(o);
            RunPrepared(insertOwner, ownerSql,
                        {{u"tranzit_doc_id"_s, m_tranzitDocId},
                         {u"payment_id"_s, p + 1},
                         {u"owner_id"_s, int(o) + 1},
                         {u"owner_name"_s, owner.OwnerName},
                         {u"owner_code"_s, owner.OwnerCode},
                         {u"inn"_s, owner.Inn},
                         {u"depo_account"_s, owner.DepoAccount},
                         {u"sec_quantity"_s, owner.SecQuantity},
                         {u"payment_amount"_s, redemptAmountParam(owner.PaymentAmount)},
                         {u"remark"_s, owner.Remark}});
        }
    }
    // The last step: an exception from any statement above skips it, so a partly written report is
    // not committed.
    transaction.Commit();
}

} // namespace tarn::redempt
