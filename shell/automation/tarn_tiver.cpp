#include "tarn_tiver.h"

#include "automation_login.h"

#include <documents/lookups/order_fillers.h>
#include <documents/manager/doc_manager.h>
#include <foundation/connection/dm.h>
#include <foundation/log/log_file.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <xml/document_loader.h>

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
    EnsureLogin();
    RequireDocManager().OpenDocument(docId);
}

int TTARNTiver::ImportDoc(const QString &fileName)
{
    EnsureLogin();
    return loadFile(fileName);
}

void TTARNTiver::ImportAndShowDoc(const QString &fileName, bool moveOrderToDeleted)
{
    EnsureLogin();
    const int docId = loadFile(fileName);
    RequireDocManager().OpenDocument(docId);
    if (moveOrderToDeleted)
        moveToDeleted(docId);
}

void TTARNTiver::ShowOrderPrintForm(int docId)
{
    EnsureLogin();
    RequireDocManager().PrintDocument(docId, true, true);
}

void TTARNTiver::ImportAndShowOrderPrintForm(const QString &fileName, bool moveOrderToDeleted)
{
    EnsureLogin();
    const int docId = loadFile(fileName);
    RequireDocManager().PrintDocument(docId, true, true);
    if (moveOrderToDeleted)
        moveToDeleted(docId);
}

int TTARNTiver::loadFile(const QString &fileName)
{
    // A relative name would be resolved against whatever folder the bus started us in, not the
    // caller's.
    if (!QDir::isAbsolutePath(fileName))
        throw Exception(LogFormat(u"Укажите полный путь к файлу документа: \"%1\""_s, fileName));
    const int docId = LoadDocumentFromXML(fileName, false);
    // The document list shows an order by its summary columns, which only the fillers write;
    // a failure here is the load's failure, as for a file the user loads.
    GetFillFieldsForOrderList().FillFields(docId);
    return docId;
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
