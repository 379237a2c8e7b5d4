#pragma once

#include <documents/codes/tranzit_groups.h>

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmTrzt_SellerORBuyerProps;
}

namespace tarn {

class TDataSet;
class TFieldBinder;
class TfrmTrztStrangePerson;

// The seller or the buyer of a sale agreement with representatives and guarantors, in the
// agreement's body row: the party, its representative ("В лице"), the person on whose account
// it acts ("За счет": the party itself, locked, when another participant represents it), the
// basis and whether the representative is the guarantor. Its handlers act only once
// SetParticipants made it ready. Owned by its page; GUI thread.
class TfrmTrzt_SellerORBuyerProps final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_SellerORBuyerProps)

public:
    explicit TfrmTrzt_SellerORBuyerProps(QWidget *parent = nullptr);
    ~TfrmTrzt_SellerORBuyerProps() override;

    // side: seller or buyer; any other throws Exception "Неизвестный тип роли!".
    void Setup(int tranzitDocId, TAgrSide side, bool readOnly, TDataSet *dataSet,
               const QString &caption, const QString &number);
    // The document's two participants, offered as party and representative.
    void SetParticipants(const QString &initiator, const QString &receiver);
    void RepresentativeChanged();
    void cbWithReprClick();

    TfrmTrztStrangePerson &Party() const;
    TfrmTrztStrangePerson &OnAccountOf() const;

private:
    bool rowEditing() const;
    void setField(const QString &suffix, const QVariant &value);

    std::unique_ptr<Ui::TfrmTrzt_SellerORBuyerProps> ui;
    TFieldBinder *m_binder = nullptr; // child
    QString m_key;
    bool m_readOnly = false;
    bool m_ready = false;
    QString m_initiator;
    QString m_receiver;
};

} // namespace tarn
