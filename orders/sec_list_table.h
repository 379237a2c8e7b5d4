#pragma once

#include "order_body_table.h"

#include <QString>

namespace tarn {

// The rows of one securities list: order_sec of a document and, where a page keeps several
// lists, of one direction (sec_dir), in the order they were added, with the column short_name
// that the list fills from the securities directory (read as null, never written). Values are
// bound; pending changes are written and accepted as TOrderBodyTable's. Owned by its list; GUI
// thread.
class TSecListTable final : public TOrderBodyTable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSecListTable)

public:
    explicit TSecListTable(QObject *parent = nullptr);
    ~TSecListTable() override;

    // The document and direction (empty: every row of the document); closes the table when
    // they change.
    void SetLines(int docId, const QString &secDir);

protected:
    TStatement EffectiveStatement() const override;

private:
    int m_docId = 0;
    QString m_secDir;
};

} // namespace tarn
