#pragma once

#include "tranzit_base_view.h"

#include <documents/codes/tranzit_groups.h>

#include <memory>

namespace Ui {
class TTrzt_Agreement_Sell2F;
}

namespace tarn {

class TTrzt_BankPropsF;
class TTrzt_RekvF;

// The page "trz_agr2" of a sale agreement: the bank requisites of the clearing organisation
// and the requisites of the seller and the buyer, their sections numbered by the kind of the
// requisites (roubles or a currency). The frames keep rows of their own, which the page saves;
// the body row is saved by the agreement text page. GUI thread.
class TTrzt_Agreement_Sell2F : public TfrmBaseTranzitView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agreement_Sell2F)

public:
    explicit TTrzt_Agreement_Sell2F(QWidget *parent = nullptr);
    ~TTrzt_Agreement_Sell2F() override;

    void OpenFrames(int tranzitDocId, bool readOnly) override;
    void Activate() override;
    std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const override;

    // The section number of side on this page for rouble or currency requisites; number is
    // left as it is for a side the page does not show.
    virtual void GetSectionNumber(bool currency, TAgrSide side, QString &number) const;

    // Whether the requisites shown are those of a currency agreement (known once opened).
    bool IsCurrency() const { return m_currency; }

protected:
    QString PageCaption() const override;
    // The number of side, empty when the page has none.
    QString SectionNumber(TAgrSide side) const;
    // The guarantors' panels, which only the page with guarantors shows, and the places of
    // their requisites.
    QWidget *WithReprPanel() const;
    QWidget *DepReprPanel() const;
    QWidget *GuarantorHost(TAgrSide side) const;
    // A side's requisites frame in host, its rows saved with the page.
    TTrzt_RekvF *AddRekvFrame(QWidget *host, const QString &name);
    // Sets a side's requisites frame up on the row with its section number.
    void SetupRekv(TTrzt_RekvF &frame, TAgrSide side, const QString &innField,
                   const QString &codeField);

private:
    std::unique_ptr<Ui::TTrzt_Agreement_Sell2F> ui;
    TTrzt_BankPropsF *ClirBankPropsF = nullptr; // child
    TTrzt_RekvF *With_Trzt_RekvF = nullptr;     // child
    TTrzt_RekvF *Dep_Trzt_RekvF = nullptr;      // child
    bool m_currency = false;
};

// The page "trz_agr2_2": as "trz_agr2" plus the requisites of the seller's and the buyer's
// guarantors, each shown only while the agreement names that guarantor; the page grows and
// shrinks with them.
class TTrzt_Agreement_Sell2_2F final : public TTrzt_Agreement_Sell2F
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agreement_Sell2_2F)

public:
    explicit TTrzt_Agreement_Sell2_2F(QWidget *parent = nullptr);
    ~TTrzt_Agreement_Sell2_2F() override;

    void OpenFrames(int tranzitDocId, bool readOnly) override;
    void Activate() override;
    std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const override;
    void GetSectionNumber(bool currency, TAgrSide side, QString &number) const override;

private:
    void showGuarantors();

    TTrzt_RekvF *With_Rep_Trzt_RekvF = nullptr; // child
    TTrzt_RekvF *Dep_Rep_Trzt_RekvF = nullptr;  // child
};

} // namespace tarn
