#pragma once

#include <orders/base_order_view.h>

#include <QString>

#include <memory>

namespace tarn {

class TXSDRuler;

// The base of the RZQ bank's body pages: the required fields follow the form's XSD template
// for the document's distribution centre. The page keeps one ruler, built when it is first
// shown (or first checked) and again whenever the editor's "FormCode" or "DC" differs from
// those the ruler was built for; leaving a control a rule binds re-evaluates the template
// against what is entered now, so an element that becomes required with its parent turns
// required as the parent is filled. Without a template the page shows no marks, and every
// check of the document fails with the ruler's reason. GUI thread.
class TfrmRZQBaseOrderView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRZQBaseOrderView)

public:
    explicit TfrmRZQBaseOrderView(QWidget *parent = nullptr);
    ~TfrmRZQBaseOrderView() override;

    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    // The page's own checks, a new ruler when the form code or DC changed, one check per rule
    // from the values shown, then the marks repainted.
    void RebuildRules();
    // A control bound by a rule was left (called once the control has handled its leaving):
    // RebuildRules while the page is shown.
    void RuleControlExit(QObject *sender);
    // The required and must-be-empty templates of this check run speak of the form's template.
    static void SetRuleMessages();
    // The registration page's final recipient changed: the body pages take the distribution
    // centre of that participant. Nothing here.
    virtual void SetDCByPerson(const QString &personCode);

    // Null until the page is first shown or checked.
    const TXSDRuler *Ruler() const { return m_ruler.get(); }
    const QString &RuleFormCode() const { return m_ruleFormCode; }
    const QString &RuleDC() const { return m_ruleDC; }
    const QString &RootName() const { return m_rootName; }

protected:
    // Once after each new ruler was bound: pages hand RuleControlExit to more controls.
    virtual void AfterRulesBound();
    // Leaving control runs RuleControlExit on the next event-loop turn (a control is watched
    // once, however often asked).
    void WatchRuleControl(QWidget *control);
    void SetRootName(const QString &rootName) { m_rootName = rootName; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TXSDRuler> m_ruler;
    QString m_ruleFormCode;
    QString m_ruleDC;
    QString m_rootName;
};

} // namespace tarn
