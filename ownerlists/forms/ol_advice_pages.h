#pragma once

#include <orders/base_order_view.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QTableWidget;
class QVBoxLayout;

namespace Ui {
class TframeOLAdviceCaption;
class TfrmOLAdvicePage;
class TfrmOLAdviceTitle;
class TfrmOLAdviceRest;
class TfrmOLAdviceReqv;
class TfrmOLAdviceFormat;
class TfrmAsAdviceView;
} // namespace Ui

namespace tarn {

class TDataSet;
class TDBCodeEdit;
class TQVTADOQuery;

// Runs a statement of the pages' own text with bound values on the thread's connection; visit
// sees every row.
void VisitAdviceRows(const QString &sql, const QVariantMap &binds,
                     const std::function<void(const TQVTADOQuery &row)> &visit);

// ---- Texts of the notice pages.

// The owner list's requirement of a field for one kind of person, in words: M, B, D, O, N;
// any other code is shown empty.
QString AdviceRequirementText(const QString &code);
// "Получение дохода по ценным бумагам" of a balance: the display value of its profit type is a
// template filled with the row's document number and date in one pass by position, so a "%"
// of the stored text shows as it stands.
QString AdviceProfitText(const QString &pattern, const QString &docNum, const QString &docDate);
// The title of the first balances grid: the date, then the time of the notice (tfDate) or,
// when it is empty or zero, "(на конец операционного дня)". Without a date only
// "Остатки по ценным бумагам".
QString AdviceRestsTitle(const QDate &fDate, const QString &tfDate);
// Why a notice of consent is not sent for a corporate action of list type listType; empty
// for "VOLU", the only type that takes one.
QString AsAdviceRefusal(const QString &listType);

// The caption the notice pages share: issuer, type of the corporate action, fixing date, the
// reference line and the fund's name (hidden unless a page shows it).
class TframeOLAdviceCaption final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeOLAdviceCaption)

public:
    explicit TframeOLAdviceCaption(QWidget *parent = nullptr);
    ~TframeOLAdviceCaption() override;

    // Shows the current row of the notice's table; nothing happens while it is closed.
    void ShowRecord(const TDataSet &notice);
    void SetFundVisible(bool visible);
    QString ReferenceText() const;
    // The corporate action's line "Дата и время окончания приема распоряжений  в ЖВТ", hidden
    // on a notice's own pages.
    void ShowFinishMoment(const QString &text);
    QString FinishMomentText() const;

private:
    std::unique_ptr<Ui::TframeOLAdviceCaption> m_ui;
};

// A read-only page of a notice (table ol_advice) under the caption frame. The notice is the
// page parameter "AdviceDocID" that the title page stores, else the document itself.
class TfrmOLAdvicePage : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdvicePage)

public:
    ~TfrmOLAdvicePage() override;
    void Open(int docId) override;
    TframeOLAdviceCaption &CaptionFrame() const;

protected:
    TfrmOLAdvicePage(QWidget *parent, QString tabCaption);
    // The notice the page shows.
    virtual int AdviceDocID() const;
    // Reads the notice's row (read only) and shows it in the caption frame.
    void OpenNotice(int adviceDocId);
    // The page's own controls go here, below the caption frame.
    QVBoxLayout &Body() const;

private:
    QString m_tabCaption;
    std::unique_ptr<Ui::TfrmOLAdvicePage> m_ui;
};

// Page "ol_advice_title": the notice, its securities, details and the panels of its kind of
// corporate action (coupon, meeting, dividends) with the additional information.
class TfrmOLAdviceTitle : public TfrmOLAdvicePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdviceTitle)

public:
    enum TPanel { pnAddInfo, pnCoupon, pnMeeting, pnDividends, panelCount };

    explicit TfrmOLAdviceTitle(QWidget *parent = nullptr);
    ~TfrmOLAdviceTitle() override;
    void Open(int docId) override;
    void Close() override;

    bool PanelShown(TPanel panel) const;
    // The height of the page's panels, the shown optional ones included.
    int ContentHeight() const;
    int PanelHeight(TPanel panel) const;

private:
    // Grows or shrinks the page by the panel's height; a panel in the wanted state stays.
    void showPanel(TPanel panel, bool show);
    void fill(int adviceDocId);

    std::unique_ptr<Ui::TfrmOLAdviceTitle> m_ui;
    std::array<QGroupBox *, panelCount> m_panels{};
    std::array<bool, panelCount> m_shown{};
    int m_baseHeight = 0;
};

// Page "ol_advice_rest": the notice's balances in five grids by rest type; types 2 to 5 only
// when they have rows.
class TfrmOLAdviceRest : public TfrmOLAdvicePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdviceRest)

public:
    explicit TfrmOLAdviceRest(QWidget *parent = nullptr);
    ~TfrmOLAdviceRest() override;
    void Open(int docId) override;

    // The grid of rest type 1 to 5 and its title.
    QTableWidget &Grid(int restType) const;
    QString GridTitle(int restType) const;

protected:
    TfrmOLAdviceRest(QWidget *parent, const QString &tabCaption);
    // The balances of one rest type in the grid's order; the notice's by default.
    virtual void ReadRests(int restType,
                           const std::function<void(const TQVTADOQuery &row)> &visit);
    // Called after a row was added to the grid of its rest type.
    virtual void RestRowAdded(int /*restType*/, int /*gridRow*/, const TQVTADOQuery & /*row*/) {}

private:
    std::unique_ptr<Ui::TfrmOLAdviceRest> m_ui;
    std::array<QGroupBox *, 5> m_boxes{};
    std::array<QTableWidget *, 5> m_grids{};
};

// Page "ol_advice_reqv": the bank requisites of the income's receivers, the current row's
// rouble or currency requisites below the grid.
class TfrmOLAdviceReqv : public TfrmOLAdvicePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdviceReqv)

public:
    explicit TfrmOLAdviceReqv(QWidget *parent = nullptr);
    ~TfrmOLAdviceReqv() override;
    void Open(int docId) override;

    QTableWidget &Grid() const;
    bool RoubleShown() const;
    bool CurrencyShown() const;

private:
    void showRow(int row);

    std::unique_ptr<Ui::TfrmOLAdviceReqv> m_ui;
    QList<QStringList> m_rows; // bik, corr. account, INN, SWIFT, currency per grid row
};

// Page "ol_advice_format": the fields the owner list must carry, by kind of person.
class TfrmOLAdviceFormat : public TfrmOLAdvicePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdviceFormat)

public:
    explicit TfrmOLAdviceFormat(QWidget *parent = nullptr);
    ~TfrmOLAdviceFormat() override;
    void Open(int docId) override;

    QTableWidget &Grid() const;

private:
    std::unique_ptr<Ui::TfrmOLAdviceFormat> m_ui;
};

// Page "ol_advice_list": the caption frame alone; the corporate action's page adds the list.
class TfrmOLAdviceList : public TfrmOLAdvicePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOLAdviceList)

public:
    explicit TfrmOLAdviceList(QWidget *parent = nullptr);
    ~TfrmOLAdviceList() override;
};

// Page "AsAdvice": the depositor's notice of consent to a corporate action (table as_advice),
// whose reference is picked from the corporate actions. Only a list of type "VOLU" takes one.
class TfrmAsAdviceView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAsAdviceView)

public:
    explicit TfrmAsAdviceView(QWidget *parent = nullptr);
    ~TfrmAsAdviceView() override;
    void Open(int docId) override;
    bool CanSave(QString &reason) override;

    TDBCodeEdit &ReferenceEdit() const;

private:
    void referenceChanged();

    std::unique_ptr<Ui::TfrmAsAdviceView> m_ui;
};

// Registers the notice pages and the notice of consent in OrderEditorFactory() by page code.
void RegisterOwnerListAdvicePages();

} // namespace tarn
