#pragma once

#include <QList>
#include <QString>

namespace tarn {

class TfrmBaseOrderView;

// The pages of one document in page order. It does not own them: the pages are children of
// the window that asked for them, which frees them. GUI thread.
class TOrderViewList final
{
public:
    void Add(TfrmBaseOrderView *page) { m_pages.append(page); }
    int Count() const { return int(m_pages.size()); }
    TfrmBaseOrderView *GetView(int index) const { return m_pages.at(index); }
    // The first page whose EditorUID equals uid exactly; throws Exception "Форма "<uid>" не
    // найдена" when there is none.
    TfrmBaseOrderView &ViewByUID(const QString &uid) const;
    bool HasView(const QString &uid) const;

    auto begin() const { return m_pages.begin(); }
    auto end() const { return m_pages.end(); }

private:
    TfrmBaseOrderView *findView(const QString &uid) const;

    QList<TfrmBaseOrderView *> m_pages; // not owned
};

} // namespace tarn
