/*
 * Opens directory windows and the editor of one depositor's row, both under the same directory
 * lock. ShowDirectory only fills in defaults for ShowDirectoryEx, which takes the lock, prepares
 * the window and shows it. EditOwnDepositor does without the window: it loads a single row, lends
 * it to the registered item form and writes the result back. Scope guards give the lock back on
 * early returns and exceptions too.
 */
#include "show_directory.h"

#include "directory_form.h"
#include "directory_registry.h"
#include "directory_setup.h"

#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/copy/owner_copy.h>
#include <ui/forms/directory_item_base.h>

#include <QApplication>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ShowDirectory(TDirectoryType kind, const QString &keyFields, const QString &keyValues,
                   bool noQuotes)
{
    // The last two arguments change places: ShowDirectoryEx takes the values before the fields.
    // Both are strings, so the compiler would not notice a mix-up.
    ShowDirectoryEx(kind, QString(), {QString()}, noQuotes, keyValues, keyFields);
}

void ShowDirectoryEx(TDirectoryType kind, const QVariant &mode, const QStringList &pairs,
                     bool noQuotes, const QString &keyValues, const QString &keyFields)
{
    TMultiLock &lock = GetDirectoryLock();
    if (!lock.Lock(TLockType::DICT_EDIT, {}))
        return;
    // Declared before the window, so it runs after the window is destroyed: the lock still covers
    // whatever the window does while closing.
    const auto unlock = qScopeGuard([&lock] { lock.Unlock(); });
    TfrmDirectory window(QApplication::activeWindow());
    // A kind the window cannot show was warned about; the window still opens, empty.
    window.Setup(kind);
    window.SetMode(mode);
    window.SetFilterPairs(pairs);
    // Without field names there is nothing to restrict by, so keyValues given alone has no effect.
    if (!keyFields.isEmpty())
        window.SetKeyFilter(keyFields, keyValues, noQuotes);
    window.ShowWindow();
}

bool DirectoryAvailable(int kind)
{
    // The range is checked before the cast, as kind arrives as a plain int.
    if (kind <= dtNone || kind >= kDirectoryTypeCount)
        return false;
    const auto type = TDirectoryType(kind);
    const TDirectorySetup *setup = FindDirectorySetup(type);
    if (!setup)
        return false;
    const TDirectoryRegistry &registry = DirectoryRegistry();
    // The setup row decides which registration counts: an item form registered for a plug-in kind
    // does not make it available.
    return setup->Plugin ? registry.FindPlugin(type) != nullptr
                         : registry.FindItemForm(type) != nullptr;
}

// The editor's control of the depositor's code: the own code is not for changing here.
static void disableCodeControl(TfrmDirectoryItemBase &editor)
{
    for (QWidget *control : editor.findChildren<QWidget *>())
        if (editor.DataSource().DataField(control).compare(u"PERSON_CODE"_s,
                                                          Qt::CaseInsensitive) == 0)
            control->setEnabled(false);
}

bool EditOwnDepositor(const QString &personCode)
{
    const auto *factory = DirectoryRegistry().FindItemForm(dtDeponents);
    if (!factory) {
        ShowWarning(u"Редактор справочника \"Клиенты ЖВТ\" недоступен в этой программе."_s);
        return false;
    }
    TMultiLock &lock = GetDirectoryLock();
    if (!lock.Lock(TLockType::DICT_EDIT, {}))
        return false;
    const auto unlock = qScopeGuard([&lock] { lock.Unlock(); });
    // Declared before the editor, so the dataset outlives the form that works on it.
    TSqlDataSet row;
    row.SetConnectionName(DU()->Connection());
    row.SetSQL(u"select * from q_deponents where person_code = :code"_s);
    row.SetParam(u"code"_s, personCode);
    // Edits stay in memory until they are applied, which lets a cancelled dialog leave the
    // database untouched.
    row.SetCachedUpdates(true);
    row.SetUpdateTable(u"persons"_s);
    FailBatchOnWriteError(row);
    row.Open();
    if (row.IsEmpty()) {
        ShowWarning(u"Код не найден в справочнике \"Депоненты\".\rДля продолжения добавьте свой "
                    u"код в справочник."_s);
        return false;
    }
    WriteDataSetInto(row, u"persons"_s, u"person_code"_s);
    std::unique_ptr<TfrmDirectoryItemBase> editor = (*factory)(QApplication::activeWindow());
    // Runs before the editor and the row are destroyed, so the form lets go of the dataset while
    // both still exist.
    const auto unbind = qScopeGuard([&editor] { editor->SetDataSet(nullptr); });
    editor->SetDataSet(&row);
    // Has to follow SetDataSet and precede Execute: the controls are picked by the field they are
    // bound to, and the user must not get to the code first.
    disableCodeControl(*editor);
    row.Edit();
    if (!editor->Execute()) {
        // Cancel drops the edit in progress, then CancelUpdates drops what was already posted to
        // the cache.
        row.Cancel();
        row.CancelUpdates();
        return false;
    }
    // The form may have posted the row itself; Post is called only while the row is still being
    // edited.
    if (row.State() == TDataSetState::Edit)
        row.Post();
    editor->ApplyUpdates(row);
    return true;
}

} // namespace tarn
