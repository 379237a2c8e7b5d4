#pragma once

#include <foundation/db/statement_cancel.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace tarn {

// What the counter needs of one category of the document tree, copied from the tree on the
// GUI thread before a pass starts: the tree's nodes belong to the GUI thread.
struct TUnreadCategory
{
    int doc_category_id = 0;
    QString SQL_str; // the category's list statement, stored database content
};

// One pass of the unread-document counter: counts, category after category, the documents of
// each category's list that are unread (documents.doc_read 'N'), on a connection and data
// module of its own, and reports each count by a signal.
//
// Made on the GUI thread, which owns it and frees it once the thread running Execute has ended;
// Execute runs on that thread. Busy and Terminate may be called from any thread. The signals
// are emitted on the counting thread: receivers of another thread get them queued.
class TThreadUpdateDocRead final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TThreadUpdateDocRead)

public:
    explicit TThreadUpdateDocRead(std::vector<TUnreadCategory> categories);
    ~TThreadUpdateDocRead() override;

    // The pass: one category at a time until all are counted or Terminate was called. A
    // category whose statement fails counts 0 (the failure goes to the program log); one cut
    // short by Terminate reports nothing. Everything it throws is logged, nothing escapes.
    void Execute();
    // True from creation until Execute has ended: a pass made but not yet started is busy too.
    bool Busy() const { return m_busy.load(); }
    // Stops the pass before its next category and cancels the statement running now.
    void Terminate();

Q_SIGNALS:
    void UnreadCountReady(int doc_category_id, int count);
    void Finished();

private:
    void countCategories();
    std::optional<int> countUnread(const TUnreadCategory &category);

    const std::vector<TUnreadCategory> m_categories;
    std::atomic<bool> m_busy = true;
    std::atomic<bool> m_terminated = false;
    TStatementCanceller m_canceller;
};

} // namespace tarn
