#pragma once

#include <ownerlists/codes/owner_codes.h>
#include <ui/forms/directory_item_base.h>

#include <functional>
#include <memory>

class QEvent;
class QLineEdit;
class QWidget;

namespace Ui {
class TfrmCustomOwnerAnketItem;
class TfrmOwnerAnketJItem;
class TfrmOwnerAnketIItem;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBOwnerList;
class TFrameTolMirAddInfoF;
class TfrmPersonRegDocs;
class TfrmPhones;
class TfrmShareholderDtls;
class TqvtDBDateEdit;

// The short name of an owner follows its full name until the user edits it: entering the name
// edit, it follows when it is empty or still what the name gave (shortOf); leaving it, write
// gets what the new name gives. Installed on the name edit, which owns it; GUI thread.
class TShortNameFollower final : public QObject
{
public:
    TShortNameFollower(QLineEdit *name, QLineEdit *shortName,
                       std::function<QString(const QString &)> shortOf,
                       std::function<void(const QString &)> write);
    bool Follows() const { return m_follows; }
    // What focus in and focus out of the name edit do.
    void NameEntered();
    void NameLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_name;
    QLineEdit *m_shortName;
    std::function<QString(const QString &)> m_shortOf;
    std::function<void(const QString &)> m_write;
    bool m_follows = false;
};

// The questionnaire of the current owner of the open owner directory: identity documents,
// correspondence and registration addresses, phones, e-mail, the extra data the parent-group
// issuer requires and the party codes, all on the owner directory's datasets. Its two
// descendants add the fields of a legal entity or of an individual into pnPerson(). Made
// without an owner by the owner editor, modal or hidden (its checks only); GUI thread.
class TfrmCustomOwnerAnketItem : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCustomOwnerAnketItem)

public:
    ~TfrmCustomOwnerAnketItem() override;

    TfrmPersonRegDocs *frmPersonRegDocs() const;
    TfrmPhones *frmPhones() const;
    TfrmShareholderDtls *frmShareholderDtls() const;
    TFrameTolMirAddInfoF *FrameTolMir() const;
    TDBCodeEdit *edRegCountry() const;
    TDBCodeEdit *edPostCountry() const;
    QLineEdit *edReceiver() const;
    QLineEdit *edPostAddress() const;

    void SetupChecks(TDataSet *dataSet) override;
    // Clears what the other kind of person has (0 legal entity, 1 individual); a documents
    // list with rows changes its kind, which deletes them.
    void SetPersonKindFields(int kind);
    // tm_tax_type by residence; force: "5"/"6", else a resident keeps "1" or "7".
    void SetTaxType(bool force, const QString &taxCategory);
    // The country of the owner (nationality of an individual, else reg_country) against its
    // tax residence; an error of level 2 on control.
    bool CheckTaxResidence(QWidget *control);
    // The correspondence block's three fields are required once any of them has text. True
    // when the checks changed.
    bool UpdateReceiverChecks();
    // The checks without showing the form (the owner editor's check of an unopened
    // questionnaire); the results go into the syntax checker's current run.
    bool CheckHidden() { return CheckData(); }
    bool ShortNameFollows() const;
    TShortNameFollower *ShortName() const { return m_shortName; }

protected:
    explicit TfrmCustomOwnerAnketItem(QWidget *parent = nullptr);
    // The panel of the descendant's own fields.
    QWidget *pnPerson() const;
    // After the descendant's fields were put on pnPerson().
    void PersonFieldsAdded();
    TDBOwnerList &Owners() const { return *m_owners; }
    bool HasOwners() const { return m_owners != nullptr; }
    QString FieldText(const QString &name) const;
    // Clears a field that has text, when the row can be edited.
    void ClearField(const QString &name);
    bool IsResident() const;
    // The short name follows the name (legal: with abbreviated legal forms) until edited.
    virtual QString ShortNameOf(const QString &name) const = 0;
    void ConnectShortName(QLineEdit *name, QLineEdit *shortName);
    // A change of the tax category applies its rule and the checks again; leaving the edit
    // sets the tax type (SetTaxType with TaxTypeForced()).
    void ConnectTaxCategory(TDBCodeEdit *edit);
    virtual void ApplyTaxCategoryRule() = 0;
    virtual bool TaxTypeForced() const = 0;
    // The duplicate-owner warnings for the owner as edited; true when none.
    bool CheckDuplicates(TPersonType personType, QWidget *inn, QWidget *ogrn, QWidget *iin);
    void InitData() override;
    bool IsDataModified() const override;
    bool CheckData() override;
    void UpdateData() override;
    void FormShow() override;

private:
    void receiverChanged();

    std::unique_ptr<Ui::TfrmCustomOwnerAnketItem> ui;
    TDBOwnerList *m_owners = nullptr;
    TShortNameFollower *m_shortName = nullptr; // child of the name edit
};

// A legal entity's questionnaire.
class TfrmOwnerAnketJItem final : public TfrmCustomOwnerAnketItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOwnerAnketJItem)

public:
    explicit TfrmOwnerAnketJItem(QWidget *parent = nullptr);
    ~TfrmOwnerAnketJItem() override;

    QLineEdit *edName() const;
    QLineEdit *edShortName() const;
    QLineEdit *edINN() const;
    TDBCodeEdit *edTaxCategory() const;

    void SetupChecks(TDataSet *dataSet) override;

protected:
    void InitData() override;
    bool CheckData() override;
    QString ShortNameOf(const QString &name) const override;
    void ApplyTaxCategoryRule() override;
    bool TaxTypeForced() const override { return false; }

private:
    std::unique_ptr<Ui::TfrmOwnerAnketJItem> uj;
};

// An individual's (or an individual entrepreneur's) questionnaire.
class TfrmOwnerAnketIItem final : public TfrmCustomOwnerAnketItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOwnerAnketIItem)

public:
    explicit TfrmOwnerAnketIItem(QWidget *parent = nullptr);
    ~TfrmOwnerAnketIItem() override;

    QLineEdit *edName() const;
    TDBCodeEdit *edNationality() const;
    TqvtDBDateEdit *edBirthday() const;

    void SetupChecks(TDataSet *dataSet) override;

protected:
    void InitData() override;
    bool CheckData() override;
    QString ShortNameOf(const QString &name) const override;
    void ApplyTaxCategoryRule() override;
    bool TaxTypeForced() const override { return true; }

private:
    std::unique_ptr<Ui::TfrmOwnerAnketIItem> ui_;
};

} // namespace tarn
