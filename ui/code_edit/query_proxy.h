#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

namespace tarn {

class TSqlDataSet;

// The kinds of lookup query a code edit can use. All of them run on a QtSql connection: the
// BDE kind is the logged TAleQuery, the others a plain SQL dataset.
enum class TCodeEditDatasetType { cedtUndefined, cedtBDE, cedtADO, cedtODAC };

// The lookup query of a code edit and what it is made of: the kind, the connection name, the
// SQL text and the values bound into it. The text and values are kept here and copied into the
// query at every opening, so a statement never holds a typed value. At most one query exists,
// of the current kind; changing the kind makes a new one. Owned by its code edit; GUI thread.
class TQueryProxy final
{
public:
    TQueryProxy();
    ~TQueryProxy();
    Q_DISABLE_COPY_MOVE(TQueryProxy)

    TCodeEditDatasetType DatasetType() const { return m_type; }
    void SetDatasetType(TCodeEditDatasetType type);
    // Fixes an undefined kind once the owner's settings are in: the QtSql dataset.
    void Loaded();

    // The QtSql connection of the lookup; empty: the calling thread's data module connection.
    const QString &Connection() const { return m_connection; }
    void SetConnection(const QString &connectionName) { m_connection = connectionName; }

    const QString &SQLText() const { return m_sql; }
    const QVariantMap &SQLArgs() const { return m_args; }
    // Closes the query; args are bound to the ":name" parameters of text at every opening.
    void SetSQLText(const QString &text, const QVariantMap &args = {});

    // The query; throws Exception "Must define DatasetType" while the kind is undefined.
    TSqlDataSet &DataSet() const;
    bool Active() const;
    // Opens the query unless it is open already. Nothing happens when the kind is undefined,
    // there is no connection or the text holds nothing but blanks and line breaks. Errors of
    // the database propagate (EDatabaseError).
    void Open();
    void Close();

private:
    QString connectionName() const;

    TCodeEditDatasetType m_type = TCodeEditDatasetType::cedtUndefined;
    QString m_connection;
    QString m_sql;
    QVariantMap m_args;
    std::unique_ptr<TSqlDataSet> m_query;
};

} // namespace tarn
