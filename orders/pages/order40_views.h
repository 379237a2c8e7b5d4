#pragma once

#include <orders/base_order_view.h>

#include <QChar>
#include <QFlags>

#include <memory>
#include <vector>

namespace Ui {
class TfrmOrder40BaseView;
}

namespace tarn {

class TfrmOrderRegView;

// The panels of a report request's page, each one group of controls.
enum class TReportPanel : quint32 {
    RqType = 1u << 0,         // kind of request
    StartDate = 1u << 1,      // the start of the reporting period (within pnlReportPeriods)
    Period = 1u << 2,         // periodicity
    RptForm = 1u << 3,        // form of delivery
    Deponent = 1u << 4,
    OpenClose = 1u << 5,
    AccountNo = 1u << 6,
    ServicePlace = 1u << 7,
    SecCode = 1u << 8,
    Razdel = 1u << 9,         // account section
    RegDate = 1u << 10,       // dparam
    EmitentCode = 1u << 11,
    SecList = 1u << 12,
    EndOperDay = 1u << 13,    // on_finish
    RepWhenMove = 1u << 14,   // make_trans
    Quantity = 1u << 15,
    ReferenceCode = 1u << 16, // a corporate action's reference
};
Q_DECLARE_FLAGS(TReportPanels, TReportPanel)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReportPanels)

// What one kind of request (or every kind but some) does on a page: the panels it disables, the
// forms of delivery and periodicities it allows, each with the choice a forbidden one becomes.
struct TReportKindRule
{
    const char16_t *Kinds;      // the kinds' characters; null: every kind
    TReportPanels Disable = {};
    bool ExceptKinds = false;   // the rule is for every kind but those of Kinds
    bool OtherParticipant = false; // only on an order to another participant than the depository
    const char16_t *Forms = nullptr; // allowed values of "full" ("N", "Y", "S"); null: all
    QChar FormFallback = {};
    const char16_t *Periods = nullptr; // allowed periodicities "0".."3"; null: all
    QChar PeriodFallback = {};
    bool EnablePeriod = false;  // the periodicity group stays enabled
    bool AllSecurities = false; // sec_list := "A"
    bool EndDateToday = false;
};

// A page of the family: the panels its layout hides, those ApplyReportForm enables first and
// those it always disables, then its kinds' rules in order (each rule that matches the kind
// applies); the kinds that force sec_list to "A" and lock its panel when the kind changes.
struct TReportPage
{
    const char16_t *OrderTypeId;
    TReportPanels Hidden;
    TReportPanels Enable;
    TReportPanels AlwaysDisable;
    std::vector<TReportKindRule> Rules;
    bool Applies = true;           // false: ApplyReportForm changes nothing (41_1, 48_1)
    bool ClearPeriodicity = false; // no periodicity is chosen (order 42)
    bool DescriptorKinds = false;  // the kind lookup names the order's descriptor (order 40)
    const char16_t *AllSecuritiesKinds = nullptr;
    bool SecListRequired = false;
    bool Group8Securities = false; // sec_list "G" narrows the securities lookup to group 8
    bool OwnAccountLookup = false; // the account lookup follows the typed depositor (order 48)
};

// The report requests 40 to 48 (body table order40): the kind of request chooses the panels
// offered, the forms of delivery and periodicities allowed, through ApplyReportForm and the
// page's table; the dates of a periodic request follow the execution date of the registration
// page. The radio groups and check boxes are unbound: Open shows "full", "period", "on_finish"
// and "dparam", Save writes them. GUI thread.
class TfrmOrder40BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder40BaseView)

public:
    ~TfrmOrder40BaseView() override;

    void Open(int docId) override;
    void Save() override;
    void Close() override;
    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    // Sets the enabled panels, the allowed periodicities and forms of delivery for the current
    // kind of request, by the page's table.
    virtual void ApplyReportForm();
    // The first character of the typed kind of request; character 0 when it is empty.
    QChar ReportFormChar() const;
    // The reporting period from the periodicity and the execution date (see the page's
    // table); moves the registration's execution to a month's end for a monthly kind "M".
    void AdjustReportDates();

    // Published handlers.
    void edREP_FORMChange();
    void rgPERIODClick();
    void rgFULLClick() { SetModified(); }
    void cbOPEN_CLOSEChange() { SetModified(); }
    void cbMAKE_TRANSClick() { SetModified(); }
    void edSECTION_CEnter();
    void edPERSON_CEnter();
    void edSECURITY_CEnter();
    void edSECURITY_CExit();
    void edDEPO_ACC_CEnter();

protected:
    TfrmOrder40BaseView(const TReportPage &page, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    const TReportPage &PageRow() const { return m_page; }
    Ui::TfrmOrder40BaseView &Form() const { return *ui; }

private:
    QWidget *panel(TReportPanel which) const;
    // Enables or disables the panels; a disabled one loses its values (on an editable row) and
    // its boxes are unticked.
    void setPanels(TReportPanels panels, bool enabled);
    void allowChoices(class TDBRadioGroup &group, const char16_t *allowed, QChar fallback);
    bool toDepository() const;
    void setKindLookup();
    void setDate(const QString &fieldName, const QDate &date);
    TfrmOrderRegView *registrationPage() const;
    void markRequired();

    TReportPage m_page;
    std::unique_ptr<Ui::TfrmOrder40BaseView> ui;
};

// "40_1" and its version 2 "40_2" (a quantity; kind "8", a reference of the number of
// securities on paper or by e-mail, once).
class TfrmOrder40View : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder40View(QWidget *parent = nullptr);

protected:
    using TfrmOrder40BaseView::TfrmOrder40BaseView;
};
class TfrmOrder40_2View final : public TfrmOrder40View
{
    Q_OBJECT
public:
    explicit TfrmOrder40_2View(QWidget *parent = nullptr);
};

// "41_1", and "41_2" with the report only when securities moved ("make_trans").
class TfrmOrder41View : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder41View(QWidget *parent = nullptr);

protected:
    using TfrmOrder40BaseView::TfrmOrder40BaseView;
};
class TfrmOrder41View2 final : public TfrmOrder41View
{
    Q_OBJECT
public:
    explicit TfrmOrder41View2(QWidget *parent = nullptr);
    void Open(int docId) override;
    void Save() override;
};

// "42_1" (the issuer shown), and "42_2" with a corporate action's reference.
class TfrmOrder42View : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder42View(QWidget *parent = nullptr);

protected:
    using TfrmOrder40BaseView::TfrmOrder40BaseView;
};
class TfrmOrder42View1 final : public TfrmOrder42View
{
    Q_OBJECT
public:
    explicit TfrmOrder42View1(QWidget *parent = nullptr);
};

// "43_1", "44_1" (the place of service is a section type there) and "48_1".
class TfrmOrder43View final : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder43View(QWidget *parent = nullptr);
    void edEND_DATEChange() {}
};
class TfrmOrder44View final : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder44View(QWidget *parent = nullptr);
};
class TfrmOrder48View final : public TfrmOrder40BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder48View(QWidget *parent = nullptr);
};

} // namespace tarn
