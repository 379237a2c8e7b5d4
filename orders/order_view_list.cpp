/*
 * Looks pages up by UID with a linear search: ViewByUID and HasView both go through findView,
 * which returns null for an unknown UID. The first turns that null into an exception, the second
 * into false.
 */
#include "order_view_list.h"

#include "base_order_view.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBaseOrderView *TOrderViewList::findView(const QString &uid) const
{
    for (TfrmBaseOrderView *page : m_pages) {
        if (page->EditorUID() == uid)
            return page;
    }
    return nullptr;
}

TfrmBaseOrderView &TOrderViewList::ViewByUID(const QString &uid) const
{
    TfrmBaseOrderView *page = findView(uid);
    if (!page)
        throw Exception(u"Форма \"%1\" не найдена"_s.arg(uid));
    return *page;
}

bool TOrderViewList::HasView(const QString &uid) const
{
    return findView(uid) != nullptr;
}

} // namespace tarn
