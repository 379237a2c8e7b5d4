/*
 * Creates new documents, either through a dialog that a subsystem registered for the document kind
 * or, for a cancellation, straight from the row of a stored order. Either way the new id becomes
 * the current document, a "CREATEDOC" log row is written and the first editing runs in
 * EditNewUnderLock. That method is handed two callbacks: the first deletes the new rows when the
 * editing fails or is cancelled, the second runs after that deletion has committed and takes back
 * the rest, such as a drawn number. The editor queue is served last.
 */
#include "document_manager.h"

#include "doc_numbers.h"
#include "new_doc_dialogs.h"

#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/order_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kUnknownDocType[] = u"Неизвестный тип документа";

// The dialog of kind made for request, or null when no subsystem registered one.
static std::unique_ptr<INewDocDialog> docCreationDialog(TNewDocDialogKind kind,
                                                        const TNewDocRequest &request)
{
    const TNewDocDialogFactory *factory = NewDocDialogs().Find(kind);
    return factory ? (*factory)(request) : nullptr;
}

// GetDocCreationTime and GetDocCreatorName read this row back and throw when a document has none,
// so each path that creates a document here has to call it.
static void docCreationLogCreated(int docId)
{
    AddChangeLog(docId, DocManagerUserId(), u"CREATEDOC"_s, {}, {}, {}, {}, {});
}

bool TDocManager::CreateDocument(TDocType docType, int tranzitKind, TDocTypeExt kind)
{
    // The last error doubles as the result at the end of this method, so a text left by an earlier
    // operation would turn a successful creation into a refusal.
    ClearLastError();
    if (!UserMay(u"CREATE"_s))
        return false;
    // A cancelled dialog or first editing is no refusal: only a missing dialog leaves a text.
    switch (docType) {
    case TDocType::dtOrder:
        CreateOrderByDialog(kind);
        break;
    // A pattern shares the order dialog; the caller's kind is ignored and dtePattern takes its
    // place.
    case TDocType::dtPattern:
        CreateOrderByDialog(TDocTypeExt::dtePattern);
        break;
    case TDocType::dtTranzit:
        CreateTranzitByDialog(tranzitKind, kind);
        break;
    case TDocType::dtFiles:
        CreateFileDocByDialog();
        break;
    default:
        SetLastError(QString::fromUtf16(kUnknownDocType));
        break;
    }
    return GetLastError().isEmpty();
}

// Answers false only when no dialog is registered; a cancelled dialog and a discarded first
// editing both answer true. Unlike EditNewOfDialog it passes isNew as false and gives the current
// document back after a removal.
bool TDocManager::CreateOrderByDialog(TDocTypeExt kind)
{
    const std::unique_ptr<INewDocDialog> dialog =
        docCreationDialog(TNewDocDialogKind::Order, {kind, 0});
    if (!dialog) {
        SetLastError(QString::fromUtf16(kUnknownDocType));
        return false;
    }
    if (!dialog->Execute())
        return true;
    const int newDocId = dialog->NewDocId();
    // Read before the new id replaces it, so that a discarded order can hand the selection back.
    const int previousDocId = CurrentDocID();
    SetCurrentDocID(newDocId);
    docCreationLogCreated(newDocId);
    bool removed = false;
    EditNewUnderLock(
        newDocId, false, [newDocId] { DeleteDocumentRows(newDocId); },
        [&] {
            dialog->UndoCreation();
            removed = true;
        });
    // The flag is set only after the rows are really gone. When the lock was refused or lost, the
    // document still exists and stays the current one, just as after a successful editing.
    if (removed)
        SetCurrentDocID(previousDocId);
    ServeEditorQueue();
    return true;
}

// The first editing of the new document of dialog; the document goes again, with what the
// dialog's undo takes back, when that editing fails or is cancelled.
bool TDocManager::EditNewOfDialog(INewDocDialog &dialog)
{
    const int newDocId = dialog.NewDocId();
    SetCurrentDocID(newDocId);
    docCreationLogCreated(newDocId);
    const bool edited = EditNewUnderLock(
        newDocId, true, [newDocId] { DeleteDocumentRows(newDocId); },
        [&dialog] { dialog.UndoCreation(); });
    ServeEditorQueue();
    return edited;
}

bool TDocManager::CreateTranzitByDialog(int tranzitKind, TDocTypeExt kind)
{
    // Only kind 4 has a dialog of its own; the others share the Tranzit dialog, which tells them
    // apart by the tranzitKind in the request.
    const TNewDocDialogKind dialogKind =
        tranzitKind == 4 ? TNewDocDialogKind::RZQDoc : TNewDocDialogKind::Tranzit;
    const std::unique_ptr<INewDocDialog> dialog = docCreationDialog(dialogKind, {kind, tranzitKind});
    if (!dialog) {
        SetLastError(QString::fromUtf16(kUnknownDocType));
        return false;
    }
    // The order of the operands matters: after a cancelled dialog there is no new document, so
    // EditNewOfDialog must not run.
    return dialog->Execute() && EditNewOfDialog(*dialog);
}

bool TDocManager::CreateFileDocByDialog()
{
    const std::unique_ptr<INewDocDialog> dialog =
        docCreationDialog(TNewDocDialogKind::FilesDoc, {TDocTypeExt::dteFiles, 0});
    if (!dialog) {
        SetLastError(QString::fromUtf16(kUnknownDocType));
        return false;
    }
    return dialog->Execute() && EditNewOfDialog(*dialog);
}

// The end of an order's execution period: the last second of its period's last day.
static QDateTime docCreationExpiry(const QDate &today, int periodDays)
{
    // Today counts as the first day, hence the minus one: a period of 1 starting on 10 March ends
    // on 10 March at 23:59:59, a period of 5 on 14 March.
    return QDateTime(today.addDays(periodDays - 1), QTime(23, 59, 59));
}

// Inserts the documents, orders and order70 rows of the cancel order of the source order (row
// of orders joined with its order type) and answers the new id. In the caller's transaction.
static int docCreationInsertCancelOrder(const TQVTQuery &source, const QString &number)
{
    const QDate today = QDate::currentDate();
    const QDateTime midnight(today, QTime(0, 0));
    // Goes first because its answer is the doc_id that the orders and order70 rows are keyed by.
    const int newDocId = InsertDocument(TDocType::dtOrder, number, TDocStatus::dsEdit, midnight);
    InsertOrderRow({.DocId = newDocId,
                    .OrderDescId = GetActiveOrderDescId(u"70"_s),
                    .DepositCode = source.GetStr(u"deposit_c"_s),
                    .ContragentCode = source.GetStr(u"contrag_c"_s),
                    .Number = number,
                    .Created = midnight,
                    .Execute = midnight,
                    .Expiry = docCreationExpiry(today, GetOrderTypePeriods(u"70"_s)),
                    .CreatedBy = DocManagerUserId(),
                    .Description = u""_s});
    // Drops the time of day, so 14:35 becomes midnight of the same date, and turns an empty date
    // into a null value instead of binding an invalid one.
    const auto dateOf = [&source](const QString &column) -> QVariant {
        const QDateTime value = source.GetDateTime(column);
        return value.isValid() ? QVariant(QDateTime(value.date(), QTime(0, 0))) : QVariant();
    };
    ExecSQLFmt(u"insert into order70 (doc_id, undo_reg_n, undo_date, undo_type, base_on, "
               "contr_d_id, createdate) values (:doc_id, :undo_reg_n, :undo_date, :undo_type, "
               "'', :contr_d_id, :createdate)"_s,
               {{u"doc_id"_s, newDocId},
                {u"undo_reg_n"_s, source.GetStr(u"reg_n"_s)},
                {u"undo_date"_s, dateOf(u"reg_dt"_s)},
                {u"undo_type"_s, source.GetStr(u"order_type_id"_s)},
                {u"contr_d_id"_s, source.GetStr(u"contr_d_id"_s)},
                {u"createdate"_s, dateOf(u"createdate"_s)}});
    docCreationLogCreated(newDocId);
    return newDocId;
}

// Once the cancel order is committed the answer is true, even if the user then abandons its
// editing and the rows are removed again. Only the creation is inside the try block: an exception
// from the editing reaches the caller after EditNewUnderLock has tried to discard the document.
bool TDocManager::CancelOrder(int docId)
{
    ClearLastError();
    if (!UserMay(u"CREATE"_s))
        return false;
    QString number;
    int newDocId = 0;
    try {
        TQuerySlot source;
        source.Open(u"select o.*, od.order_type_id from orders o, order_descriptors od "
                    "where o.doc_id = :doc_id and o.order_desc_id = od.order_desc_id"_s,
                    {{u"doc_id"_s, docId}});
        // The join also comes back empty when the order exists but its descriptor does not, so
        // that case is reported as an invalid id too.
        if (IsEmptyDS(source.Query()))
            throw Exception(u"Недействительный DocID (%1)"_s.arg(docId));
        // Drawn before the transaction: the counter writes on a connection of its own, which
        // the file database would keep waiting behind this one's write lock.
        number = DrawDocNumber(TDocType::dtOrder, u"70"_s);
        TTransactionScope transaction;
        newDocId = docCreationInsertCancelOrder(source.Query(), number);
        transaction.Commit();
    } catch (const Exception &e) {
        SetLastError(u"Ошибка создания поручения на отмену\r"_s + e.Message());
        return false;
    }
    SetCurrentDocID(newDocId);
    EditNewUnderLock(
        newDocId, false,
        [newDocId] {
            // The reverse of the insertion order: the rows that carry the document's id go before
            // the documents row itself.
            for (const char16_t *table : {u"order70", u"orders", u"documents"})
                ExecSQLFmt(u"delete from "_s + QString::fromUtf16(table) +
                               u" where doc_id = :doc_id"_s,
                           {{u"doc_id"_s, newDocId}});
        },
        [&number] { ReturnDocNumber(TDocType::dtOrder, u"70"_s, number); });
    ServeEditorQueue();
    return true;
}

} // namespace tarn
