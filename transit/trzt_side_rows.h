#pragma once

#include <orders/order_body_table.h>

#include <QString>

namespace tarn {

// The rows of one side of one agreement version in a table of its own (requisites, licences):
// the body table's key condition on tranzit_doc_id, narrowed to one side's column value.
// Pending changes are written with WritePending inside the page's save and accepted with
// AcceptWritten once it has committed. Owned by its frame; GUI thread.
class TTrztSideRows final : public TOrderBodyTable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrztSideRows)

public:
    explicit TTrztSideRows(QObject *parent = nullptr);
    ~TTrztSideRows() override;

    // Closes and reads table's rows of the version and side; sideColumn is a code constant,
    // both values are bound.
    void OpenSide(const QString &table, int tranzitDocId, const QString &sideColumn,
                  const QString &side);

protected:
    TStatement EffectiveStatement() const override;

private:
    QString m_sideColumn;
    QString m_side;
};

} // namespace tarn
