/*
 * Asks for a connection file and a day, then imports that day's agreements over a connection
 * opened just for the run. The path is read from the settings when the dialog is built and stored
 * again when its field is left or the import starts. The button's handler checks the path, then
 * the date, then connects, and a failure at one of these steps leaves the dialog open.
 */
#include "import_rts_form.h"

#include "ui_import_rts_form.h"

#include <documents/manager/rts_import.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <shell/main_window.h>

#include <QScopeGuard>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kUdlPathSetting = u"UDL_Path"_s;

TImportRTSF::TImportRTSF(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TImportRTSF>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->edPath->SetFileMode(u"UDL файлы (*.udl)"_s, u"udl"_s);
    ui->edDate->SetDate(QDate::currentDate());
    if (TTARNParamStore *settings = SettingsStore())
        ui->edPath->setText(settings->GetStr(kUdlPathSetting));
    connect(ui->edPath, &QLineEdit::editingFinished, this, [this] { edPathExit(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TImportRTSF::~TImportRTSF() = default;

void TImportRTSF::edPathExit()
{
    // An empty field is not stored, so clearing it keeps the path remembered before.
    const QString path = ui->edPath->text().trimmed();
    if (!path.isEmpty() && SettingsStore())
        SettingsStore()->SetStr(kUdlPathSetting, path);
}

void TImportRTSF::BitBtn1Click()
{
    const QString path = ui->edPath->text().trimmed();
    if (path.isEmpty()) {
        ShowWarning(u"Не введен путь к файлу"_s, ui->edPath);
        return;
    }
    if (!ui->edDate->CheckExit())
        return;
    edPathExit();
    // Declared outside the try block so that it outlives it, and before the closing guard: locals
    // are destroyed in reverse order, so accept() runs while the connection still exists.
    std::optional<TRtsConnection> connection;
    try {
        connection.emplace(path);
    } catch (const Exception &e) {
        WriteLog(u"Импорт из ЦЭД РТС: "_s + e.Message());
        ShowWarning(u"Нет соединения с БД"_s);
        return;
    }
    // The import ends the dialog, also when an agreement fails (its error is shown then).
    const auto close = qScopeGuard([this] { accept(); });
    ImportAgreementsFromRTS(connection->Name(), ui->edDate->Date());
}

void ShowImportFromRTSDialog()
{
    TImportRTSF dialog(MainForm());
    dialog.exec();
}

} // namespace tarn
