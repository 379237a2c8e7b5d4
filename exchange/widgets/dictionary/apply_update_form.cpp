/*
 * Lists the dictionary updates and applies them with a running log. A button leads to
 * ApplyUpdates, which takes the lock; applyUnderLock swaps the grid for the memo, applyRows runs
 * the chosen updates one after another, and the list is then read again and UpdatesApplied
 * emitted. TMemoLines carries the log from the worker to the memo. The question about new
 * certificates comes last, after the lock is released.
 */
#include "apply_update_form.h"

#include "ui_apply_update_form.h"

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/log/log_viewer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ui/grid/list_columns.h>
#include <ui/progress/progress.h>
#include <ui/progress/progress_runner.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/dictionary/updater_error.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The names must match fields of the query in OpenUpdates; user_name comes from its join with
// s_users.
constexpr std::array<TGridListColumn, 5> kUpdateColumns{{
    {u"release_date", u"Дата формирования", 150, true},
    {u"apply_date", u"Дата выполнения", 150, true},
    {u"applied", u"Выполнено", 90, true},
    {u"error_str", u"Инф. об ошибках", 200, false},
    {u"user_name", u"Пользователь", 160, true},
}};
} // namespace

// The memo's lines as the dictionary update writes its progress into them, from the GUI
// thread (the preparation) or from the worker that applies: the lines are kept here under a
// lock, and the memo follows them on the GUI thread.
class TMemoLines final : public TLogViewerLines
{
public:
    // Keeps a reference to the memo, which must therefore outlive this object.
    explicit TMemoLines(QPlainTextEdit &memo)
        : m_memo(memo)
    {}
    int Count() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines.size();
    }
    QString Get(int index) const override
    {
        // The bounds check and the read share one lock, so a Clear on another thread cannot shrink
        // the list between them.
        const QMutexLocker lock(&m_mutex);
        if (index < 0 || index >= m_lines.size())
            throw EArgumentError(u"Строка %1 вне списка"_s.arg(index));
        return m_lines.at(index);
    }
    void Put(int index, const QString &line) override
    {
        // The joined text is taken under the lock, but the memo is changed after its release, so
        // slow widget work does not hold up the other thread. The memo's whole text is replaced:
        // Put(1, "x") on a, b, c shows a, x, c.
        QString text;
        {
            const QMutexLocker lock(&m_mutex);
            if (index < 0 || index >= m_lines.size())
                throw EArgumentError(u"Строка %1 вне списка"_s.arg(index));
            m_lines[index] = line;
            text = m_lines.join(u'\n');
        }
        onMemo([text](QPlainTextEdit &memo) { memo.setPlainText(text); });
    }
    // A text of several lines (CR LF) becomes several lines, as in a memo.
    void Add(const QString &line) override
    {
        // "a\r\nb" raises Count by two, so an index meant for Put has to be worked out from Count
        // and not from the number of Add calls. An empty text still adds one empty line, as split
        // returns one empty string for it.
        const QString text = QString(line).replace(u"\r\n"_s, u"\n"_s);
        {
            const QMutexLocker lock(&m_mutex);
            m_lines << text.split(u'\n');
        }
        onMemo([text](QPlainTextEdit &memo) { memo.appendPlainText(text); });
    }
    void Clear()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_lines.clear();
        }
        // Touches the memo directly and not through onMemo, so Clear belongs to the GUI thread;
        // applyUnderLock calls it before any worker starts.
        m_memo.clear();
    }

private:
    // The memo is the GUI thread's: a worker's change reaches it queued, in order.
    template <class F> void onMemo(F change)
    {
        if (IsGuiThread()) {
            change(m_memo);
            return;
        }
        // The queued call takes a copy of change with its text, as the caller's frame is gone by
        // the time it runs. The memo is also the context object, so Qt drops calls still waiting
        // when it is destroyed.
        QPlainTextEdit *memo = &m_memo;
        QMetaObject::invokeMethod(memo, [memo, change] { change(*memo); }, Qt::QueuedConnection);
    }

    QPlainTextEdit &m_memo;
    // Mutable because the const readers Count and Get must lock too.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

namespace {

// Waiting updates in bold, on aqua unless selected.
class TUpdateRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base fills the option from the model first; run later, it could overwrite the font
        // and brush set below.
        QStyledItemDelegate::initStyleOption(option, index);
        // Needs the grid's model to be the TDataSetModel itself. For another model the cast gives
        // null, column stays -1 and the row keeps its plain look.
        const auto *model = qobject_cast<const TDataSetModel *>(index.model());
        const TField *field = model ? model->DataSet()->FindField(u"applied"_s) : nullptr;
        const int column = field ? model->Column(field) : -1;
        if (column < 0 ||
            index.siblingAtColumn(column).data(int(TDataSetModel::Role::Value)).toString() !=
                u"N"_s)
            return;
        // Reached for each cell of a waiting row, since the test reads the "applied" column of the
        // same row, and by its stored code "N", not the shown "Нет".
        option->font.setBold(true);
        if (!(option->state & QStyle::State_Selected))
            option->backgroundBrush = QColor(Qt::cyan);
    }
};

} // namespace

TApplyUpdateForm::TApplyUpdateForm(QWidget *parent)
    : TAbstract_Form(parent)
    , ui(std::make_unique<Ui::TApplyUpdateForm>())
    , m_qrUpdates(std::make_unique<TQVTQuery>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Dialog);
    setWindowTitle(u"Обновление справочников"_s);
    m_qrUpdates->setObjectName(u"qrUpdates"_s);
    // Needs ui->mmLog, which exists only after setupUi.
    m_logLines = std::make_unique<TMemoLines>(*ui->mmLog);
    // setItemDelegate takes no ownership; the grid as parent frees the delegate.
    ui->grdUpdates->setItemDelegate(new TUpdateRowDelegate(ui->grdUpdates));
    ui->grdUpdates->SetDataSet(m_qrUpdates.get());
    ui->btnShowUpdateList->hide();
    connect(ui->btnApplyUpdate, &QPushButton::clicked, this,
            &TApplyUpdateForm::btnApplyUpdateClick);
    connect(ui->btnRepeat, &QPushButton::clicked, this, &TApplyUpdateForm::btnRepeatClick);
    connect(ui->btnShowUpdateList, &QPushButton::clicked, this,
            &TApplyUpdateForm::btnShowUpdateListClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here, where the Ui class and TMemoLines are complete: the header only declares them, and
// unique_ptr cannot delete an incomplete type.
TApplyUpdateForm::~TApplyUpdateForm() = default;

QString TApplyUpdateForm::AppliedText(const QString &applied)
{
    if (applied == u"Y"_s)
        return u"Да"_s;
    if (applied == u"N"_s)
        return u"Нет"_s;
    if (applied == u"E"_s)
        return u"Ошибка"_s;
    // An unknown code is shown as it stands, so a new state remains visible.
    return applied;
}

void TApplyUpdateForm::OpenUpdates()
{
    TQVTQuery &updates = *m_qrUpdates;
    updates.Close();
    updates.SetConnectionName(DU()->Connection());
    // Newest first, with update_id settling equal dates. applyRows relies on this order when it
    // walks from the end.
    updates.SetSQL(u"select ul.*, u.user_name\nfrom s_update_log ul, s_users u\nwhere ul.user_id "
                   u"= u.user_id\norder by ul.release_date desc, update_id desc"_s);
    updates.Open();
    // Set after Open, when the fields are there to be found, and again at each reopening. It
    // changes the shown text; the code below still compares the stored "Y" and "N".
    updates.FieldByName(u"applied"_s).OnGetText = [](const TField &field, bool) {
        return AppliedText(field.AsString());
    };
    ShowListColumns(updates, *ui->grdUpdates, kUpdateColumns);
    ui->pnGrid->setCurrentWidget(ui->grdUpdates);
}

void TApplyUpdateForm::btnApplyUpdateClick()
{
    if (GetSQLValueFmt(u"select count(*) from s_update_log where applied = 'N'"_s, {}).toInt() == 0) {
        ShowInfo(u"Нет ни одного не выполненного обновления!"_s, this);
        return;
    }
    ApplyUpdates(true);
}

void TApplyUpdateForm::btnRepeatClick()
{
    if (GetSQLValueFmt(u"select count(*) from s_update_log where applied = 'Y'"_s, {}).toInt() == 0) {
        ShowInfo(u"Нет не выполненных обновлений!"_s, this);
        return;
    }
    // Repeats the row under the grid's cursor, whatever its state.
    ApplyUpdates(false);
}

void TApplyUpdateForm::btnShowUpdateListClick()
{
    // The one place that enables "Выполнить" and "Повторить" again after a run.
    setListButtonsEnabled(true);
    ui->pnGrid->setCurrentWidget(ui->grdUpdates);
    ui->btnShowUpdateList->hide();
}

void TApplyUpdateForm::setListButtonsEnabled(bool enabled)
{
    ui->btnRepeat->setEnabled(enabled);
    ui->btnClose->setEnabled(enabled);
    ui->btnApplyUpdate->setEnabled(enabled);
}

void TApplyUpdateForm::ApplyUpdates(bool all)
{
    std::unique_ptr<TLock> lock;
    if (AcquireLock(lock, TLockType::DICT_UPDATE))
        applyUnderLock(all);
    // Released before the certificates are offered, so a question left unanswered does not keep
    // others from updating. The offer is made even when the lock was not obtained.
    lock.reset();
    offerCertificates();
}

void TApplyUpdateForm::applyUnderLock(bool all)
{
    setListButtonsEnabled(false);
    m_logLines->Clear();
    ui->pnGrid->setCurrentWidget(ui->mmLog);
    // Runs on each way out, also when OpenUpdates below throws, so the window cannot be left with
    // "Закрыть" disabled.
    const auto after = qScopeGuard([this] {
        HideProgress();
        ui->btnApplyUpdate->setEnabled(false);
        // The window may close over the log: the list need not be shown again first.
        ui->btnClose->setEnabled(true);
        ui->btnShowUpdateList->show();
    });
    TQVTQuery &updates = *m_qrUpdates;
    // Reopening the query loses the current row, so its id is kept to find it again. An empty list
    // leaves the value invalid and the search is skipped.
    const QVariant position = updates.IsEmpty() ? QVariant() : updates.GetValue(u"update_id"_s);
    // An exception leaves applyRows at once: updates after the failed one are not tried and stay
    // waiting.
    try {
        applyRows(all);
    } catch (const EUpdaterError &error) {
        ShowWarning(error.Message(), this);
    } catch (const Exception &error) {
        m_logLines->Add(u"Из-за произошедшего сбоя не было выполнено\r\nобновление НИ ОДНОГО "
                        u"справочника из обновления.\r\nСообщение об ошибке:\r\n"_s +
                        error.Message());
    }
    // Reopened after a failure too: the failed row is marked "E" by then.
    OpenUpdates();
    // OpenUpdates has just brought the grid to the front; the memo goes back so that the user can
    // read the log.
    ui->pnGrid->setCurrentWidget(ui->mmLog);
    if (position.isValid())
        updates.Locate(u"update_id"_s, position);
    // Directly connected slots run here, still under the lock and before the guard hides the
    // progress window.
    Q_EMIT UpdatesApplied();
}

void TApplyUpdateForm::applyRows(bool all)
{
    TQVTQuery &updates = *m_qrUpdates;
    // The ids are gathered first, so applying does not depend on where the query's cursor stands.
    QList<int> chosen;
    if (all) {
        // Walks the newest-first list backwards to apply the oldest first: rows 12 "N", 11 "Y", 10
        // "N" give 10, then 12.
        for (updates.Last(); !updates.Bof(); updates.Prior())
            if (updates.GetStr(u"applied"_s) == u"N"_s)
                chosen.append(updates.GetInt(u"update_id"_s));
    } else if (!updates.IsEmpty()) {
        chosen.append(updates.GetInt(u"update_id"_s));
    }
    for (const int updateId : std::as_const(chosen)) {
        // The questions here; the tables on a worker behind the progress window. A cancel
        // lets the update under way finish (each is one transaction) and stops before the next.
        TDictionaryUpdateRun run(updateId, m_logLines.get());
        // False skips this update alone; the loop goes on to the next one.
        if (!run.Prepare())
            continue;
        // True means the user cancelled, which ends the whole series. The worker uses run by
        // reference, so its work must be over before this call returns.
        if (RunWithProgress(u"Обновление справочников"_s,
                            [&run](TWorkControl &) { run.Apply(); }))
            return;
    }
}

// Certificates an update brought reach the local list only when the crypto library starts
// again.
void TApplyUpdateForm::offerCertificates()
{
    // With the crypto library not initialized the flag is left set, so the offer can still come
    // after a later update.
    TCryptoManager *crypto = CryptoManager();
    TParamStore *settings = SettingsStore();
    if (!crypto || !settings || !crypto->IsInitialized() ||
        !settings->GetBool(u"DictCertsApply"_s))
        return;
    // Cleared before the question, so the user is asked once and "Нет" is not followed by the same
    // question next time.
    settings->SetBool(u"DictCertsApply"_s, false);
    if (!LogYesNoMsg(u"Полученные сертификаты будут внесены в локальный справочник сертификатов "
                     u"после инициализацию криптобиблиотеки. \rЧтобы сделать это сейчас, нажмите "
                     u"\"Да\", чтобы отложить инициализацию, нажмите \"Нет\""_s,
                     this))
        return;
    crypto->Uninitialize();
    crypto->Initialize(true, true);
}

void ShowApplyUpdateForm(std::function<void()> refresh)
{
    // Held by unique_ptr until shown: if OpenUpdates throws, the window is freed and refresh is
    // not called.
    auto window = std::make_unique<TApplyUpdateForm>();
    window->OpenUpdates();
    if (refresh) {
        // This connection copies refresh and the next one moves it away, so their order matters.
        // The second uses qApp as context because the window itself is being destroyed when it
        // fires.
        QObject::connect(window.get(), &TApplyUpdateForm::UpdatesApplied, window.get(), refresh);
        // Closed, applied or not: the caller's view is read again once the window is gone.
        QObject::connect(window.get(), &QObject::destroyed, qApp, std::move(refresh));
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    // The window lives on by itself; its close frees it.
    window.release()->show();
}

} // namespace tarn
