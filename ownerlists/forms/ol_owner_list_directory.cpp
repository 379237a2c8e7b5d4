// The owner-list editor's commands between the list and the owner directory: the hand edit of
// a client, the import of a DBF list, the refresh from the directory and the copy into it.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_anketa.h"
#include "ol_client_frames.h"
#include "ol_client_tree.h"
#include "ol_owner_list_rows.h"
#include "ol_warning_edit_arm.h"

#include <foundation/data/client_dataset.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Unlocks the frames for the focused client until the next CommitCurrent, which locks them again.
// Nothing changes unless a client is focused, the window is editable and the user accepts the
// warning.
void TfrmO62_OwnerList::tbEditModeClick()
{
    if (m_manualEdit || m_readOnly || !m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode()))
        return;
    if (!TdlgWarningEditArm::Confirm(this))
        return;
    // The order matters: the panel is unlocked, then the format rules decide which fields apply to
    // this client, and the client's code is disabled last so that neither step leaves it open.
    setRightPanelReadOnly(false);
    ui->frmOlAccount->SetViewMode(false);
    TDBOrder62 &order = model();
    TXMLOrder62FormatCheck rules;
    rules.LoadRules(order.GetFormatRules().NoticeDocID());
    OwnerListApplyRules(rules, order.GetDataSet(TDBOrder62::dsShareholders), true, frames());
    // The client's code comes from the directory and is never typed.
    for (QWidget *edit : ui->frmOLAnketa->findChildren<QWidget *>(u"edClientCodeList"_s))
        edit->setEnabled(false);
    // The mark is what offerManualEdits later looks for, and deleting the client removes it.
    order.ManualEdit().MarkCurrent();
    m_manualEdit = true;
    m_listModified = true;
}

// Replaces the list from a DBF file. Each question or missing input can end the command before the
// model is touched; the only thing changed earlier is the remembered folder.
void TfrmO62_OwnerList::tbImportDBFClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    TDBOrder62 &order = model();
    QString text = u"Для импорта выберите файл dbf-формата, содержащий список владельцев с "
                   "количеством ценных бумаг."_s;
    if (order.HasShareholders())
        text += u"\n\nСуществующий список будет заменен!"_s;
    const QString details =
        u"Файл dbf-формата формируется внешней программой составления списка владельцев. "
        "Рекомендуется использовать формат XML: в dbf-файле нельзя передать два остатка одного "
        "владельца, повторяющиеся документы и номера телефонов, вид документа налоговой льготы, "
        "два адреса в разных странах (для физического лица - страну гражданства). Список в "
        "формате XML загружается командой загрузки распоряжения из XML.\n"_s +
        (order.MessageFunction() == 2
             ? u"Владельцы, отсутствующие в зарегистрированном списке, попадут в папку \"%1\", "
               "зарегистрированные владельцы - в папку \"Изменение данных\"."_s.arg(
                   GetRegisterListCaption(2, OwnerListFolderCode(ftAdd)))
             : u"Все владельцы попадут в папку \"%1\"."_s.arg(GetRegisterListCaption(1, OwnerListFolderCode(ftAdd))));
    if (ShowExtDialog(text, details, MB_OK | MB_ICONINFORMATION, true, false) == IDCANCEL)
        return;
    // The import needs the order's record date, so a missing order row and a null or blank date
    // are all refused before the file dialog opens.
    TDataSet *header = order.OrderDataSet();
    if (!header || header->FieldByName(u"record_date"_s).IsNull() ||
        header->FieldByName(u"record_date"_s).AsString().trimmed().isEmpty()) {
        ShowWarning(u"\"Дата фиксации\" в распоряжении не заполнена, импорт списка не возможен"_s);
        return;
    }
    TTARNParamStore &settings = *SettingsStore();
    const QString file = AskDbfFile(settings.GetStr(u"LASTDIR"_s));
    if (file.isEmpty())
        return;
    // Saved before the import, so the next dialog starts in this folder even if the import fails.
    settings.SetStr(u"LASTDIR"_s, QFileInfo(file).absolutePath());
    settings.SetSaveToIni(u"LASTDIR"_s, true);
    // Read before the import, which may replace the rows; focusAfterChange copes with an ID that
    // no longer exists.
    const int current = OwnerListCurrentShareholder(order);
    // The frames are detached so that they do not follow every row the import writes. The guard
    // below attaches them on leaving the function, by an exception too, and after a successful
    // import that is after focusAfterChange has run.
    detachFrames();
    struct TReattach
    {
        TfrmO62_OwnerList *Window;
        ~TReattach() { Window->attachFrames(); }
    } reattach{this};
    if (ImportOwnerListFromDbf(this, order, file, m_initiator, order.GetOrderCurrencyCode(),
                               order.GetBankPropType() == TBankPropType::Currency))
        focusAfterChange(current);
}

// Overwrites the clients' details with the directory's, hence the question. The current ID is kept
// so that the same client has the focus after the rebuild.
void TfrmO62_OwnerList::tbGetOwnersClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    if (!AskYes(u"Реквизиты клиентов в списке будут обновлены на основе данных, указанных в "
                "Справочнике. Продолжить?"_s))
        return;
    TDBOrder62 &order = model();
    const int current = OwnerListCurrentShareholder(order);
    RefreshOwnersFromDirectory(order);
    focusAfterChange(current);
}

// Copies from the list into the directory, so it is allowed in read-only mode as well. The tree is
// not rebuilt because the list's contents are not what changes.
void TfrmO62_OwnerList::tbPutOwnersClick()
{
    CommitCurrent();
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    const TBookmark mark = shareholders.GetBookmark();
    struct TBack
    {
        TDataSet &Set;
        TBookmark Mark;
        ~TBack()
        {
            // The copy may move the cursor, so it goes back to the user's row on every exit, a
            // declined question or an exception included. A bookmark that is no longer valid is
            // skipped.
            if (Set.BookmarkValid(Mark))
                Set.GotoBookmark(Mark);
        }
    } back{shareholders, mark};
    // For message function 2 the question names just the ADD and REP folders; otherwise the list
    // has a single folder and the text speaks of all clients.
    const QString question =
        order.MessageFunction() == 2
            ? u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" по всем клиентам, "
              "включенным в списке в папки \"%1\" и \"%2\" будет произведено обновление на основе "
              "данных, указанных в распоряжении. Продолжить?"_s.arg(
                  GetRegisterListCaption(2, OwnerListFolderCode(ftAdd)), GetRegisterListCaption(2, OwnerListFolderCode(ftRep)))
            : u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" по всем клиентам, "
              "включенным в список, будет произведено обновление на основе данных, указанных в "
              "распоряжении. Продолжить?"_s;
    if (!AskYes(question))
        return;
    // The directory's right and its "DICT_EDIT" lock are checked by the copy; a refusal is
    // shown here, in a read-only window too.
    try {
        PutOwnersToDirectory(order);
    } catch (const EAbort &) {
        // Caught ahead of the general handler so that an abort passes on without a warning box.
        throw;
    } catch (const Exception &error) {
        ShowWarning(error.Message());
    }
}

void TfrmO62_OwnerList::offerManualEdits()
{
    // Asks for the open model by pointer and tests it, as the order may already be closed when the
    // window is destroyed.
    TDBOrder62 *order = OpenOrder62Model();
    if (m_offered || !order || !order->ManualEdit().HasEdits())
        return;
    // Set before the question, so that neither a refusal nor a failed copy leads to a second
    // offer.
    m_offered = true;
    if (!AskYes(u"Использовался режим ручного редактирования. Внесенные Вами изменения могут быть "
                "потеряны, если в дальнейшем будет произведено обновление из Справочника!\r\n"
                "Перенести данные в Справочник перед сохранением формы? "_s,
                nullptr, MB_YESNO | MB_ICONWARNING))
        return;
    // The directory's "DICT_EDIT" lock is taken per client by the copy; a refusal was shown.
    try {
        // Errors end in a warning here, since this runs while the window is being destroyed and
        // must not interrupt that.
        order->ManualEdit().SaveToDirectory();
    } catch (const Exception &error) {
        ShowWarning(error.Message());
    }
}

} // namespace tarn
