/*
 * Keeps the checks of a page in step with a set of XSD rules as the user fills it in. Showing the
 * page or leaving a watched control leads to RebuildRules, which creates the ruler only when
 * needed but refills the checks every time. SyntaxCheck relies on that ruler and activates the
 * page itself when there is none. Derived pages join in through the root name, AfterRulesBound and
 * WatchRuleControl.
 */
#include "rzq_base_order_view.h"

#include <foundation/settings/param_store.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <xml/widgets/checks/xsd_rules.h>

#include <QEvent>
#include <QPointer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmRZQBaseOrderView::TfrmRZQBaseOrderView(QWidget *parent)
    : TfrmBaseOrderView(parent)
{
}

TfrmRZQBaseOrderView::~TfrmRZQBaseOrderView() = default;

void TfrmRZQBaseOrderView::Activate()
{
    TfrmBaseOrderView::Activate();
    RebuildRules();
}

void TfrmRZQBaseOrderView::RebuildRules()
{
    PrepareChecks();
    const TParamStore *params = Params();
    const QString formCode = params ? params->GetStr(u"FormCode"_s) : QString();
    const QString dc = params ? params->GetStr(u"DC"_s) : QString();
    // Only the form code and DC are compared. A root name set later does not cause a rebuild by
    // itself, so SetRootName belongs before the first activation.
    if (!m_ruler || formCode != m_ruleFormCode || dc != m_ruleDC) {
        m_ruler.reset();
        const int orderDescId = params ? params->GetStr(u"OrderDescId"_s).toInt() : 0;
        m_ruler = std::make_unique<TXSDRuler>(orderDescId, this, m_rootName, formCode, dc);
        m_ruleFormCode = formCode;
        m_ruleDC = dc;
        // An empty ruler is kept and not built again until one of the two values changes. It has
        // no controls to watch, and AfterRulesBound is not called for it.
        if (!m_ruler->IsEmpty()) {
            const TXSDRuleCollection &rules = *m_ruler->Rules();
            for (int i = 0; i < rules.Count(); ++i)
                if (!rules.GetItem(i).IsBlock())
                    WatchRuleControl(rules.GetItem(i).Control);
            AfterRulesBound();
        }
    }
    // Runs even with an unchanged ruler, because which fields are required depends on the values
    // entered so far.
    m_ruler->FillCheckCollection(Checks());
    Checks().MarkControls(this, ParamIsYes(u"ReadOnly"_s));
}

void TfrmRZQBaseOrderView::AfterRulesBound() {}

void TfrmRZQBaseOrderView::SetDCByPerson(const QString &) {}

void TfrmRZQBaseOrderView::WatchRuleControl(QWidget *control)
{
    // Qt keeps one entry per filter, so a control watched again still calls once.
    if (control != nullptr)
        control->installEventFilter(this);
}

// The control travels as a QPointer, which becomes null if it is deleted before the queued call
// runs.
bool TfrmRZQBaseOrderView::eventFilter(QObject *watched, QEvent *event)
{
    // Queued: the filter runs before the control's own leaving, and a code box takes the
    // directory's data there, which the rules have to see.
    if (event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(
            this, [this, left = QPointer<QObject>(watched)] { RuleControlExit(left); },
            Qt::QueuedConnection);
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmRZQBaseOrderView::RuleControlExit(QObject *)
{
    // The call arrives late, so the page may no longer be the one shown by then.
    if (State() == 1)
        RebuildRules();
}

void TfrmRZQBaseOrderView::SetRuleMessages()
{
    ErrorMessages().SetMessage(TCheckKind::ckRequired,
                               u"Поле \"%s\" должно быть заполнено согласно шаблона поручения и "
                               "заполнения других полей"_s);
    ErrorMessages().SetMessage(TCheckKind::ckMustBeEmpty,
                               u"Поле \"%s\" не должно быть заполнено. При сохранении поручения "
                               "значение поля будет очищено."_s);
}

quint8 TfrmRZQBaseOrderView::SyntaxCheck(int docId)
{
    // Covers a document checked before this page was ever opened.
    if (!m_ruler)
        Activate();
    // Has to precede the base check, which reports its errors with these texts.
    SetRuleMessages();
    const quint8 level = TfrmBaseOrderView::SyntaxCheck(docId);
    // The base checks have already run, so their errors stay in the list beside this one. The
    // result is lvError whatever level they gave.
    if (!m_ruler || m_ruler->IsEmpty()) {
        SyntaxChecker().AddError(lvError, m_ruler ? m_ruler->LastError() : QString(), nullptr,
                                 PageIndex());
        return lvError;
    }
    return level;
}

} // namespace tarn
