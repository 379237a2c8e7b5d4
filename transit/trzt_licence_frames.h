#pragma once

#include <ui/forms/directory_item_base.h>

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TTrzt_LicencePropsF;
class TfrmTrzt_LicenceProps;
} // namespace Ui

namespace tarn {

class TTrztSideRows;

// The dialog "Лицензия " editing one licence row of the licence list's rows. Owned by its
// caller; GUI thread.
class TfrmTrzt_LicenceProps final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTrzt_LicenceProps)

public:
    explicit TfrmTrzt_LicenceProps(QWidget *parent = nullptr);
    ~TfrmTrzt_LicenceProps() override;

private:
    std::unique_ptr<Ui::TfrmTrzt_LicenceProps> ui;
};

// The licences of one side of a subscription list (table licence, side_no "1" or "2"), kept
// pending until the page saves them (Save inside the editor's transaction, SaveCommitted after
// it). Owned by its page; GUI thread.
class TTrzt_LicencePropsF final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_LicencePropsF)

public:
    explicit TTrzt_LicencePropsF(QWidget *parent = nullptr);
    ~TTrzt_LicencePropsF() override;

    void Setup(int tranzitDocId, const QString &sideNo, bool readOnly);

    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();
    // The dialog on the list's rows: a new licence is appended first and dropped again when
    // the dialog is cancelled. true when it was closed with OK.
    bool EditLicence(bool isNew);

    void Save();
    void SaveCommitted();
    void Cancel();
    bool IsModified() const;

    TTrztSideRows &Rows() const { return *qrLicence; }

private:
    void showColumns();

    std::unique_ptr<Ui::TTrzt_LicencePropsF> ui;
    TTrztSideRows *qrLicence = nullptr; // child
    int m_tranzitDocId = 0;
    QString m_sideNo;
    bool m_readOnly = false;
};

} // namespace tarn
