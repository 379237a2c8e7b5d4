#pragma once

#include <orders/base_order_view.h>

#include <QPointer>

#include <memory>

namespace Ui {
class TfrmAnkOfDealView;
}

namespace tarn {

class TfrmOrder170BaseView;
class TfrmSecList;
class TOrderBodyTable;

// The deal questionnaire ("ANK_DEAL_1") of orders 17/0, 17/1, 17/6 and 17/7: the credit terms
// of a repurchase deal and the pledge values of its securities (order_sec, direction "Y", mode
// 3). It has no row of its own: its controls edit the order170 row of the document's deal
// page, which writes and cancels it; this page saves and cancels only its pledge list. The
// deal page switches it between enabled and disabled by the target section. GUI thread.
class TfrmAnkOfDealView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAnkOfDealView)

public:
    explicit TfrmAnkOfDealView(QWidget *parent = nullptr);
    ~TfrmAnkOfDealView() override;

    // Throws Exception "Анкета сделки не может соседствовать c поручением." when the
    // document has no deal page.
    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    bool CheckDetails(const TListError &errors) override;
    void Close() override;

    // Disabled: every control off, the pledge lines deleted and the credit terms cleared (the
    // deal's basis stays). Acts only when the flag changes.
    void SetQuestionnaireDisabled(bool disabled);
    bool QuestionnaireDisabled() const { return m_disabled; }
    // What the questionnaire writes into the row before the deal page writes it: a credit sum
    // and rate of 0 where they are empty, while enabled.
    void ApplySaveDefaults();

    void edSUM_CREDITKeyUp();
    void edRATE_CREDIKeyUp();

    TfrmSecList &PledgeList() const;

private:
    // The deal page among the document's pages, by the order of its possible UIDs.
    TfrmOrder170BaseView *findDealPage() const;
    void clearCreditTerms();
    // Every control and the pledge list off or on, with the required marks of the state.
    void switchControls(bool disabled);
    // Pledge lines or credit terms are there.
    bool holdsTerms() const;

    std::unique_ptr<Ui::TfrmAnkOfDealView> ui;
    QPointer<TfrmOrder170BaseView> m_deal; // not owned: the row's owner
    bool m_disabled = false;
    bool m_bound = false;
};

} // namespace tarn
