#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace tarn::test {

// The items of menu as the user sees them: the visible ones in order, a separator as "-",
// runs of separators and a leading one shown as none.
inline QStringList VisibleMenuItems(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *item : menu.actions()) {
        if (!item->isVisible())
            continue;
        const QString text = item->isSeparator() ? QStringLiteral("-") : item->text();
        if (!(text == u'-' && (texts.isEmpty() || texts.last() == u'-')))
            texts.append(text);
    }
    return texts;
}

} // namespace tarn::test
