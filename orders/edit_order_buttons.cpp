// The corporate-action and agreement buttons of the order editor: each creates a document
// through the document manager, which the manager opens once this window has closed.

#include "edit_order.h"

#include "ui_edit_order.h"

#include "editor_doc_operations.h"

#include <documents/services/order_services.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_copy.h>

#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static void editButtonsUnavailable()
{
    ShowWarning(QString::fromUtf16(kEditorOperationUnavailable));
}

int TfrmEditOrder::corpActionId()
{
    return GetCorpActionIDByDocID(m_docId);
}

bool TfrmEditOrder::corpActionListNotRequired()
{
    // The status is asked for again instead of using the one kept at opening. A press of btnNoList
    // does not count yet, because done applies it later.
    if (GetDocStatus(m_docId) != TDocStatus::dsOLNotRequired)
        return false;
    ShowWarning(u"По корпоративному действию раскрывать список владельцев не требуется !"_s);
    return true;
}

void TfrmEditOrder::openCreatedDocument(int newDocId)
{
    // An id of zero or less means nothing was created. The window then stays open, and the reason
    // is shown when the operations supply a non-empty one.
    if (newDocId <= 0) {
        const auto &lastError = EditorDocOperations().GetLastError;
        const QString reason = lastError ? lastError() : QString();
        if (!reason.isEmpty())
            ShowWarning(reason);
        return;
    }
    // Recorded before close, since the document manager opens the new document once this window
    // has gone. The close runs through done as a rejection, so unsaved changes lead to
    // Save(false), and a refusal there keeps this editor open.
    AfterItOpenDoc().SetDocument(newDocId, true);
    close();
}

void TfrmEditOrder::btnNewOrder62Click()
{
    const auto &create = EditorDocOperations().CreateOrder62FromCorpAction;
    if (corpActionListNotRequired())
        return;
    if (!create)
        return editButtonsUnavailable();
    // The operation takes the corporate action's id, not the document's; an id of 0 ends the
    // command with nothing created.
    if (const int id = corpActionId())
        openCreatedDocument(create(id));
}

void TfrmEditOrder::btnOrder62FromRegisteredClick()
{
    const TEditorDocOperations &operations = EditorDocOperations();
    if (corpActionListNotRequired())
        return;
    if (!operations.CreateOrder62FromCorpAction)
        return editButtonsUnavailable();
    const int id = corpActionId();
    if (!id)
        return;
    const int newDocId = operations.CreateOrder62FromCorpAction(id);
    // The owner list is copied from this document while the editor is still open, and needs a real
    // target. A failed creation skips the copy and goes on to openCreatedDocument, which reports
    // it.
    if (newDocId > 0)
        CopyOwnerList(m_docId, newDocId);
    openCreatedDocument(newDocId);
}

void TfrmEditOrder::btnCreateOrder62FromErrorsClick()
{
    const auto &create = EditorDocOperations().CreateAmendedOrder62;
    if (corpActionListNotRequired())
        return;
    // readDocumentParams does not fill this parameter or ShareholderCodes; they have to reach the
    // shared store from elsewhere in the editor, and an empty one ends the command with a warning.
    const QString sourceDocId = m_params->GetStr(u"ShListOrderDocId"_s);
    if (sourceDocId.isEmpty()) {
        ShowWarning(u"Нет ни одного исполненного распоряжения по КД."_s);
        return;
    }
    const QString shareholders = m_params->GetStr(u"ShareholderCodes"_s);
    if (shareholders.isEmpty()) {
        ShowWarning(u"В выбранном распоряжении нет незарегистрированых владельцев."_s);
        return;
    }
    if (!create)
        return editButtonsUnavailable();
    const int id = corpActionId();
    if (!id)
        return;
    const int newDocId = create(id, sourceDocId.toInt(), shareholders);
    ShowInfo(u"При использовании справочника \"Реквизиты клиентов/владельцев ценных бумаг\" после "
             "исправления ошибок в справочнике обновите данные распоряжения с помощью кнопки "
             "\"Обновить из справочника\"."_s);
    openCreatedDocument(newDocId);
}

void TfrmEditOrder::btnCreateOrder63Click()
{
    // Unlike the order 62 buttons, this one does not ask corpActionListNotRequired, so that status
    // does not stop it here.
    const auto &create = EditorDocOperations().CreateOrder63FromCorpAction;
    if (!create)
        return editButtonsUnavailable();
    if (const int id = corpActionId())
        openCreatedDocument(create(id));
}

void TfrmEditOrder::btnAsAdviceClick()
{
    const auto &create = EditorDocOperations().CreateAsAdvice;
    if (!create)
        return editButtonsUnavailable();
    const int id = corpActionId();
    if (!id)
        return;
    const QString listType =
        GetSQLValueFmt(u"select r_d_code from ol_corp_actions where corp_action_id = :id"_s,
                       {{u"id"_s, id}})
            .toString()
            .trimmed();
    // Trimming lets a padded value such as "VOLU  " match. A missing row or a null gives an empty
    // string, which ends in the warning.
    if (listType != u"VOLU"_s) {
        ShowWarning(u"Для КД с типом списка %1 не требуется отправка Уведомления о согласии, "
                    "которое отправляется только для списка типа VOLU."_s.arg(listType));
        return;
    }
    openCreatedDocument(create(id));
}

// Whether a report arrived for the documents of the corporate action: each id is bound.
static bool editButtonsHasReport(const QList<int> &docIds)
{
    // An empty list would produce "in ()", which is not valid in standard SQL, and without
    // documents there can be no report.
    if (docIds.isEmpty())
        return false;
    QStringList placeholders;
    QVariantMap args;
    // Ids 15 and 27 give "in (:doc0, :doc1)" with doc0 bound to 15 and doc1 to 27.
    for (qsizetype i = 0; i < docIds.size(); ++i) {
        const QString name = u"doc"_s + QString::number(i);
        placeholders.append(u':' + name);
        args.insert(name, docIds.at(i));
    }
    return GetSQLValueFmt(u"select count(*) from reports where doc_id in ("_s +
                              placeholders.join(u", "_s) + u')',
                          args)
               .toInt() > 0;
}

void TfrmEditOrder::btnNoListClick(bool pressed)
{
    // The button has already toggled when clicked arrives, so a refusal sets it back to the
    // opposite of pressed.
    const auto restore = [this, pressed] {
        const QSignalBlocker blocker(ui->btnNoList);
        ui->btnNoList->setChecked(!pressed);
    };
    if (GetOLAdviceProvision(m_params->GetStr(u"AdviceDocID"_s).toInt()) != TOLProvision::olpC) {
        ShowWarning(u"Данное действие возможно только для режима сбора списка "
                    "\"Обязательно по некоторым категориям клиентов\""_s);
        return restore();
    }
    if (pressed) {
        if (m_corpActionStatus == TDocStatus::dsOLFinish) {
            ShowWarning(u"Список уже раскрыт"_s);
            return restore();
        }
        // This records the choice without changing the document; done applies it when the window
        // is accepted.
        m_corpActionNewStatus = TDocStatus::dsOLNotRequired;
        return;
    }
    const QString reference = m_params->GetStr(u"Reference"_s);
    const QList<int> reports = GetCorpActionReportDocIDs(GetOrder62DocIDs(reference), reference);
    // Releasing the button works the status out from the reports: one or more mean in progress,
    // none mean new. A list opened as new, pressed and released without reports is new again, so
    // done finds no difference and moves nothing.
    m_corpActionNewStatus =
        editButtonsHasReport(reports) ? TDocStatus::dsOLProgress : TDocStatus::dsOLNew;
}

void TfrmEditOrder::btnCreateAgrRelatedOrderClick()
{
    const auto &create = EditorDocOperations().CreateAgrRelatedOrder;
    if (!create)
        return editButtonsUnavailable();
    if (!AskYes(u"На основе данного договора будет создано поручение. \rДоговор перейдет в "
                "состояние \"На исполнении\". \rОтменить изменения будет невозможно. "
                "Продолжить?"_s))
        return;
    const int newDocId = create(m_docId);
    // A failure is reported before the second question, which would otherwise offer to edit an
    // order that does not exist.
    if (newDocId <= 0)
        return openCreatedDocument(newDocId);
    // Declining leaves this editor open and the new order in place, just not recorded for opening.
    if (AskYes(u"Поручение создано, перейти к его редактированию?"_s))
        openCreatedDocument(newDocId);
}

} // namespace tarn
