#pragma once

#include <ui/forms/directory_item_base.h>

#include <QDialog>
#include <QStringList>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ui {
class TfrmOwnerListItem;
class TInfoListForm;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBOwnerList;
class TShortNameFollower;
class TfrmBankPropList;
class TfrmCustomList;
class TfrmCustomOwnerAnketItem;

// A small window of lines to read and copy: a message above the list and a "Копировать" link
// that puts every line into the clipboard. GUI thread; owned by its caller.
class TInfoListForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TInfoListForm)

public:
    explicit TInfoListForm(QWidget *parent = nullptr);
    ~TInfoListForm() override;

    QListWidget *lbInfoList() const;
    QLabel *lMessage() const;
    QLabel *lCopy() const;
    QStringList Items() const;
    void SetItems(const QStringList &items);
    void SetMessage(const QString &text);
    // The label shows the click in blue, the lines go to the clipboard as one text, and the
    // label's colour comes back after 200 ms (a single-shot timer; the GUI thread is never
    // held).
    void lCopyClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TInfoListForm> ui;
};

// The references of the corporate actions in whose registered owner lists the owner of that
// code takes part; the code is a bound value.
QStringList OwnerCorpActionReferences(const QString &personCode);

// The editor of one owner of the open owner directory (caption "Клиент/Владелец ценных
// бумаг"): its main data, its depo accounts and bank requisites, and its questionnaire, which
// opens in the editor of its kind. Made without an owner by the owner directory's window after
// it stored the owner's key under "owner_list_id" in the directory's IndexList and moved to the
// owner; then SetDataSets, Execute and IsOwnerModified. Cancel puts back the owner with all
// its rows as they were when the editor opened. GUI thread.
class TfrmOwnerListItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOwnerListItem)

public:
    explicit TfrmOwnerListItem(QWidget *parent = nullptr);
    ~TfrmOwnerListItem() override;

    QAbstractButton *rbLegal() const;
    QAbstractButton *rbIndividual() const;
    QCheckBox *cbState() const;
    QPushButton *btSearch() const;
    QPushButton *btAnket() const;
    QLineEdit *edName() const;
    QLineEdit *edShortName() const;
    QLineEdit *edPersonCode() const;
    TDBCodeEdit *edHolderCode() const;
    TfrmCustomList *frameAccountList() const;
    TfrmBankPropList *frameBankPropList() const;
    TShortNameFollower *ShortName() const { return m_shortName; }

    // The owner row and its depo accounts and bank requisites; a null state becomes "A", a
    // null person type "LEGL".
    void SetDataSets(TDataSet *owners, TDataSet *accounts, TDataSet *bankProps);
    // The questionnaire, the owner row or either list changed; the directory's modified flag
    // takes it in.
    bool IsOwnerModified() const;
    // The questionnaire editor of the owner's person type, bound to the owners; null for
    // another type.
    std::unique_ptr<TfrmCustomOwnerAnketItem> CreateAnketItem() const;
    bool IsLegalResident() const;
    bool AnketModified() const { return m_anketModified; }
    // The checks without closing (the questionnaire's too), into the syntax checker's current
    // run: what the directory window asks of an owner it did not show.
    bool CheckHidden() { return CheckData(); }

    void SetupChecks(TDataSet *dataSet) override;
    void GetKeyErrorText(QString &text) const override;

    // The user's commands.
    void btAnketClick();
    void btSearchClick();
    // personType is the type clicked; the row still holds the previous one.
    void edPersonTypeClick(const QString &personType);
    void edPersonCodeChange(const QString &text);

protected:
    void InitData() override;
    bool IsDataModified() const override;
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    void SaveData() override;
    void CancelData() override;

private:
    void DeleteChildren(TfrmCustomList &list);
    QString personType() const;
    void showCodedValues();
    void writeField(const QString &field, const QVariant &value);

    std::unique_ptr<Ui::TfrmOwnerListItem> ui;
    QButtonGroup *m_personTypes; // child of this
    TShortNameFollower *m_shortName = nullptr; // child of edName
    TDBOwnerList *m_owners = nullptr;
    bool m_anketModified = false;
    QMetaObject::Connection m_fieldChanges; // the owners' field changes shown
};

} // namespace tarn
