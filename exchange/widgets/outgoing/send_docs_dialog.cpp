#include "send_docs_dialog.h"

#include "ui_send_docs_dialog.h"

#include <exchange/outgoing/order_sender.h>

#include <documents/store/user_permissions.h>
#include <exchange/mail/transport_type.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ui/forms/wait_cursor.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/list_columns.h>
#include <ui/progress/progress_runner.h>

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPalette>
#include <QScopeGuard>
#include <QScreen>
#include <QMap>
#include <QStyle>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array<TGridListColumn, 3> kOrderColumns{{
    {u"order_kind", u"Тип операции / Тип документа", 250},
    {u"doc_num", u"Рег номер", 90},
    {u"doc_date", u"Дата регистрации", 150},
}};

} // namespace

TSendDocsForm::TSendDocsForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TSendDocsForm>())
    , m_orders(std::make_unique<TQVTQuery>())
{
    ui->setupUi(this);
    m_orders->setObjectName(u"qOrders"_s);
    connect(ui->cbxSendOrders, &QCheckBox::clicked, this, &TSendDocsForm::cbxSendOrdersClick);
    connect(ui->btnSend, &QPushButton::clicked, this, &TSendDocsForm::btnSendClick);
    connect(ui->btHelp, &QPushButton::clicked, this, &TSendDocsForm::btHelpClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_externalSign =
        GetControlVar(u"SYS"_s, u"EXT_SIGN_SEND"_s, u"При отправке требовать внешнюю подпись"_s,
                      u"No"_s)
            .compare(u"NO"_s, Qt::CaseInsensitive) != 0;

    TQVTQuery &orders = *m_orders;
    orders.SetConnectionName(DU()->Connection());
    orders.SetSQL(u"select oc.order_type_id || ' ' || oc.order_name as order_kind, "
                  "d.doc_num, d.doc_date, d.doc_id, d.doc_type "
                  "from doc_order_desc v, documents d, order_codes oc, order_descriptors ods "
                  "where v.doc_id = d.doc_id and v.order_desc_id = ods.order_desc_id "
                  "and ods.order_type_id = oc.order_type_id and d.keep_status = 'WORK' "
                  "and d.doc_status = 'SEND' order by d.doc_id"_s);
    orders.Open();
    for (orders.First(); !orders.Eof(); orders.Next())
        m_listed.append({orders.GetInt(u"doc_id"_s), orders.GetStr(u"doc_num"_s).trimmed(),
                         StrToDocType(orders.GetStr(u"doc_type"_s).trimmed())});
    orders.First();
    TFiltereddxDBGrid &grid = *ui->grdOrders;
    grid.SetDataSet(&orders);
    ShowListColumns(orders, grid, kOrderColumns);
    TGridColumn kind = grid.Column(grid.ColumnOfField(QString::fromUtf16(kOrderColumns[0].FieldName)));
    kind.Sort = TColumnSort::Ascending;
    grid.SetColumn(kind);
    fitColumns();

    const bool any = !orders.IsEmpty();
    ui->cbxSendOrders->setChecked(any);
    ui->cbxSendOrders->setEnabled(any);
    cbxSendOrdersClick();

    GetDocumentsToSend(m_docs);
    QString caption = u"Отправка документов в ЖВТ"_s;
    if (const TOrderSender *sender = GetActiveSender())
        caption += u" ("_s + TransportCaption(sender->TransportKind()) + u')';
    setWindowTitle(caption);
}

TSendDocsForm::~TSendDocsForm() = default;

// The columns show their captions and the first rows' texts whole; the type of a document,
// the longest, takes what room the list has, and the dialog widens for it within the bounds
// FormShow sets.
void TSendDocsForm::fitColumns()
{
    TFiltereddxDBGrid &grid = *ui->grdOrders;
    constexpr int kSampleRows = 50;
    const int total = FitListColumns(grid, kSampleRows);
    const int kindColumn =
        grid.ModelColumnOf(grid.ColumnOfField(QString::fromUtf16(kOrderColumns[0].FieldName)));
    if (kindColumn >= 0)
        grid.horizontalHeader()->setSectionResizeMode(kindColumn, QHeaderView::Stretch);
    const QMargins margins = layout()->contentsMargins();
    const int around = margins.left() + margins.right() + 2 * grid.frameWidth() +
                       (grid.verticalHeader()->isHidden() ? 0
                                                          : grid.verticalHeader()->sizeHint().width()) +
                       grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    if (total + around > width())
        resize(total + around, height());
}

void TSendDocsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QSize size = screen->size();
        setMaximumSize(size.width() * 2 / 3, size.height() * 2 / 3);
    }
}

void TSendDocsForm::cbxSendOrdersClick()
{
    const bool on = ui->cbxSendOrders->isChecked();
    ui->btnSend->setEnabled(on);
    ui->grdOrders->setEnabled(on);
    // The list only shows what goes: no row stands out as chosen.
    QPalette palette = ui->grdOrders->palette();
    const QColor base = QApplication::palette().color(on ? QPalette::Base : QPalette::Button);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Highlight, base);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    ui->grdOrders->setPalette(palette);
}

void TSendDocsForm::btHelpClick()
{
    LogInfoMsg(u"Для отправки файла в ЖВТ необходимо создать и отправить «%1», добавив к нему "
               "нужное вложение."_s.arg(u"Прочий документ"_s));
}

void TSendDocsForm::setBusy(bool busy)
{
    ui->btnSend->setEnabled(!busy && ui->cbxSendOrders->isChecked());
    ui->btnCancel->setEnabled(!busy);
}

void TSendDocsForm::btnSendClick()
{
    // Read as the button is pressed: the right may have been taken away, or the user deleted,
    // while the dialog was open.
    if (const std::optional<QString> refusal = UserPermissionRefusal(u"SENDRECIEVEDOCS"_s)) {
        LogWarningMsg(*refusal);
        return;
    }
    setBusy(true);
    // Whatever the outcome, the buttons come back; an error goes on to the program's handler
    // with the dialog still open.
    const auto restore = qScopeGuard([this] { setBusy(false); });
    m_files.clear();
    // What waits to be sent now: a run that failed took its documents out of the collection,
    // and another clerk may have sent some meanwhile.
    if (ui->cbxSendOrders->isChecked())
        GetDocumentsToSend(m_docs);
    else
        m_docs.Clear();
    if (m_docs.Count() == 0 && m_files.isEmpty()) {
        LogWarningMsg(nothingToSendText());
        return;
    }
    if (ui->cbxSendOrders->isChecked())
        addListedNoLongerWaiting();
    // The test choice lasts until the program ends, background runs included.
    TParamStore &settings = *SettingsStore();
    settings.SetBool(u"TestMessages"_s, ui->cbxSendTestMessage->isChecked());
    if (auto *ini = dynamic_cast<TINIParamStore *>(&settings))
        ini->SetSaveToIni(u"TestMessages"_s, false);
    SendDocumentsWithProgress(GetActiveSender(), m_docs, m_files, false);
    reject();
}

// What became of a listed order: its state now and who moved it there last, or that it is
// gone.
static QString sendDocsListedOrderFate(int docId)
{
    TQuerySlot slot;
    TQVTQuery &doc = slot.Open(
        u"select coalesce(ds.description, d.doc_status) as status, d.keep_status, "
        "(select u.user_name from s_change_log l inner join s_users u on u.user_id = l.user_id "
        "where l.doc_id = d.doc_id and l.event_id = 'CHANGESTATUS' "
        "order by l.log_id desc limit 1) as moved_by "
        "from documents d left join doc_status ds on ds.doc_status = d.doc_status "
        "where d.doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (doc.IsEmpty())
        return u"удален"_s;
    QString fate = doc.GetStr(u"keep_status"_s) == u"WORK"_s
                       ? u"в состоянии «%1»"_s.arg(doc.GetStr(u"status"_s))
                       : u"перенесен в архив"_s;
    if (const QString user = doc.GetStr(u"moved_by"_s); !user.isEmpty())
        fate += u" (пользователь «%1»)"_s.arg(user);
    return fate;
}

// The list is as it was read when the dialog opened: another clerk may have sent the orders
// or taken them back since, and the user must learn that the list no longer holds.
QString TSendDocsForm::nothingToSendText() const
{
    QString text = u"Нечего посылать"_s;
    if (m_listed.isEmpty())
        return text;
    text += u"\rПоручения списка больше не ждут отправки: пока окно было открыто, их "
            "состояние изменили."_s;
    for (const TListedOrder &order : m_listed) {
        text += u"\r№ %1 — %2"_s.arg(order.Number.isEmpty() ? u"(DocID=%1)"_s.arg(order.DocId)
                                                             : order.Number,
                                     sendDocsListedOrderFate(order.DocId));
    }
    return text;
}

void TSendDocsForm::addListedNoLongerWaiting()
{
    // The run claims them like the others and leaves each out naming what became of it, and
    // its box counts them among what the clerk was shown, all in the order the documents were
    // made.
    QMap<int, TDocType> docs;
    for (int i = 0; i < m_docs.Count(); ++i)
        docs.insert(m_docs.Items(i).DocId(), m_docs.Items(i).DocType());
    for (const TListedOrder &order : std::as_const(m_listed)) {
        if (!docs.contains(order.DocId))
            docs.insert(order.DocId, order.Type);
    }
    m_docs.Clear();
    for (auto it = docs.cbegin(); it != docs.cend(); ++it)
        m_docs.Add(it.key(), it.value());
}

// A user deleted elsewhere while his send ran may have lost his server login with it: the run's
// own connection cannot be opened then, and what he reads is his deletion, not the driver's
// words (those go to the log). Returns when he stands, or when that cannot be read.
static void throwIfUserDeleted(const Exception &failure)
{
    std::optional<QString> refusal;
    try {
        refusal = UserActionRefusal();
    } catch (const EDatabaseError &e) {
        // The deletion took his login's access to the database too: that is what he reads (the
        // window tells it from another refusal).
        if (!IsAccessRefusal(e))
            return;
        WriteLog(u"Отправка прервана: "_s + failure.Message());
        throw;
    } catch (const Exception &) {
        return;
    }
    if (!refusal)
        return;
    WriteLog(u"Отправка прервана: "_s + failure.Message());
    throw ERefusal(u"Документы не отправлены: "_s + *refusal);
}

void SendDocumentsWithProgress(TOrderSender *sender, TDocumentCollection &docs,
                               const QStringList &files, bool filesOnly)
{
    TSendRun run(sender, docs, files, filesOnly);
    {
        // The key check may open the crypto session: its questions come before the window.
        const TWaitCursor wait;
        if (!run.Prepare())
            return;
    }
    try {
        RunWithProgress(u"Отправка документов"_s,
                        [&run](TWorkControl &control) { run.Run(&control); });
    } catch (const Exception &e) {
        // The worker's connection may have been cut with its claims standing: this one works,
        // and the clerk's next send must not meet them.
        ReleaseLocksLeftByLostConnections(DU()->Connection());
        if (!e.IsRefusal() && !IsAccessRefusal(e))
            throwIfUserDeleted(e);
        throw;
    }
    run.Report();
}

void ShowSendDocsForm(QWidget *parent)
{
    TSendDocsForm form(parent ? parent : QApplication::activeWindow());
    form.exec();
}

} // namespace tarn
