#pragma once

#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>

#include <tests/support/test_databases.h>

#include <QString>
#include <QWidget>

#include <memory>

namespace tarn::test {

// A form with widgets bound to the rows of a scratch table "probe" in a temporary SQLite
// database: id 1 holds name "Иванов", code "А-17", born 1980-05-17 and flag 1; id 2 holds
// only nulls. The dataset is open on id 1, browsing. For the thread that made it.
class BoundForm
{
public:
    BoundForm();
    ~BoundForm();
    Q_DISABLE_COPY_MOVE(BoundForm)

    QSqlDatabase Db() const { return m_db.db(); }
    TSqlDataSet &DataSet() const { return *m_set; }
    TFieldBinder &Binder() const { return *m_binder; }
    QWidget &Form() { return m_form; }
    TField &Field(const QString &name) const { return m_set->FieldByName(name); }

    // A new widget on parent (the form when null), bound to fieldName.
    template <typename TWidget> TWidget *Bound(const QString &fieldName, QWidget *parent = nullptr)
    {
        auto *widget = new TWidget(parent ? parent : &m_form);
        m_binder->Bind(widget, fieldName);
        return widget;
    }

private:
    TempSqliteDatabase m_db;
    QWidget m_form;
    std::unique_ptr<TSqlDataSet> m_set;
    std::unique_ptr<TFieldBinder> m_binder;
};

} // namespace tarn::test
