#pragma once

#include "tranzit_base_view.h"

#include <memory>

namespace Ui {
class TTrzt_SubscrListF;
}

namespace tarn {

class TTrzt_BankPropsF;
class TTrzt_LicencePropsF;
class TfrmTrztStrangePerson;

// The page "trz_SubscrList" of a subscription list: both sides with their persons,
// representatives, bases, licences, bank requisites and the addresses of the participants'
// directory. A new list names the transit's initiator as side 1 and its receiver as side 2.
// GUI thread.
class TTrzt_SubscrListF final : public TfrmBaseTranzitView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_SubscrListF)

public:
    explicit TTrzt_SubscrListF(QWidget *parent = nullptr);
    ~TTrzt_SubscrListF() override;

    void OpenFrames(int tranzitDocId, bool readOnly) override;
    void Activate() override;
    std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const override;

    // Leaving a side's person: its address and location from the participants' directory
    // (unless read-only); side is 1 or 2.
    void SideChange(int side);
    // A side's person or INN changed: the requisites of that side follow it.
    void SidePersonChanged(int side);

protected:
    QString PageCaption() const override;

private:
    void representativeChanged(int side);
    TTrzt_BankPropsF &bankFrame(int side) const;
    TfrmTrztStrangePerson &personFrame(int side) const;

    std::unique_ptr<Ui::TTrzt_SubscrListF> ui;
    TTrzt_BankPropsF *Side1BankPropsF = nullptr;              // child
    TTrzt_BankPropsF *Side2BankPropsF = nullptr;              // child
    TfrmTrztStrangePerson *Side1TrztStrangePersonF = nullptr; // child
    TfrmTrztStrangePerson *Side2TrztStrangePersonF = nullptr; // child
    TTrzt_LicencePropsF *Side1LicencePropsF = nullptr;        // child
    TTrzt_LicencePropsF *Side2LicencePropsF = nullptr;        // child
};

} // namespace tarn
