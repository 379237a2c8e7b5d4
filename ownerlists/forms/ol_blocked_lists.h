#pragma once

#include <directories/lists/custom_list.h>
#include <ui/forms/directory_item_base.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QDateTimeEdit;
class QLineEdit;

namespace Ui {
class TfrmOlFrozenItem;
class TfrmOlBlockedItem;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBOrder62;

// Who already holds each write-off order of a corporate action (by registration number): the
// first holder in the corporate action's registered list, as "sh_dtl_code short_name", read
// for all the numbers in one statement; a number the registered list does not hold is followed
// in the open list's own securities in delivery (the last holder found). Numbers nobody holds
// are left out.
QMap<QString, QString> OrderRegNumHolders(TDBOrder62 &model, const QStringList &regNos);

// The write-off orders of the list's corporate action in delivery (rest_type '2' with a
// registration number) for a security, in number order; the account is the list's own when the
// order names one. Every value is bound.
QString FrozenOrdersSql(TDBOrder62 &model);
QVariantMap FrozenOrdersArgs(TDBOrder62 &model, const QString &securityCode);

// "Ценные бумаги в поставке": a row of securities in delivery of a balance, tied to the
// registration number of the depository's write-off order; choosing the number fills the
// order's number, date and quantity.
class TfrmOlFrozenItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlFrozenItem)

public:
    explicit TfrmOlFrozenItem(QWidget *parent = nullptr);
    ~TfrmOlFrozenItem() override;

    TDBCodeEdit *edRegNum() const;
    QLineEdit *edLinked() const;
    QLineEdit *edOrderNum() const;

    // The model (the open list's when null) and the balance's security.
    void SetSecurity(TDBOrder62 *model, const QString &code, const QString &name);
    void SetupChecks(TDataSet *dataSet) override;
    bool DetachSourceOnCheck() const override { return true; }
    // A number chosen: the order's number, date and quantity, or empty ones.
    void edRegNumChange();

protected:
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    bool IsDataModified() const override { return true; }

private:
    TDBOrder62 &model() const;
    void showLinked();

    std::unique_ptr<Ui::TfrmOlFrozenItem> m_ui;
    TDBOrder62 *m_model = nullptr; // not owned
    QString m_securityCode;
    bool m_changing = false;
};

// "Указать обременение ЦБ": an encumbrance of a balance, its kind from the PARTAD dictionary
// "BLOK".
class TfrmOlBlockedItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlBlockedItem)

public:
    explicit TfrmOlBlockedItem(QWidget *parent = nullptr);
    ~TfrmOlBlockedItem() override;

    TDBCodeEdit *edBlockType() const;
    void SetSecurity(const QString &code, const QString &name);
    void SetupChecks(TDataSet *dataSet) override;
    bool DetachSourceOnCheck() const override { return false; }

protected:
    void CheckBeforeSave(QString &errorText) override;
    bool IsDataModified() const override { return true; }

private:
    std::unique_ptr<Ui::TfrmOlBlockedItem> m_ui;
};

// The lists of a balance's securities in delivery (model dataset 5) and encumbrances (4), each
// row showing the balance's security.
class TfrmOlBlockedBase : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlBlockedBase)

public:
    // The model (the open list's when null); binds the list to its dataset of that index.
    void Bind(TDBOrder62 *model, int dataSetIndex);

protected:
    TfrmOlBlockedBase(QWidget *parent, const QString &category);
    TDBOrder62 &model() const;
    QString securityCode() const;
    QString securityName() const;

private:
    TDBOrder62 *m_model = nullptr; // not owned
    QString m_category;
};

class TfrmOlFrozen final : public TfrmOlBlockedBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlFrozen)

public:
    explicit TfrmOlFrozen(QWidget *parent = nullptr);
    ~TfrmOlFrozen() override;
    void Bind(TDBOrder62 *model = nullptr) { TfrmOlBlockedBase::Bind(model, 5); }

protected:
    void SetupItemForm(TfrmDirectoryItemBase &form) override;
    void BeginRowChecks() override;
};

class TfrmOlBlocked final : public TfrmOlBlockedBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlBlocked)

public:
    explicit TfrmOlBlocked(QWidget *parent = nullptr);
    ~TfrmOlBlocked() override;
    void Bind(TDBOrder62 *model = nullptr) { TfrmOlBlockedBase::Bind(model, 4); }

protected:
    void SetupItemForm(TfrmDirectoryItemBase &form) override;
    void BeginRowChecks() override;
};

} // namespace tarn
