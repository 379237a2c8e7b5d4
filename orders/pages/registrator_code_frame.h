#pragma once

#include <ui/forms/frame_base.h>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrameRegistratorCode;
}

namespace tarn {

class TCodeEdit;
class TDBCodeEdit;
class TqvtDBDateEdit;

// Where a transfer is settled, on the body row of the embedding page (reestr_cod, reestr_bic,
// oper_date): a registrar or depository by its code or a place by its BIC, exactly one of the
// two, picked from the settlement places in use (settl_places) with the choice button. Tells
// the page the place in force (OnSettlPlaceChange), so that it can narrow its securities
// lookup. Owned by its parent; GUI thread.
class TFrameRegistratorCode final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameRegistratorCode)

public:
    explicit TFrameRegistratorCode(QWidget *parent = nullptr);
    ~TFrameRegistratorCode() override;

    // Also hides the two edits' lookup buttons: a place is picked only with btChoose.
    void SetDataSet(TDataSet *dataSet) override;
    bool CheckData() override;

    // Locked (a read-only document), the choice button does nothing.
    void SetChooseLocked(bool readOnly);
    // settl_place_id of the place in force, 0 when none.
    int SettlPlaceId();
    // Enables the code or the BIC edit by which of them holds a value (see the implementation),
    // then tells the page.
    void UpdateEnabling();

    void btChooseClick();

    TDBCodeEdit *edReestrCode() const;
    TDBCodeEdit *edReestrBic() const;
    TqvtDBDateEdit *edOperDate() const;
    TCodeEdit *edSettlPlace() const;
    QLineEdit *lbSettlName() const;
    QPushButton *btChoose() const;

Q_SIGNALS:
    // The settlement place in force changed or was confirmed; 0 none.
    void OnSettlPlaceChange(int settlPlaceId);

private:
    void edSettlPlaceCodeChange();
    void edReestrCodeCodeChange();
    void edReestrBicCodeChange();

    std::unique_ptr<Ui::TFrameRegistratorCode> ui;
    bool m_chooseLocked = false;
};

} // namespace tarn
