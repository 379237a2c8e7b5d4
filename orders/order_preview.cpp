#include "order_editor_factory.h"

#include "base_order_view.h"
#include "order_view_list.h"
#include "pages/order_anket_base_view.h"

#include <documents/store/doc_rows.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/directory_types.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/forms/directory_services.h>

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Hands the view to the box, which then owns it.
static void previewPlace(std::unique_ptr<QWidget> view, QWidget *box)
{
    if (auto *area = qobject_cast<QScrollArea *>(box)) {
        area->setWidgetResizable(true);
        area->setWidget(view.release());
        return;
    }
    QWidget *placed = view.release();
    placed->setParent(box);
    if (box->layout())
        box->layout()->addWidget(placed);
    placed->show();
}

// Orders 05 and 06 are a questionnaire: the quick view shows the page's questionnaire form,
// without its buttons, in place of the page. Null for other orders, or without the
// directories' forms (the page is shown then).
static QWidget *previewQuestionnaireForm(int docId, TfrmBaseOrderView &page)
{
    const QString orderType = GetOrderTypeId(docId);
    if (orderType != u"05"_s && orderType != u"06"_s)
        return nullptr;
    auto *questionnairePage = qobject_cast<TfrmOrderAnketBaseView *>(&page);
    IAnketaForm *form = questionnairePage ? questionnairePage->QuestionnaireForm() : nullptr;
    if (!form)
        return nullptr;
    if (QWidget *buttons = form->ButtonPanel())
        buttons->hide();
    return form->Widget();
}

void TOrderEditorFactory::ShowOrderPreview(int docId, QWidget *box) const
{
    if (!box)
        return;
    const TDocType kind = GetDocType(docId);
    if (kind != TDocType::dtOrder && kind != TDocType::dtOLAdvice && kind != TDocType::dtCorpAct)
        return;
    auto view = std::make_unique<QWidget>();
    std::unique_ptr<TOrderViewList> views;
    try {
        views = CreateOrderViews(docId, view.get());
    } catch (const Exception &e) {
        // The quick view stays empty; support finds why in the log.
        WriteLog(u"Просмотр документа %1 невозможен: %2"_s.arg(docId).arg(e.Message()));
        return;
    }
    // An order's page 0 is its registration form: the quick view shows the page after it.
    const int shown = kind == TDocType::dtOrder ? 1 : 0;
    if (!views || shown >= views->Count())
        return;
    TfrmBaseOrderView *page = views->GetView(shown);
    for (TfrmBaseOrderView *other : *views) {
        if (other != page)
            delete other;
    }
    page->SetViews(nullptr);
    page->SetOwnParams(std::make_unique<TParamStore>());
    page->Open(docId);
    auto *layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page, 0, Qt::AlignTop);
    page->setEnabled(false);
    if (QWidget *form = previewQuestionnaireForm(docId, *page)) {
        // The hidden page stays: it holds the questionnaire rows the form shows, and it frees
        // the form it keeps before the box frees the form's window (it came into the box
        // first).
        page->hide();
        form->setParent(view.get(), Qt::Widget);
        layout->addWidget(form, 0, Qt::AlignTop);
        form->setEnabled(false);
        form->show();
    } else {
        page->show();
    }
    layout->addStretch();
    previewPlace(std::move(view), box);
}

} // namespace tarn
