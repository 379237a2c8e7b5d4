/*
 * Fills a scratch table, opens a dataset over it and hands that dataset to the binder, each step
 * resting on the one before.
 */
#include "bound_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

BoundForm::BoundForm()
{
    const QString created = CreateScratchTable(
        m_db.db(), u"probe"_s,
        u"id integer primary key, name varchar(40), code varchar(10), born date, flag integer"_s);
    EXPECT_EQ(created, QString());
    EXPECT_EQ(ExecSql(m_db.db(), u"insert into probe values (1, 'Иванов', 'А-17', "
                                 "'1980-05-17', 1), (2, null, null, null, null)"_s),
              QString());
    m_set = std::make_unique<TSqlDataSet>();
    m_set->SetConnectionName(m_db.connectionName());
    m_set->SetSQL(u"select * from probe order by id"_s);
    m_set->Open();
    m_binder = std::make_unique<TFieldBinder>(m_set.get());
}

// Members go in reverse order: binder, dataset, form with its widgets, database last.
BoundForm::~BoundForm() = default;

} // namespace tarn::test
