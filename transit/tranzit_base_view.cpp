/*
 * Pages that show and edit an agreement version without owning its body row. Open takes the row
 * from the "trz_agr_text" page, OpenOnDataSet takes one from its caller, and both go through
 * borrow and then OpenFrames. Save, Cancel, SaveCommitted and IsModified pass the work on to the
 * registered frames. MarkPreviousVersionDifferences builds a second page on the previous version's
 * row and compares the two.
 */
#include "tranzit_base_view.h"

#include "trzt_arg_text_view.h"

#include <orders/order_body_table.h>
#include <orders/order_view_list.h>

#include <documents/store/doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/core/exceptions.h>
#include <ui/controls/difference_marks.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBaseTranzitView::TfrmBaseTranzitView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_ownTable(tblOrder)
{
    // The data source starts without a table, so bound controls show nothing until borrow attaches
    // a row.
    ds->SetDataSet(nullptr);
}

TfrmBaseTranzitView::~TfrmBaseTranzitView()
{
    // The base's destructor closes tblOrder: never the borrowed row.
    tblOrder = m_ownTable;
}

bool TfrmBaseTranzitView::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

// The three pointers change together: RowIsOpen compares tblOrder with m_borrowed, and the bound
// controls read through ds.
void TfrmBaseTranzitView::borrow(TOrderBodyTable &row)
{
    m_borrowed = &row;
    tblOrder = &row;
    ds->SetDataSet(&row);
}

void TfrmBaseTranzitView::Open(int docId)
{
    SetDocID(docId);
    SetCaption(PageCaption());
    if (!Views())
        throw Exception(u"Форма \"trz_agr_text\" не найдена"_s);
    auto *textPage = qobject_cast<TfrmTrzt_arg_textView *>(&Views()->ViewByUID(u"trz_agr_text"_s));
    if (!textPage)
        throw Exception(u"Форма \"trz_agr_text\" не найдена"_s);
    TOrderBodyTable *row = &textPage->BodyTable();
    borrow(*row);
    // A missing store, or a TranzitDocID that is no number, gives version 0.
    const int tranzitDocId = Params() ? Params()->GetStr(u"TranzitDocID"_s).toInt() : 0;
    OpenFrames(tranzitDocId, ParamIsYes(u"ReadOnly"_s));
    MarkRequiredFields(u"1"_s);
    AfterOpen();
    PrepareChecks();
    // Cleared after the setup steps, so that nothing they marked counts as a user's edit.
    ClearModified();
    setObjectName(objectName() + u"1"_s);
}

void TfrmBaseTranzitView::OpenFrames(int tranzitDocId, bool readOnly)
{
    m_tranzitDocId = tranzitDocId;
    m_readOnly = readOnly;
    ds->Refresh();
}

// Needs neither the editor's pages nor its parameter store, unlike Open. An inactive row gives
// version 0.
void TfrmBaseTranzitView::OpenOnDataSet(TOrderBodyTable &row)
{
    borrow(row);
    OpenFrames(row.Active() ? row.FieldByName(u"tranzit_doc_id"_s).AsInteger() : 0, true);
}

// Frames run in the order they were registered; an exception from one leaves those after it
// unsaved.
void TfrmBaseTranzitView::Save()
{
    for (const TFrameRows &frame : m_frames)
        frame.Save();
}

void TfrmBaseTranzitView::Cancel()
{
    for (const TFrameRows &frame : m_frames)
        frame.Cancel();
}

void TfrmBaseTranzitView::SaveCommitted()
{
    for (const TFrameRows &frame : m_frames)
        frame.SaveCommitted();
    ClearModified();
}

bool TfrmBaseTranzitView::IsModified() const
{
    if (TfrmBaseOrderView::IsModified())
        return true;
    for (const TFrameRows &frame : m_frames)
        if (frame.IsModified())
            return true;
    return false;
}

// The own table goes back before the base's Close runs, or the base would close the lender's row.
// RowIsOpen is false from here on.
void TfrmBaseTranzitView::Close()
{
    tblOrder = m_ownTable;
    ds->SetDataSet(nullptr);
    m_borrowed = nullptr;
    TfrmBaseOrderView::Close();
}

bool TfrmBaseTranzitView::RowIsOpen() const
{
    // m_borrowed is a QPointer and turns null when the row is destroyed, so testing it first keeps
    // a dangling tblOrder from being used.
    return m_borrowed && tblOrder == m_borrowed && m_borrowed->Active() && !m_borrowed->IsEmpty();
}

// An open registration row wins even when its field is empty; the store is asked only when there
// is no such page or its row is closed or empty.
QString TfrmBaseTranzitView::registration(const QString &field, const QString &param) const
{
    if (Views() && Views()->HasView(u"trz_stnd"_s)) {
        const auto *row =
            Views()
                ->ViewByUID(u"trz_stnd"_s)
                .findChild<TOrderBodyTable *>(u"tblOrder"_s, Qt::FindDirectChildrenOnly);
        if (row && row->Active() && !row->IsEmpty())
            return row->GetStr(field);
    }
    return Params() ? Params()->GetStr(param) : QString();
}

QString TfrmBaseTranzitView::RegisteredOriginator() const
{
    return registration(u"originator_code"_s, u"Initiator"_s);
}

QString TfrmBaseTranzitView::RegisteredRecipient() const
{
    return registration(u"recipient_code"_s, u"Receiver"_s);
}

bool TfrmBaseTranzitView::IsAgreed() const
{
    return RowIsOpen() && tblOrder->FieldByName(u"agreed"_s).Text() == u"Y"_s;
}

std::unique_ptr<TOrderBodyTable> OpenAgreementVersion(const QString &table, int tranzitDocId)
{
    auto row = std::make_unique<TOrderBodyTable>();
    // The table component quotes its name: the server knows the table in lower case only.
    row->SetTableName(table.toLower());
    // The key, read-only mode and connection are set before Open, which runs the query with them.
    row->SetKeyCondition(u"tranzit_doc_id"_s, tranzitDocId);
    row->SetReadOnly(true);
    if (DU())
        row->SetConnectionName(DU()->Connection());
    row->Open();
    return row;
}

void MarkPreviousVersionDifferences(TfrmBaseTranzitView &page, int tranzitDocId, int docId)
{
    // The table is a code constant of the document's kind; the ids are bound.
    const QString table = GetAgreementTableOfDoc(docId);
    // Takes the highest id below the given one among the same document's versions. With versions
    // 5, 9 and 12, a call for 12 finds 9, and a call for 5 finds null and returns below.
    const QVariant previous =
        GetSQLValueFmt(u"select max(a.tranzit_doc_id) from "_s + table +
                           u" a inner join tranzit_docs t on a.tranzit_doc_id = t.tranzit_doc_id "
                           "where t.doc_id = :doc_id and t.tranzit_doc_id < :tranzit_doc_id"_s,
                       {{u"doc_id"_s, docId}, {u"tranzit_doc_id"_s, tranzitDocId}});
    bool isNumber = false;
    const int previousId = previous.toInt(&isNumber);
    if (previous.isNull() || !isNumber || previousId <= 0)
        return;
    // Declared before the page that borrows it, so it is destroyed after that page.
    const std::unique_ptr<TOrderBodyTable> row = OpenAgreementVersion(table, previousId);
    const std::unique_ptr<TfrmBaseTranzitView> older = page.NewOfSameClass();
    older->OpenOnDataSet(*row);
    // Both are laid out alike before their controls are compared by place.
    older->resize(page.size());
    MarkFrameDifferences(&page, older.get());
    older->Close();
}

} // namespace tarn
