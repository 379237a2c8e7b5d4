#pragma once

#include <orders/base_order_view.h>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tarn {

class TOrderBodyTable;

// The base of the agreement pages. The body row of the version being edited belongs to the
// agreement text page "trz_agr_text", which opens, saves and closes it; these pages borrow it
// (tblOrder points at it once the page opened) and only show and edit its fields. A page of an
// older version (the history window, the marking of changes) is shown read-only on a row its
// maker opened and owns.
//
// The page's own body table is never opened: while nothing is borrowed, and again from Close,
// tblOrder points at it, so the operations of the base (Close from its destructor too) never
// close a row this page does not own. GUI thread.
class TfrmBaseTranzitView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseTranzitView)

public:
    explicit TfrmBaseTranzitView(QWidget *parent = nullptr);
    ~TfrmBaseTranzitView() override;

    static bool AppliesToDocType(TDocType docKind);

    // Borrows the body row of the page "trz_agr_text" (which must come first: Exception "Форма
    // "trz_agr_text" не найдена" otherwise; its BodyTable) and sets the page up on it; no defaults
    // are written here, Activate writes them.
    void Open(int docId) override;
    // The row is saved, dropped and accepted by the agreement text page; these save, drop and
    // accept the rows of the page's frames (AddFrameRows).
    void Save() override;
    void Cancel() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;

    // Sets the frames up on the row tblOrder points at; pages call the base first.
    virtual void OpenFrames(int tranzitDocId, bool readOnly);
    // Shows a version on row, read-only: the row belongs to the caller and must outlive the
    // page or be followed by Close.
    virtual void OpenOnDataSet(TOrderBodyTable &row);
    // A page of the same class, without owner, for the previous version of the agreement.
    virtual std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const = 0;

    // The version the page shows and whether it was set up read-only.
    int TranzitDocId() const { return m_tranzitDocId; }
    bool FramesReadOnly() const { return m_readOnly; }

protected:
    // A frame that keeps pending rows of its own (Save inside the editor's transaction,
    // SaveCommitted after it, Cancel, IsModified); the frame is a child of the page.
    template <class TFrame> void AddFrameRows(TFrame &frame)
    {
        m_frames.push_back({[&frame] { frame.Save(); }, [&frame] { frame.SaveCommitted(); },
                            [&frame] { frame.Cancel(); }, [&frame] { return frame.IsModified(); }});
    }
    // The page's caption (the tab's text).
    virtual QString PageCaption() const = 0;
    // The sending and the receiving participant of the transit registration: its page's row
    // ("trz_stnd"), else what the editor's store holds ("Initiator", "Receiver").
    QString RegisteredOriginator() const;
    QString RegisteredRecipient() const;
    // The body row's field is "Y".
    bool IsAgreed() const;
    // tblOrder points at a row that is open.
    bool RowIsOpen() const;

private:
    void borrow(TOrderBodyTable &row);
    QString registration(const QString &field, const QString &param) const;

    struct TFrameRows
    {
        std::function<void()> Save;
        std::function<void()> SaveCommitted;
        std::function<void()> Cancel;
        std::function<bool()> IsModified;
    };

    std::vector<TFrameRows> m_frames;
    TOrderBodyTable *m_ownTable = nullptr; // child, never opened
    QPointer<TOrderBodyTable> m_borrowed;  // not owned
    int m_tranzitDocId = 0;
    bool m_readOnly = true;
};

// Marks on page the controls whose text differs from the version before tranzitDocId of the
// agreement docId: the newest older version is shown read-only on a page of the same class and
// the two are compared. Nothing without an older version. Calling thread's data module.
void MarkPreviousVersionDifferences(TfrmBaseTranzitView &page, int tranzitDocId, int docId);

// The body row of one version of an agreement, read-only: the table of the document's kind
// (GetAgreementTableName, any letter case) keyed by tranzit_doc_id. Owned by the caller.
std::unique_ptr<TOrderBodyTable> OpenAgreementVersion(const QString &table, int tranzitDocId);

} // namespace tarn
