#pragma once

#include "custom_list.h"

#include <ui/forms/directory_item_base.h>

#include <QMap>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmPhone;
class TfrmShareholderDtlsItem;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;

// A list of child rows of a person in one of the shared person tables (phones, party codes):
// every row it adds or edits carries the list's person_type, which tells which kind of parent
// record the row belongs to. GUI thread.
class TfrmPersonRowList : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPersonRowList)

public:
    explicit TfrmPersonRowList(QWidget *parent = nullptr);
    ~TfrmPersonRowList() override;

    QString PersonType;

    // Writes PersonType into a row being edited when it differs.
    void UpdateData() override;

protected:
    void InitNewRow() override;
    void ListChanged() override;
};

// A person's contact phones (table phones): at least one unless the owner says otherwise.
class TfrmPhones final : public TfrmPersonRowList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPhones)

public:
    explicit TfrmPhones(QWidget *parent = nullptr);
    ~TfrmPhones() override;

    void SetDataSet(TDataSet *dataSet) override;
    // The name of the row's phone type; empty for a code the dictionary does not have.
    QString clmnPhoneTypeGetText(const TDataSet &dataSet, int row);

private:
    QMap<QString, QString> m_typeNames;
    bool m_typeNamesRead = false;
};

// The editor of one phone.
class TfrmPhone final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPhone)

public:
    explicit TfrmPhone(QWidget *parent = nullptr);
    ~TfrmPhone() override;

    TDBCodeEdit *edPhoneType() const;
    QLineEdit *edPhoneNum() const;
    void SetupChecks(TDataSet *dataSet) override;
    bool DetachSourceOnCheck() const override { return true; }

private:
    std::unique_ptr<Ui::TfrmPhone> ui;
};

// A shareholder's party identification codes (table ol_codes).
class TfrmShareholderDtls final : public TfrmPersonRowList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmShareholderDtls)

public:
    explicit TfrmShareholderDtls(QWidget *parent = nullptr);
    ~TfrmShareholderDtls() override;

    void SetDataSet(TDataSet *dataSet) override;
    // Also posts the row.
    void UpdateData() override;
};

// The editor of one party code: an identifier with either the type of its issuer or a coding
// scheme of the dictionary "SCHM", never both.
class TfrmShareholderDtlsItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmShareholderDtlsItem)

public:
    explicit TfrmShareholderDtlsItem(QWidget *parent = nullptr);
    ~TfrmShareholderDtlsItem() override;

    QLineEdit *edID() const;
    TDBCodeEdit *edSchemeName() const;
    TDBCodeEdit *edIssuer() const;
    void SetupChecks(TDataSet *dataSet) override;
    // In check mode the checks follow each row checked, as they follow the edits otherwise.
    void SetDataSet(TDataSet *dataSet) override;

private:
    void codeChanged();

    std::unique_ptr<Ui::TfrmShareholderDtlsItem> ui;
};

} // namespace tarn
