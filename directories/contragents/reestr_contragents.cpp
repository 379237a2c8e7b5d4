/*
 * Binds the batch to the contragents tables and tracks the open directory through a file-level
 * pointer that construction sets and destruction restores.
 */
#include "reestr_contragents.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {
TDbReestrContragents *g_openContragents = nullptr;
}

TDbReestrContragents *OpenReestrContragents()
{
    return g_openContragents;
}

TDbReestrContragents::TDbReestrContragents(const QString &connectionName)
    : TPersonDirectoryBatch({u"contragents"_s,
                             u"select * from contragents order by person_code"_s,
                             u"contragent_id"_s, u"DR"_s, u"contragentaccounts"_s,
                             u"contragent_acc_id"_s},
                            connectionName)
    , m_previous(g_openContragents)
{
    g_openContragents = this;
}

TDbReestrContragents::~TDbReestrContragents()
{
    // Nested objects must go in reverse order of creation: the saved pointer is put back
    // unconditionally.
    g_openContragents = m_previous;
}

} // namespace tarn
