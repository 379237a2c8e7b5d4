/*
 * Shows a stored agreement version by reusing the editor's pages. The order type picks the page
 * makers; each tab then opens its own row of the version, puts its page on that row and marks the
 * differences. Pages move from row to row while the kind of agreement stays the same and are
 * remade when it changes. The single window is held by a guarded pointer, which turns null when
 * the window is closed, so the next request makes a new one.
 */
#include "trzt_agr_history_form.h"

#include "ui_trzt_agr_history_form.h"

#include "tranzit_base_view.h"
#include "trzt_agreement_requisites_page.h"
#include "trzt_agreement_sell_page.h"
#include "trzt_subscr_list_page.h"

#include <orders/order_body_table.h>

#include <documents/codes/doc_codes.h>
#include <foundation/data/field.h>

#include <QDateTime>
#include <QScrollArea>

#include <functional>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

using TPageMaker = std::function<std::unique_ptr<TfrmBaseTranzitView>()>;

// Wraps the construction of a page in a callable, so that a tab can make its page when first
// needed and again after a drop. The page is made without a parent; the scroll area becomes its
// owner later.
template <class TPage> TPageMaker maker()
{
    return [] { return std::make_unique<TPage>(); };
}

// The pages of each kind of agreement, tab by tab; a subscription list has one.
struct TKindPages
{
    // Compared with the window's m_kind. Both types of a pair share one value, so going from
    // 2SELL_RU to 2SELL_CU keeps the pages.
    QString Kind;
    TPageMaker Tab1;
    // Empty for a kind with one tab; ShowVersion then hides the second tab and makes no page for
    // it.
    TPageMaker Tab2;
};

std::optional<TKindPages> pagesOf(const QString &orderTypeId)
{
    if (orderTypeId == u"2SELL_RU"_s || orderTypeId == u"2SELL_CU"_s)
        return TKindPages{u"2SELL_"_s, maker<TTrzt_Agreement_SellF>(),
                          maker<TTrzt_Agreement_Sell2F>()};
    if (orderTypeId == u"2SELL4RU"_s || orderTypeId == u"2SELL4CU"_s)
        return TKindPages{u"2SELL4"_s, maker<TTrzt_Agreement_Sell_2F>(),
                          maker<TTrzt_Agreement_Sell2_2F>()};
    if (orderTypeId == u"2LISTRU"_s)
        return TKindPages{u"2LISTRU"_s, maker<TTrzt_SubscrListF>(), nullptr};
    return std::nullopt;
}

// A QPointer, because the window deletes itself on closing and a plain pointer would dangle. It is
// returned by reference so that the caller can store a new window in it.
QPointer<TTrzt_Agr_HistoryForm> &theForm()
{
    static QPointer<TTrzt_Agr_HistoryForm> form;
    return form;
}

// A field that is not found reads as empty text, so an id taken through here and toInt becomes 0.
QString fieldText(const TDataSet &data, const QString &name)
{
    const TField *field = data.FindField(name);
    return field ? field->Text() : QString();
}

// A missing date field counts as a null one: without both fields the title is "Не отослано, не
// получено".
QString versionTitle(const TDataSet &version)
{
    const auto day = [&](const QString &name) {
        const TField *field = version.FindField(name);
        return field && !field->IsNull() ? field->AsDateTime().toString(u"dd.MM.yyyy"_s)
                                         : QString();
    };
    const QString sent = day(u"send_time"_s);
    const QString received = day(u"recipient_deliv_time"_s);
    return (sent.isEmpty() ? u"Не отослано, "_s : u"Отослано "_s + sent + u", "_s) +
           (received.isEmpty() ? u"не получено"_s : u"получено "_s + received);
}

} // namespace

// A tab's page and the row it shows; the page goes first.
struct TTrzt_Agr_HistoryForm::TTab
{
    QScrollArea *Scroll = nullptr;
    TPageMaker Make;
    std::unique_ptr<TOrderBodyTable> Row;
    TfrmBaseTranzitView *Page = nullptr; // owned by the scroll area

    // The form destroys its tabs before the QWidget base deletes the child widgets, so Scroll is
    // still valid here.
    ~TTab() { drop(); }
    // The page is closed and deleted while its row still exists, and the row is freed last.
    // takeWidget hands the widget over to the caller, hence the delete; with no widget in the area
    // it gives null, which delete accepts.
    void drop()
    {
        if (Page)
            Page->Close();
        delete Scroll->takeWidget();
        Page = nullptr;
        Row.reset();
    }
};

TTrzt_Agr_HistoryForm::TTrzt_Agr_HistoryForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::TTrzt_Agr_HistoryForm>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_tabs[0] = std::make_unique<TTab>();
    m_tabs[0]->Scroll = ui->sb1;
    m_tabs[1] = std::make_unique<TTab>();
    m_tabs[1]->Scroll = ui->sb2;
}

// Defined here because TTab and the Ui class are complete types only in this file.
TTrzt_Agr_HistoryForm::~TTrzt_Agr_HistoryForm() = default;

TfrmBaseTranzitView *TTrzt_Agr_HistoryForm::Page(int tab) const
{
    return m_tabs[tab - 1]->Page;
}

void TTrzt_Agr_HistoryForm::showHistoryPage(TTab &tab, const QString &table, int tranzitDocId,
                                            int docId)
{
    // The new row first: the page must never be left on a row that is gone.
    std::unique_ptr<TOrderBodyTable> row = OpenAgreementVersion(table, tranzitDocId);
    if (!tab.Page) {
        std::unique_ptr<TfrmBaseTranzitView> page = tab.Make();
        page->setObjectName(page->objectName() + u"q"_s);
        tab.Page = page.release();
        tab.Scroll->setWidget(tab.Page);
    }
    // The old row, still held by tab.Row, lives until the page stands on the new one; the
    // assignment below then frees it. In the other order the page would be left on a freed row.
    tab.Page->OpenOnDataSet(*row);
    tab.Row = std::move(row);
    // The scroll box's layout gives the page the height its shown controls need.
    MarkPreviousVersionDifferences(*tab.Page, tranzitDocId, docId);
}

void TTrzt_Agr_HistoryForm::ShowVersion(TDataSet &version, const QString &orderTypeId)
{
    const std::optional<TKindPages> pages = pagesOf(orderTypeId);
    if (!pages)
        return;
    // A kept page of another kind could not show this version.
    if (m_kind != pages->Kind) {
        // m_kind starts empty, so the first version comes through here too. Both tabs are emptied,
        // since after going from 2SELL_RU to 2LISTRU the loop at the end no longer visits the
        // second one.
        for (auto &tab : m_tabs)
            tab->drop();
        m_tabs[0]->Make = pages->Tab1;
        m_tabs[1]->Make = pages->Tab2;
        m_kind = pages->Kind;
    }
    const int tranzitDocId = fieldText(version, u"tranzit_doc_id"_s).toInt();
    const int docId = fieldText(version, u"doc_id"_s).toInt();
    const QString table = GetAgreementTableName(orderTypeId);
    const bool list = !pages->Tab2;
    ui->pcHistory->setTabText(0, list ? u"Подписной лист"_s : u"Предмет договора"_s);
    ui->pcHistory->setTabVisible(1, !list);
    for (auto &tab : m_tabs)
        if (tab->Make)
            showHistoryPage(*tab, table, tranzitDocId, docId);
}

TTrzt_Agr_HistoryForm *TranzitAgreementHistoryForm()
{
    return theForm();
}

void ShowTranzitAgreementHistory(TDataSet &version, const QString &orderTypeId,
                                 const QString &title)
{
    QPointer<TTrzt_Agr_HistoryForm> &form = theForm();
    if (!form) {
        form = new TTrzt_Agr_HistoryForm();
        form->resize(900, 700);
    }
    form->ShowVersion(version, orderTypeId);
    form->setWindowTitle(title.isEmpty() ? versionTitle(version) : title);
    form->show();
    form->raise();
}

// Does nothing when there is no window, as deleting null is allowed.
void FreeTranzitAgreementHistory()
{
    delete theForm().data();
}

} // namespace tarn
