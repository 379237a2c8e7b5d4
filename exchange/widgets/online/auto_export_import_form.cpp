/*
 * Drives the automatic exchange from a small window. Start takes the AUTO_IE lock, copies the
 * settings into the monitor and the engine and starts the monitor; its waiter then reports through
 * DoBegin, DoEnd, DoError, DoCount and DoText, which update the labels and two log files. The lock
 * is kept until Stop, and the window refuses to close while the monitor runs.
 * ShowAutoExportImportForm holds its caller in a local event loop until the window reports Closed.
 */
#include "auto_export_import_form.h"

#include "ui_auto_export_import_form.h"

#include <documents/lookups/program_flags.h>
#include <documents/services/flasher_services.h>
#include <exchange/online/auto_ie_engine.h>
#include <exchange/online/auto_ie_monitor.h>
#include <exchange/online/auto_ie_params.h>
#include <foundation/dm/locks.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Must equal the name the waiter passes for the import; events under another name are shown as
// export.
static constexpr char16_t kImportName[] = u"TAutoImport";

static void stopFlasher()
{
    // The service may be unset, in which case there is nothing to stop.
    if (const auto &stop = FlasherServices().StopAppFlasher)
        stop();
}

static std::unique_ptr<TTarnLogFile> openAutoIELog(const QString &root, const QString &name)
{
    auto log = std::make_unique<TTarnLogFile>();
    log->SetLogLevel(1);
    log->SetFileName(WithTrailingSlash(root) + name);
    return log;
}

TAutoExportImportForm::TAutoExportImportForm(TAutoImportParts parts, TAutoIEEngine &engine,
                                             QWidget *parent)
    : TAbstract_Form(parent)
    , ui(std::make_unique<Ui::TAutoExportImportForm>())
    , m_monitor(new TAutoIEMonitor(std::move(parts), engine, this))
    , m_engine(engine)
{
    ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    connect(ui->btnStart, &QPushButton::clicked, this, &TAutoExportImportForm::btnStartClick);
    connect(ui->btnStop, &QPushButton::clicked, this, &TAutoExportImportForm::btnStopClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    FormCreate();
}

TAutoExportImportForm::~TAutoExportImportForm()
{
    // A window freed while the mode runs stops it first: the thread reports to this window.
    if (m_monitor->Running())
        m_monitor->Stop();
}

void TAutoExportImportForm::FormCreate()
{
    // The callbacks are set before the first start, so no event of a run is missed. They capture
    // this window, which is why the destructor stops a running monitor.
    TExchangerEventsWaiter &waiter = m_monitor->Waiter();
    waiter.OnBegin = [this](const QString &exchanger) { DoBegin(exchanger); };
    waiter.OnEnd = [this](const QString &exchanger) { DoEnd(exchanger); };
    // In place of the monitor's policy: no error stops the automatic mode.
    waiter.OnError = [this](const QString &exchanger, const QString &text, int) {
        DoError(exchanger, text);
    };
    waiter.OnCount = [this](const QString &exchanger, int count) { DoCount(exchanger, count); };
    waiter.OnText = [this](const QString &exchanger, const QString &text) {
        DoText(exchanger, text);
    };
    // Read once for the logs: a root changed later moves the exchange folders at the next start,
    // but not these two files.
    const QString root = ReadAutoIEParam(TAutoIEParam::Root, TAutoIEParamUse::Mode, false);
    m_log = openAutoIELog(root, u"autoie.log"_s);
    m_errors = openAutoIELog(root, u"errors.log"_s);
    ui->cbAutoImport->setChecked(true);
    ui->cbAutoExport->setChecked(true);
    setRunning(false);
    // Centres the window on the free screen area: with 1920x1040 free and a 400x200 window,
    // (959,519) minus (199,99) puts the corner at (760,420). Without a screen the position is left
    // alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TAutoExportImportForm::Running() const
{
    return m_monitor->Running();
}

void TAutoExportImportForm::setRunning(bool running)
{
    // "Stop" is the opposite of the rest. The check boxes are locked too, because btnStartClick
    // reads them once and a later change would not reach the run.
    ui->btnStart->setEnabled(!running);
    ui->btnClose->setEnabled(!running);
    ui->cbAutoImport->setEnabled(!running);
    ui->cbAutoExport->setEnabled(!running);
    ui->btnStop->setEnabled(running);
}

void TAutoExportImportForm::btnStartClick()
{
    if (!ui->cbAutoImport->isChecked() && !ui->cbAutoExport->isChecked()) {
        ShowWarning(u"Должна быть выбрана хотя бы одна задача !"_s);
        return;
    }
    if (!AcquireLock(m_lock, TLockType::AUTO_IE))
        return;
    // Gives the lock back if anything below throws; dismissed once the monitor has started, after
    // which btnStopClick or closeEvent releases it.
    auto release = qScopeGuard([this] { m_lock.reset(); });
    stopFlasher();
    bool isNumber = false;
    // "90" gives 90000 ms; an empty, non-numeric, zero or negative period falls back to 60
    // seconds. The qint64 keeps the product from overflowing: 3000000 seconds make 3000000000 ms,
    // too much for an int.
    const int seconds = ReadAutoIEParam(TAutoIEParam::Period).trimmed().toInt(&isNumber);
    m_monitor->Interval = std::chrono::milliseconds(qint64(isNumber && seconds > 0 ? seconds : 60) *
                                                    1000);
    const QString root = WithTrailingSlash(ReadAutoIEParam(TAutoIEParam::Root));
    m_monitor->OutboxFolder = root + u"OUTBOX"_s;
    m_monitor->InboxFolder = root + u"INBOX"_s;
    m_engine.SetSentFolder(root + u"SENT"_s);
    m_engine.SetErrorsFolder(root + u"ERRORS"_s);
    // A name set by an earlier start stays in force when the semaphore is switched off.
    if (ReadAutoIEFlag(TAutoIEParam::LockSemaphore))
        m_engine.SetSemaphoreFileName(ReadAutoIEParam(TAutoIEParam::SemaphoreFile));
    m_monitor->PluginName = ReadAutoIEFlag(TAutoIEParam::NotifyExtSys)
                                ? ReadAutoIEParam(TAutoIEParam::PluginName)
                                : QString();
    // Despite the name it does not end the run: DoError uses it to freeze the import counter and
    // start the flasher.
    m_stopOnError = ReadAutoIEFlag(TAutoIEParam::StopOnError);
    m_importCountingStopped = false;
    m_monitor->ReceiverEnabled = ui->cbAutoExport->isChecked();
    m_monitor->SenderEnabled = ui->cbAutoImport->isChecked();
    // Comes after all the settings above, so the first pass already works with them.
    m_monitor->Start();
    release.dismiss();
    setRunning(true);
    // DoCount reads its running total back from these labels, so they must start as plain numbers;
    // this also removes an earlier " Стоп".
    ui->lbAutoImportCount->setText(u"0"_s);
    ui->lbAutoExportCount->setText(u"0"_s);
    ui->lbStartDate->setText(QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s));
}

void TAutoExportImportForm::btnStopClick()
{
    // The lock is released last, so no other run can take it while this one is still stopping.
    m_monitor->Stop();
    stopFlasher();
    setRunning(false);
    m_lock.reset();
}

void TAutoExportImportForm::closeEvent(QCloseEvent *event)
{
    stopFlasher();
    // A refused close leaves the logs and the lock as they are and emits no Closed, so the loop in
    // ShowAutoExportImportForm goes on.
    if (Running()) {
        event->ignore();
        return;
    }
    m_log->Close();
    m_errors->Close();
    m_lock.reset();
    event->accept();
    Q_EMIT Closed();
}

bool TAutoExportImportForm::isImport(const QString &exchanger) const
{
    return exchanger == QString::fromUtf16(kImportName);
}

QLabel *TAutoExportImportForm::stateLabel(const QString &exchanger) const
{
    return isImport(exchanger) ? ui->lbAutoImportState : ui->lbAutoExportState;
}

void TAutoExportImportForm::writeLog(const QString &text)
{
    m_log->Write(text);
}

static void setLabelLook(QLabel &label, bool bold, const QColor &color)
{
    QFont font = label.font();
    font.setBold(bold);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

void TAutoExportImportForm::DoBegin(const QString &exchanger)
{
    // Black also clears the red that an error of the previous run left behind.
    setLabelLook(*stateLabel(exchanger), true, Qt::black);
    writeLog(isImport(exchanger) ? u"Start: AutoImport"_s : u"Start: AutoExport"_s);
}

void TAutoExportImportForm::DoEnd(const QString &exchanger)
{
    // Not bold again; a red from an error stays until the task's next run begins.
    QLabel &label = *stateLabel(exchanger);
    setLabelLook(label, false, label.palette().color(QPalette::WindowText));
    writeLog(isImport(exchanger) ? u"Stop: AutoImport"_s : u"Stop: AutoExport"_s);
    // Each line is written through at once; closing ends the run's block in the file.
    m_log->Close();
}

void TAutoExportImportForm::DoError(const QString &exchanger, const QString &text)
{
    // Keeps the present weight, so a task that fails in mid-run still looks running.
    setLabelLook(*stateLabel(exchanger), stateLabel(exchanger)->font().bold(), Qt::red);
    // Acts on the first import error after a start; the flag stops later ones from adding " Стоп"
    // again or restarting the flasher. The label then reads like "5 (10:15:00) Стоп".
    if (isImport(exchanger) && m_stopOnError && !m_importCountingStopped) {
        ui->lbAutoImportCount->setText(ui->lbAutoImportCount->text() + u" Стоп"_s);
        m_importCountingStopped = true;
        if (const auto &flash = FlasherServices().StartAppFlasher)
            flash(false);
    }
    // The errors file gets the bare text; the main log marks it, as other lines stand around it
    // there.
    m_errors->Write(text);
    writeLog(u"ERROR: "_s + text);
}

void TAutoExportImportForm::DoCount(const QString &exchanger, int count)
{
    const bool import = isImport(exchanger);
    // A frozen import counter keeps its value, but the packages are still logged below.
    if (!(import && m_importCountingStopped)) {
        QLabel &counter = import ? *ui->lbAutoImportCount : *ui->lbAutoExportCount;
        // The label is the only store of the total. "5 (10:15:00)" is cut at the bracket to 5, and
        // a count of 2 makes it 7 with a new time. A count of 0 refreshes just the time.
        const int previous = counter.text().section(u'(', 0, 0).trimmed().toInt();
        counter.setText(u"%1 (%2)"_s.arg(previous + count).arg(
            QTime::currentTime().toString(u"hh:mm:ss"_s)));
    }
    if (count > 0)
        writeLog(u"  Processed %1 package"_s.arg(count));
}

void TAutoExportImportForm::DoText(const QString &exchanger, const QString &text)
{
    Q_UNUSED(exchanger);
    writeLog(u"  "_s + text);
    WriteLog(text);
}

void ShowAutoExportImportForm(const TAutoImportParts &parts)
{
    // Raised before the window is built. The guard is declared ahead of the window and so runs
    // after its destruction, also when an exception leaves the function.
    AutoExportImportShown().store(true);
    const auto lower = qScopeGuard([] { AutoExportImportShown().store(false); });
    TAutoExportImportForm window(parts, GetAutoIEEngine());
    window.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before the window is shown, so a close cannot come before the loop is ready to
    // hear of it.
    QObject::connect(&window, &TAutoExportImportForm::Closed, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
}

} // namespace tarn
