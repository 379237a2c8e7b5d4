#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace tarn {

class TfrmBaseOrderView;
class TOrderViewList;

// A page class as the registry keeps it: its name for messages, how to make a page (a child of
// owner), and which documents it applies to.
struct TOrderViewClass
{
    QString ClassName;
    std::function<TfrmBaseOrderView *(QWidget *owner)> Create;
    std::function<bool(TDocType docKind)> AppliesToDocType;
};

// A page class under its page UID, as an order type's record lists it.
struct TOrderPage
{
    QString Uid;
    TOrderViewClass Class;
};

// The registry of page classes by page UID and the builder of a document's pages from table
// order_views. Filled by RegisterOrderPages before any window exists; tests make their own.
// GUI thread.
class TOrderEditorFactory final
{
public:
    TOrderEditorFactory() = default;
    Q_DISABLE_COPY_MOVE(TOrderEditorFactory)

    // Adds the class under uid. A uid already present (compared without regard to case)
    // keeps its first class, and the user is warned and the log told.
    void RegisterView(const QString &uid, TOrderViewClass viewClass);
    template <class TPage> void RegisterView(const QString &uid)
    {
        RegisterView(uid, ViewClassOf<TPage>());
    }
    // The registry's entry of a page class with its own meta data.
    template <class TPage> static TOrderViewClass ViewClassOf()
    {
        return {PageClassName(TPage::staticMetaObject.className()),
                [](QWidget *owner) -> TfrmBaseOrderView * { return new TPage(owner); },
                &TPage::AppliesToDocType};
    }
    // Null when no class is registered under uid (any case).
    const TOrderViewClass *Find(const QString &uid) const;
    // The UIDs in registration order.
    QStringList UIDs() const;

    // The active descriptor of the order type (the value is bound: importers pass types read
    // from received files). Throws Exception "Тип поручения "<code>" в базе данных не
    // зарегистрирован либо не активен." when there is none.
    static int GetOrderDescID(const QString &orderTypeId);

    // The document's pages in order_views order, children of owner (hidden): a registered
    // class that applies to the document's kind makes its page, a class that does not is left
    // out, an unregistered UID gives the not-found page in its place. Null when the document's
    // descriptor lists no page. Throws the database's errors.
    std::unique_ptr<TOrderViewList> CreateOrderViews(int docId, QWidget *owner) const;

    // The quick view of a document of kind ORDER (its second page), OLADVICE or CORPACT (its
    // first) in box, read only, with a parameter store of its own; nothing for other kinds or
    // when the pages cannot be made. A QScrollArea box gets the view as its widget, any other
    // box as a child; the caller frees what it holds.
    void ShowOrderPreview(int docId, QWidget *box) const;

    // A class name from Qt's meta data, without the namespace.
    static QString PageClassName(const char *qualifiedName);

private:
    std::vector<std::pair<QString, TOrderViewClass>> m_classes;
};

// The page class TPage under uid.
template <class TPage> TOrderPage OrderPage(const char16_t *uid)
{
    return {QString::fromUtf16(uid), TOrderEditorFactory::ViewClassOf<TPage>()};
}

// The program's registry, filled by RegisterOrderPages.
TOrderEditorFactory &OrderEditorFactory();

} // namespace tarn
