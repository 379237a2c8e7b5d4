#pragma once

#include <foundation/data/dataset.h>

#include <QList>
#include <QVariant>

namespace tarn {

// A dataset of declared fields whose rows live only in memory: fields are declared while it is
// closed, Open makes it empty, rows are appended (or edited and deleted) and stay until it
// closes. For lists made by the program itself (a dataset's field structure, an error list).
// Owned by its parent or creator; one thread.
class TMemoryDataSet : public TDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMemoryDataSet)

public:
    explicit TMemoryDataSet(QObject *parent = nullptr);
    ~TMemoryDataSet() override;

    // Declares one more field; size: characters of a text field. Throws EDatabaseError while
    // the dataset is open.
    void AddField(const QString &name, TFieldType type, int size = 0, bool required = false);
    // Appends a row of values in field order (missing ones null) and makes it current; opens
    // the dataset first when it is closed. Goes through Append and Post, so the dataset's and
    // the fields' checks and events apply.
    void AppendRecord(const QList<QVariant> &values);

protected:
    QList<TFieldDef> InternalOpen() override;
    // The rows are the store: a posted or deleted row has nowhere else to go.
    void WriteChange(TRowChange &) override {}

private:
    QList<TFieldDef> m_defs;
};

} // namespace tarn
