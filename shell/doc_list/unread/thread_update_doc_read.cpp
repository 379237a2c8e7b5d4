#include "thread_update_doc_read.h"

#include <documents/store/doc_list_sql.h>
#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TThreadUpdateDocRead::TThreadUpdateDocRead(std::vector<TUnreadCategory> categories)
    : m_categories(std::move(categories))
{}

TThreadUpdateDocRead::~TThreadUpdateDocRead() = default;

void TThreadUpdateDocRead::Terminate()
{
    // The flag first: a statement that starts after the cancel is not run at all.
    m_terminated.store(true);
    m_canceller.Cancel();
}

// The thread's entry.
void TThreadUpdateDocRead::Execute()
{
    try {
        countCategories();
    } catch (const Exception &e) {
        WriteLog(u"Подсчет непрочитанных документов прерван: "_s + e.Message());
    } catch (const std::exception &e) {
        WriteLog(u"Подсчет непрочитанных документов прерван: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteLog(u"Подсчет непрочитанных документов прерван"_s);
    }
    m_busy.store(false);
    Q_EMIT Finished();
}

void TThreadUpdateDocRead::countCategories()
{
    if (m_terminated.load())
        return;
    // Never the GUI thread's connection: a count may take long, and the GUI's connection may
    // be inside a transaction meanwhile.
    const TWorkerDataModule dataModule({});
    if (dataModule.Connection().isEmpty())
        throw Exception(u"Нет соединения с базой данных"_s);
    const TStatementCancelScope cancellable(m_canceller,
                                            QSqlDatabase::database(dataModule.Connection(), false));
    for (const TUnreadCategory &category : m_categories) {
        if (m_terminated.load())
            return;
        const std::optional<int> count = countUnread(category);
        if (m_terminated.load())
            return;
        Q_EMIT UnreadCountReady(category.doc_category_id, count.value_or(0));
    }
}

// nullopt when the statement failed. The statement is the category's own stored text with
// the read flag added; nothing from outside is put into it.
std::optional<int> TThreadUpdateDocRead::countUnread(const TUnreadCategory &category)
{
    const QString sql = u"select count(*) as c from (%1) as qq where doc_read_ttt = 'N'"_s.arg(
        AddDocReadColumnToSQL(category.SQL_str));
    try {
        TQuerySlot query;
        return query.Open(sql).FieldByName(u"c"_s).AsInteger();
    } catch (const Exception &e) {
        if (!m_terminated.load())
            WriteLogFmt(u"Не удалось подсчитать непрочитанные документы категории %1: %2"_s,
                        category.doc_category_id, e.Message());
        return std::nullopt;
    }
}

} // namespace tarn
