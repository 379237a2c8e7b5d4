/*
 * Keeps page classes under their UIDs and turns a document's order_views rows into page widgets.
 * Registration fills m_classes; CreateOrderViews later reads the document's editor UIDs, looks
 * each one up with Find and builds either the page or a placeholder. Registration has to come
 * first, because a UID looked up before it is registered gives the placeholder. OrderEditorFactory
 * hands out one shared instance, while an instance made elsewhere has a registry of its own.
 */
#include "order_editor_factory.h"

#include "base_order_view.h"
#include "order_view_list.h"
#include "page_not_found_view.h"

#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TOrderEditorFactory::PageClassName(const char *qualifiedName)
{
    const QString name = QString::fromLatin1(qualifiedName);
    // In "tarn::TReportFrame" the last colon is at index 5, so the text from 6 on is kept. Without
    // a colon lastIndexOf gives -1, and mid(0) returns the whole name.
    return name.mid(name.lastIndexOf(u':') + 1);
}

void TOrderEditorFactory::RegisterView(const QString &uid, TOrderViewClass viewClass)
{
    if (const TOrderViewClass *earlier = Find(uid)) {
        LogWarningMsg(u"Попытка двойной регистрации OrderView с UID = %1\rНовый класс %2, ранее "
                      "зарегистрированный %3"_s.arg(uid, viewClass.ClassName, earlier->ClassName));
        return;
    }
    // CreateOrderViews calls the predicate without testing it, and calling an empty std::function
    // throws. A class that brings no predicate therefore applies to every kind.
    if (!viewClass.AppliesToDocType)
        viewClass.AppliesToDocType = [](TDocType) { return true; };
    // Growing the vector can move its entries, so a pointer obtained from Find must not be kept
    // across a registration.
    m_classes.emplace_back(uid, std::move(viewClass));
}

const TOrderViewClass *TOrderEditorFactory::Find(const QString &uid) const
{
    for (const auto &[key, viewClass] : m_classes) {
        if (key.compare(uid, Qt::CaseInsensitive) == 0)
            return &viewClass;
    }
    return nullptr;
}

QStringList TOrderEditorFactory::UIDs() const
{
    QStringList uids;
    for (const auto &entry : m_classes)
        uids.append(entry.first);
    return uids;
}

int TOrderEditorFactory::GetOrderDescID(const QString &orderTypeId)
{
    return GetActiveOrderDescId(orderTypeId);
}

// The condition that picks a document's rows of its data table and, for registry transit
// documents, the pages of its version. Code constants only.
static QString factoryViewsCondition(int docId, TDocType kind)
{
    if (kind != TDocType::dtTranzit)
        return {};
    // The fragment relies on the aliases o and ow of the query in CreateOrderViews. Type 4RESTR01
    // gets both conditions, while a transit type outside the three below gets only the is_current
    // one.
    QString condition = u" and o.is_current = 'Y'"_s;
    const QString orderType = GetOrderTypeId(docId);
    if (orderType == u"4RESTR01"_s || orderType == u"4RESTR02"_s || orderType == u"4RESTR08"_s)
        condition += u" and ow.doc_version_id = o.doc_version_id"_s;
    return condition;
}

std::unique_ptr<TOrderViewList> TOrderEditorFactory::CreateOrderViews(int docId,
                                                                      QWidget *owner) const
{
    const TDocType kind = GetDocType(docId);
    // The data table is a code constant of the document's type.
    const QString table = GetDocDataTable(docId);
    const QString condition = factoryViewsCondition(docId, kind);
    QStringList uids;
    {
        // The UIDs are copied out first and the slot is destroyed at the end of this block, before
        // any page constructor runs.
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select ow.editor_uid from order_descriptors od, order_views ow, "_s + table +
                u" o where o.doc_id = :doc_id and od.order_desc_id = o.order_desc_id and "
                "od.order_desc_id = ow.order_desc_id"_s +
                condition + u" order by ow.page_number"_s,
            {{u"doc_id"_s, docId}});
        PreScan(&query);
        while (Scan(query))
            uids.append(query.GetStr(u"editor_uid"_s));
    }
    // Null means that the query returned no UID. When UIDs exist but none of their classes applies
    // to the kind, the result is an empty list instead, so callers have to check both.
    if (uids.isEmpty())
        return nullptr;
    auto views = std::make_unique<TOrderViewList>();
    for (const QString &uid : uids) {
        const TOrderViewClass *viewClass = Find(uid);
        if (!viewClass) {
            // A database newer than the program still opens.
            auto *missing = new TfrmPageNotFoundView(owner);
            missing->hide();
            missing->SetMissingUID(uid);
            missing->SetViews(views.get());
            views->Add(missing);
            continue;
        }
        if (!viewClass->AppliesToDocType(kind))
            continue;
        TfrmBaseOrderView *page = viewClass->Create(owner);
        // Qt shows a child together with its parent unless the child was hidden explicitly.
        page->hide();
        // The page gets a plain pointer to the list. It stays valid after the return, because
        // moving the unique_ptr does not move the list itself.
        page->SetViews(views.get());
        page->SetEditorUID(uid);
        views->Add(page);
    }
    return views;
}

TOrderEditorFactory &OrderEditorFactory()
{
    static TOrderEditorFactory factory;
    return factory;
}

} // namespace tarn
