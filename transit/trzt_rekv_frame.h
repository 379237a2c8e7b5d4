#pragma once

#include <documents/codes/tranzit_groups.h>
#include <foundation/services/bank_prop_type.h>

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TTrzt_RekvF;
}

namespace tarn {

class TDataSet;
class TFieldBinder;
class TTrzt_BankPropsF;

// The requisites of one side of a sale agreement: its bank requisites (a TTrzt_BankPropsF of
// its own), the depo account of its securities (owner, account, section in the body row) and
// where its documents go (address and location, from the participants directory). Owned by its
// page; GUI thread.
class TTrzt_RekvF final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_RekvF)

public:
    explicit TTrzt_RekvF(QWidget *parent = nullptr);
    ~TTrzt_RekvF() override;

    // Binds the side's columns of dataSet, numbers the labels and sets up the bank frame.
    void Setup(TAgrSide side, const QString &number, bool readOnly, int tranzitDocId,
               TBankPropType kind, TDataSet *dataSet, const QString &inn,
               const QString &personCode);
    // The side's participant (by code, else by INN): address, location and directory
    // requisites follow it.
    void SetPerson(const QString &personCode, const QString &inn);
    void FillFromContragent();
    // The account owner changed: its name into K_deponent_name.
    void DepAccSecceDeponentCodeChange();

    void Save();
    void SaveCommitted();
    void Cancel();
    bool IsModified() const;

    TTrzt_BankPropsF &BankProps() const;

private:
    bool rowEditing() const;
    void setField(const QString &suffix, const QVariant &value);
    void showOwnerName();

    std::unique_ptr<Ui::TTrzt_RekvF> ui;
    TFieldBinder *m_binder = nullptr; // child
    QString m_key;
    QString m_personCode;
    QString m_inn;
};

} // namespace tarn
