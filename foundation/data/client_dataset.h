#pragma once

#include <foundation/data/sql_dataset.h>
#include <foundation/text/bcd.h>

#include <QList>
#include <QStringList>

namespace tarn {

// A dataset whose changes wait in memory until ApplyUpdates: rows are read once, edited,
// inserted and deleted freely, and written back together. Finds Cyrillic texts by the
// program's own rules. Owned by its parent or creator; one thread.
class TQVTClientDataSet : public TSqlDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQVTClientDataSet)

public:
    explicit TQVTClientDataSet(QObject *parent = nullptr);
    ~TQVTClientDataSet() override;

    // Texts holding Cyrillic letters are searched from the first row: with CaseInsensitive and
    // PartialKey the key may stand anywhere in the upper-cased text, with PartialKey alone
    // anywhere as it is, otherwise the texts must be equal (ignoring case when asked). When
    // nothing matches the cursor is left past the last row. Other keys: the dataset's locate.
    bool Locate(const QString &keyFields, const QVariant &keyValues,
                TLocateOptions options = {}) override;
};

// A client dataset fed by its own SQL statement on a named connection; its changes are written
// back into the key fields' table with only the key in the WHERE clause.
class TQVTADOClientDataSet : public TQVTClientDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQVTADOClientDataSet)

public:
    explicit TQVTADOClientDataSet(QObject *parent = nullptr);
    ~TQVTADOClientDataSet() override;

    // Names of the key fields: used for updates, in the WHERE clause and as the key.
    QStringList KeyFields;
    // Pairs of a table's column name and the dataset's field name for fields renamed in the
    // statement ("column, field, column, field, ..."), so they are written under the column.
    QStringList RenamedFields;

    void SetConnection(const QString &connectionName) { SetConnectionName(connectionName); }
    QString GetSQL() const { return SQL(); }

    // Closes, takes connection, text and key fields, and opens (OpenData).
    void OpenSQL(const QString &sql, const QString &connectionName, const QStringList &keyFields);
    // Opens, fetching every row, and marks the key fields.
    void OpenData();
    // When open: drops every pending change, then reads the rows again.
    void Reload();

protected:
    void Opened() override;
    void BeforeApply() override;
    void WriteChange(TRowChange &change) override;

private:
    void applyRenamedFields();
};

// Writes the pending changes of every dataset of sets, in rounds, all in one transaction of the
// calling thread's connection (foundation/dm/dataset_apply, where it is made): rows that depend
// on rows of another dataset (details inserted before their master) go through once their
// master is in. A round in which nothing fails ends the work. Failures still there after the
// third round throw "Проблемы с обновлением CDS данных. \n" with the last error; then nothing
// is written and every change stays pending in every dataset, so a retry writes each row once.
// Inside a caller's transaction the logs are cleared only when it commits.
void ApplyClientDataSetUpdates(const QList<TQVTADOClientDataSet *> &sets);
// True when any of the datasets has pending changes.
bool ClientDataSetsChanged(const QList<TQVTADOClientDataSet *> &sets);

// Field getters by name; a missing field throws EDatabaseError.
int GetFieldInt(const TDataSet &dataSet, const QString &name);
QString GetFieldStr(const TDataSet &dataSet, const QString &name);
QDateTime GetFieldDateTime(const TDataSet &dataSet, const QString &name);
TBcd GetFieldBCD(const TDataSet &dataSet, const QString &name);

} // namespace tarn
