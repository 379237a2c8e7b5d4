#include "doc_lock.h"

#include "document_manager.h"

#include <foundation/data/db_kind.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TMultiLock &GetDocLocks()
{
    // The exchange thread runs transitions too; a lock row belongs to the thread whose
    // connection inserted it.
    thread_local TMultiLock locks;
    return locks;
}

TDocLockScope::TDocLockScope(int docId, bool active)
    : m_active(active)
    , m_granted(GetDocLocks().Lock(TLockType::DOC_EDIT, QString::number(docId), active))
{
}

TDocLockScope::~TDocLockScope()
{
    if (m_granted)
        GetDocLocks().Unlock(m_active);
}

QString HeldDocLockId(int docId)
{
    const TLock *held = GetDocLocks().Held();
    if (!held || held->Kind() != TLockType::DOC_EDIT || held->Param() != QString::number(docId))
        return {};
    return held->LockId();
}

// Rows read to decide a write are kept from changing until it commits; the file database
// writes one transaction at a time anyway.
static QString docLockRowsHeld()
{
    return CurrentDBKind() == TDBKind::PostgreSQL ? u" for update"_s : QString();
}

// " у пользователя "X" на компьютере "Y"" for each document lock or send's claim standing on the
// document.
static QString docLockHolders(int docId)
{
    QString holders;
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(u"select user_id, pc_name from locks where lock_type in "
                                "('DOC_EDIT', 'DOC_SEND') and param = :param order by lock_no"_s,
                                {{u"param"_s, QString::number(docId)}});
    for (rows.First(); !rows.Eof(); rows.Next()) {
        holders += u"\r \""_s + GetLockUserName(rows.GetInt(u"user_id"_s)) +
                   u"\" на компьютере \""_s + rows.GetStr(u"pc_name"_s) + u'"';
    }
    return holders;
}

std::optional<QString> DocWriteRefusal(int docId, const QString &lockId, TDocWrite write)
{
    const QString verb = write == TDocWrite::Save ? u"сохранен"_s : u"удален"_s;
    QString number;
    {
        TQuerySlot document;
        document.Open(u"select doc_num from documents where doc_id = :doc_id"_s + docLockRowsHeld(),
                      {{u"doc_id"_s, docId}});
        if (IsEmptyDS(document.Query()))
            return u"Документ (DocID=%1) не %2: его больше нет в базе данных, он удален другим "
                   "пользователем"_s.arg(QString::number(docId), verb);
        number = document->GetStr(u"doc_num"_s).trimmed();
    }
    const QString head = u"Документ № %1 не %2: "_s.arg(number, verb);
    if (lockId.isEmpty()) {
        const QString holders = docLockHolders(docId);
        if (holders.isEmpty())
            return std::nullopt;
        return head + u"его изменяет другой пользователь:"_s + holders;
    }
    {
        TQuerySlot lock;
        lock.Open(u"select lock_id from locks where lock_id = :lock_id"_s + docLockRowsHeld(),
                  {{u"lock_id"_s, lockId}});
        if (!IsEmptyDS(lock.Query()))
            return std::nullopt;
    }
    // What the user can do next depends on the window: a save's is still open with the typed
    // data, a discard's has closed and the document stays for whoever holds it now.
    const QString advice = write == TDocWrite::Save
                               ? u"Введенные данные остались в окне; закройте его без сохранения "
                                 "и откройте документ снова"_s
                               : u"Окно документа закрыто, а сам документ остался в списке "
                                 "документов"_s;
    const QString holders = docLockHolders(docId);
    return head +
           u"блокировка документа, под которой он был открыт, снята (например, в окне «Снятие "
           "блокировок»), и документ мог измениться у другого пользователя. "_s +
           advice +
           (holders.isEmpty() ? QString()
                              : u".\rСейчас документ изменяется у пользователя:"_s + holders);
}

} // namespace tarn
