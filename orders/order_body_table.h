#pragma once

#include <foundation/data/qvt_table.h>

#include <QVariant>

namespace tarn {

// The body table of an order page: the rows of one document (or of another key a page names)
// read through a bound condition, never the whole table, with every edit kept in the change
// log until the page saves. Saving is two steps, so that a document saved in one transaction
// keeps its pending changes when that transaction rolls back: WritePending writes them inside
// the caller's transaction, AcceptWritten forgets them once it has committed. Owned by its
// page; GUI thread.
class TOrderBodyTable : public TQVTADOTable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOrderBodyTable)

public:
    explicit TOrderBodyTable(QObject *parent = nullptr);
    ~TOrderBodyTable() override;

    // The rows to read: column = value. column is a code constant naming a column of the
    // table; the value is bound. Closes the table when the condition changes.
    void SetKeyCondition(const QString &column, const QVariant &value);
    bool HasKeyCondition() const { return !m_keyColumn.isEmpty(); }

    // Posts a pending edit and writes every pending change in one unit (a savepoint of the
    // caller's transaction, else a transaction of its own). The changes stay pending. Throws
    // EDatabaseError (nothing of this table is then kept), and EAbort when a bound control
    // refused its text.
    void WritePending();
    // Reads the rows again, which empties the change log: for after the transaction that
    // WritePending wrote in has committed.
    void AcceptWritten();
    // A row being edited holds a change, or changes wait in the change log (also after a save
    // whose transaction rolled back).
    bool HasPendingChanges() const;

protected:
    TStatement EffectiveStatement() const override;

private:
    QString m_keyColumn;
    QVariant m_keyValue;
};

} // namespace tarn
