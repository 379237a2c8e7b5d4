/*
 * Wraps the database frame in a dialog of its own: InitData loads the frame, SaveData stores its
 * values, writes the settings file and then lets the frame offer a restart.
 */
#include "database_dialog.h"

#include "database_frame.h"

#include <shell/main_window.h>

#include <foundation/settings/param_store.h>

#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmPropertyDBDialog::TfrmPropertyDBDialog(QWidget *parent)
    : TfrmBaseDialog(parent)
{
    setObjectName(u"frmPropertyDBDialog"_s);
    setWindowTitle(u"Оптимизация базы данных"_s);
    // The frame must exist before FormCreate, as InitData and SaveData use it without a check.
    m_frame = new TframePropertyDB(pnBody());
    auto *layout = new QVBoxLayout(pnBody());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    resize(560, 440);
    FormCreate();
}

TfrmPropertyDBDialog::~TfrmPropertyDBDialog() = default;

void TfrmPropertyDBDialog::InitData()
{
    TfrmBaseDialog::InitData();
    m_frame->Load();
}

void TfrmPropertyDBDialog::SaveData()
{
    TfrmBaseDialog::SaveData();
    m_frame->Save();
    // Written at once, atomically replaced: a database chosen here survives a crash.
    SettingsStore()->WriteBack();
    // Asked last because a yes closes the main window, and by then the settings are already
    // written.
    m_frame->OfferRestart();
}

void ShowDatabaseProperties()
{
    TfrmPropertyDBDialog dialog(MainForm());
    dialog.exec();
}

} // namespace tarn
