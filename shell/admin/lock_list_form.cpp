#include "lock_list_form.h"

#include "ui_lock_list_form.h"

#include <ui/grid/list_columns.h>

#include <foundation/data/qvt_query.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QPushButton>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The holder's state of a deleted user's row, and the reason its removal gives.
static constexpr char16_t kDeletedHolderState[] = u"пользователь удален";

static constexpr std::array<TGridListColumn, 6> kLockColumns{{
    {u"user_name", u"Имя пользователя", 160},
    {u"pc_name", u"Имя компьютера", 130},
    {u"create_date", u"Дата/Время наложения блокировки", 250},
    {u"lock_name", u"Тип блокировки", 200},
    {u"param_text", u"Параметр", 180},
    {u"holder_state", u"Сеанс владельца", 150},
}};

TLockListForm::TLockListForm(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TLockListForm>())
    , m_locks(std::make_unique<TQVTQuery>())
{
    ui->setupUi(pnBody());
    setObjectName(u"LockListForm"_s);
    setWindowTitle(u" Наложенные блокировки"_s);
    m_locks->setObjectName(u"qLocks"_s);
    if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->hide();
    if (auto *cancel = findChild<QPushButton *>(u"btCancel"_s))
        cancel->setText(u"Закрыть"_s);
    m_btnRemoveLock = new QPushButton(u"Снять блокировку"_s, this);
    m_btnRemoveLock->setObjectName(u"btnRemoveLock"_s);
    m_btnRemoveLock->setAutoDefault(false);
    AddBottomWidget(m_btnRemoveLock, TBottomSide::Left);
    connect(m_btnRemoveLock, &QPushButton::clicked, this, &TLockListForm::btnRemoveLockClick);
    m_btnRefresh = new QPushButton(u"Обновить"_s, this);
    m_btnRefresh->setObjectName(u"btnRefresh"_s);
    m_btnRefresh->setAutoDefault(false);
    AddBottomWidget(m_btnRefresh, TBottomSide::Left);
    connect(m_btnRefresh, &QPushButton::clicked, this, &TLockListForm::btnRefreshClick);
    ui->grdLocks->SetDataSet(m_locks.get());
    ui->pnFilter->SetGrid(ui->grdLocks);
    resize(1160, 420);
    FormCreate();
}

TLockListForm::~TLockListForm() = default;

void TLockListForm::InitData()
{
    TfrmBaseDialog::InitData();
    TQVTQuery &locks = *m_locks;
    locks.Close();
    locks.SetConnectionName(DU()->Connection());
    // A row whose holder is gone is marked: only its removal lets the others in. A deleted
    // user's rows stop nobody, and say why they may go. The file database knows no sessions:
    // the state of the others stays empty there.
    const QString running = CurrentDBKind() == TDBKind::PostgreSQL
                                ? u"when "_s + LockHolderGoneCondition(u"l"_s) +
                                      u" then 'завершен' else 'работает'"_s
                                : u"else ''"_s;
    const QString state = u"case when "_s + LockHolderDeletedCondition(u"l"_s) + u" then '"_s +
                          QString::fromUtf16(kDeletedHolderState) + u"' "_s + running + u" end"_s;
    // An edit lock or a send's claim holds a document's id: the clerk reads the document's
    // number and type instead.
    locks.SetSQL(u"select l.*, u.user_name, lt.name as lock_name, "_s + state +
                 u" as holder_state, case when d.doc_id is null then l.param "
                 u"else '№ ' || coalesce(d.doc_num, '') || ', ' || "
                 u"coalesce(dt.description, d.doc_type) || coalesce(' ' || ods.order_type_id, '') "
                 u"end as param_text "
                 u"from locks l join s_users u on l.user_id = u.user_id "
                 u"join lock_types lt on l.lock_type = lt.lock_type "
                 u"left join documents d on l.lock_type in ('DOC_EDIT', 'DOC_SEND') "
                 u"and cast(d.doc_id as varchar(20)) = l.param "
                 u"left join doc_types dt on dt.doc_type = d.doc_type "
                 u"left join orders o on o.doc_id = d.doc_id "
                 u"left join order_descriptors ods on ods.order_desc_id = o.order_desc_id "
                 u"order by l.lock_type, l.create_date"_s);
    openLocks();
}

void TLockListForm::openLocks()
{
    m_locks->Close();
    m_locks->Open();
    ShowListColumns(*m_locks, *ui->grdLocks, kLockColumns);
    FitListColumns(*ui->grdLocks, 50);
    ui->pnFilter->RebuildEdits();
}

// The locks that guard a run while it works: a send's claims, sending and receiving, the
// background mode.
static bool guardsARun(TLockType kind)
{
    return kind == TLockType::DOC_SEND || kind == TLockType::RECEIVE_SEND ||
           kind == TLockType::ONLINE;
}

void TLockListForm::btnRemoveLockClick()
{
    TQVTQuery &locks = *m_locks;
    if (!locks.Active() || locks.IsEmpty())
        return;
    const TLockRec lock{locks.GetStr(u"lock_id"_s), LockTypeByName(locks.GetStr(u"lock_type"_s)),
                        locks.GetInt(u"user_id"_s), locks.GetStr(u"pc_name"_s)};
    // Asked now, not as the list was read: the holder may have ended or come back since, or
    // been deleted.
    if (IsLockHolderDeleted(lock)) {
        if (AskYes(u"Блокировку «%1» держит пользователь «%2», а он удален: его программа больше "
                   "не работает с базой данных. Снять блокировку?"_s.arg(
                       locks.GetStr(u"lock_name"_s), locks.GetStr(u"user_name"_s)))) {
            removeLock(lock.LockId, QString::fromUtf16(kDeletedHolderState));
        }
        return;
    }
    const bool working = CurrentDBKind() == TDBKind::PostgreSQL && !IsLockHolderGone(lock);
    const QString holder =
        u"программа пользователя \"%1\" на компьютере \"%2\", которая "
        "сейчас работает с базой данных"_s.arg(locks.GetStr(u"user_name"_s), lock.ComputerName);
    if (working && guardsARun(lock.Kind)) {
        ShowWarning(u"Блокировку «%1» снять нельзя: ее держит %2. Блокировка охраняет ее идущую "
                    "работу и будет снята, когда эта работа закончится."_s.arg(
                        locks.GetStr(u"lock_name"_s), holder));
        openLocks();
        return;
    }
    if (working && lock.Kind == TLockType::CONNECT) {
        // The session lock keeps the database from being updated under a working program.
        if (!Confirm(u"Блокировку «%1» держит %2. Без нее базу данных можно будет обновлять, "
                     "пока эта программа работает, и ее работа может быть нарушена. Снять "
                     "блокировку?"_s.arg(locks.GetStr(u"lock_name"_s), holder)))
            return;
    } else if (!AskYes(u"Вы уверены, что требуется снять блокировку ?"_s)) {
        return;
    }
    removeLock(lock.LockId, {});
}

void TLockListForm::removeLock(const QString &lockId, const QString &reason)
{
    try {
        ExecSQLFmt(u"delete from locks where lock_id = :lock_id"_s, {{u"lock_id"_s, lockId}});
    } catch (const EDatabaseError &e) {
        // The holder's session is inside a transaction that holds the row (its save checks that
        // the lock stands), and may hang there: waited for within the bound on row waits.
        if (!IsRowWaitEnded(e))
            throw;
        WriteLog(u"Блокировка %1 не снята: ее запись занята: %2"_s.arg(lockId, e.Detail()));
        ShowWarning(u"Блокировка не снята: программа, которая ее держит, сейчас работает с ней, "
                    "и ее запись занята дольше %1 с. Попробуйте снять блокировку позже."_s.arg(
                        TServerWaitBound::RowWaitSeconds()));
        openLocks();
        return;
    }
    WriteLog(reason.isEmpty() ? u"Снята блокировка %1"_s.arg(lockId)
                              : u"Снята блокировка %1: %2"_s.arg(lockId, reason));
    openLocks();
}

void TLockListForm::btnRefreshClick()
{
    openLocks();
}

void ShowLockList(QWidget *parent)
{
    TLockListForm window(parent);
    window.exec();
}

} // namespace tarn
