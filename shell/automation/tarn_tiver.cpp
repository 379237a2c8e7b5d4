#include "tarn_tiver.h"

#include "automation_login.h"

#include <shell/import_with_progress.h>

#include <documents/manager/doc_manager.h>
#include <foundation/connection/dm.h>
#include <foundation/log/log_file.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TTARNTiver::EnsureLogin()
{
    const TTARNParamStore *settings = SettingsStore();
    if (settings && !settings->GetStr(u"UserID"_s).isEmpty())
        return;
    TDm *dm = Dm();
    if (!dm)
        throw Exception(u"Нет подключения к базе данных"_s);
    LoginForAutomation(*dm);
}

void TTARNTiver::ShowDoc(int docId)
{
    RequireDocManager().OpenDocument(docId);
}

void TTARNTiver::ShowOrderPrintForm(int docId)
{
    RequireDocManager().PrintDocument(docId, true, true);
}

void TTARNTiver::CheckFileName(const QString &fileName)
{
    // A relative name would be resolved against whatever folder the bus started us in, not the
    // caller's.
    if (!QDir::isAbsolutePath(fileName))
        throw Exception(LogFormat(u"Укажите полный путь к файлу документа: \"%1\""_s, fileName));
}

int TTARNTiver::LoadFile(const QString &fileName)
{
    // The document list shows an order by its summary columns, which only the fillers write: a
    // document without them is not imported.
    return ImportDocumentFile(fileName, false);
}

void TTARNTiver::ShowLoadedDoc(int docId, bool moveOrderToDeleted)
{
    RequireDocManager().OpenDocument(docId);
    if (moveOrderToDeleted)
        moveToDeleted(docId);
}

void TTARNTiver::ShowLoadedOrderPrintForm(int docId, bool moveOrderToDeleted)
{
    RequireDocManager().PrintDocument(docId, true, true);
    if (moveOrderToDeleted)
        moveToDeleted(docId);
}

void TTARNTiver::moveToDeleted(int docId)
{
    // The caller asked for the document to end among the deleted ones: a refusal is its answer,
    // not something to pass over. The automation user needs the right to delete as anyone.
    IDocManager &manager = RequireDocManager();
    if (manager.DeleteDocument(docId, true))
        return;
    const QString reason = manager.GetLastError();
    throw Exception(reason.isEmpty() ? LogFormat(u"Документ %1 не перемещён в удалённые"_s, docId)
                                     : reason);
}

} // namespace tarn
