#include "lock_list_form.h"

#include "ui_lock_list_form.h"

#include <ui/grid/list_columns.h>

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>

#include <QPushButton>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr std::array<TGridListColumn, 6> kLockColumns{{
    {u"user_name", u"Имя пользователя", 160},
    {u"pc_name", u"Имя компьютера", 130},
    {u"create_date", u"Дата/Время наложения блокировки", 250},
    {u"lock_name", u"Тип блокировки", 200},
    {u"param", u"Параметр", 100},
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
    ui->grdLocks->SetDataSet(m_locks.get());
    ui->pnFilter->SetGrid(ui->grdLocks);
    resize(1040, 420);
    FormCreate();
}

TLockListForm::~TLockListForm() = default;

void TLockListForm::InitData()
{
    TfrmBaseDialog::InitData();
    TQVTQuery &locks = *m_locks;
    locks.Close();
    locks.SetConnectionName(DU()->Connection());
    // A row whose holder is gone is marked: only its removal lets the others in.
    locks.SetSQL(u"select l.*, u.user_name, lt.name as lock_name, case when "_s +
                 LockHolderGoneCondition(u"l"_s) +
                 u" then 'завершен' else '' end as holder_state "
                 u"from locks l, s_users u, lock_types lt "
                 u"where l.user_id = u.user_id and l.lock_type = lt.lock_type "
                 u"order by l.lock_type, l.create_date"_s);
    openLocks();
}

void TLockListForm::openLocks()
{
    m_locks->Close();
    m_locks->Open();
    ShowListColumns(*m_locks, *ui->grdLocks, kLockColumns);
    ui->pnFilter->RebuildEdits();
}

void TLockListForm::btnRemoveLockClick()
{
    TQVTQuery &locks = *m_locks;
    if (!locks.Active() || locks.IsEmpty())
        return;
    if (!AskYes(u"Вы уверены, что требуется снять блокировку ?"_s))
        return;
    ExecSQLFmt(u"delete from locks where lock_id = :lock_id"_s,
               {{u"lock_id"_s, locks.GetStr(u"lock_id"_s)}});
    openLocks();
}

void ShowLockList(QWidget *parent)
{
    TLockListForm window(parent);
    window.exec();
}

} // namespace tarn
