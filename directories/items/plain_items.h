#pragma once

#include <ui/forms/directory_item_base.h>

#include <QList>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmDirectoryItemPlain;
}

namespace tarn {

// One row of a plain editor: a labelled edit of Field, perhaps required or only shown, and,
// with NameField, a read-only edit of that field beside it.
struct TPlainItemField
{
    QString Field;
    QString Caption;
    int MaxLength = 0; // 0: as the field allows
    bool Required = false;
    bool ReadOnly = false;
    QString NameField;
};

// What tells one plain editor from another: its caption, the key kept unique and its rows.
struct TPlainItemLayout
{
    QString Caption;
    QString KeyFields;
    QList<TPlainItemField> Fields;
};

// The editor of a directory row that needs no more than labelled edits of its fields (code
// lists, the orders' periods): the rows are laid out from a TPlainItemLayout, the required
// ones checked and painted required, the shown-only ones read-only whatever the checks reset.
// Owned by the directory window; GUI thread.
class TfrmDirectoryItemPlain : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemPlain)

public:
    ~TfrmDirectoryItemPlain() override;

    // The edit of field (its name edit too); null when the layout has none.
    QLineEdit *Edit(const QString &field) const;
    const TPlainItemLayout &Layout() const { return m_layout; }

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;

protected:
    TfrmDirectoryItemPlain(TPlainItemLayout layout, QWidget *parent);

private:
    QLineEdit *addEdit(const QString &field, int row, int column, int columnSpan);
    void lockReadOnly();

    std::unique_ptr<Ui::TfrmDirectoryItemPlain> ui;
    TPlainItemLayout m_layout;
    QList<QLineEdit *> m_readOnly; // children of the body
};

// Currencies: the letter code (required), the name and the central bank's numeric code.
class TfrmDirectoryItemCurrency final : public TfrmDirectoryItemPlain
{
    Q_OBJECT
public:
    explicit TfrmDirectoryItemCurrency(QWidget *parent = nullptr);
};

// Countries: the two-letter code (required), the name, the three-letter and numeric codes.
class TfrmDirectoryItemCountry final : public TfrmDirectoryItemPlain
{
    Q_OBJECT
public:
    explicit TfrmDirectoryItemCountry(QWidget *parent = nullptr);
};

// Regions of a country, keyed by the region's and the country's code.
class TfrmDirectoryItemRegion final : public TfrmDirectoryItemPlain
{
    Q_OBJECT
public:
    explicit TfrmDirectoryItemRegion(QWidget *parent = nullptr);
};

// Centres that distribute the securities' data: the code, the depositor and the name.
class TfrmDirectoryItemDistributionCenter final : public TfrmDirectoryItemPlain
{
    Q_OBJECT
public:
    explicit TfrmDirectoryItemDistributionCenter(QWidget *parent = nullptr);
};

// The default execution period of an order type; the type and the depository's recommended
// and longest periods are only shown.
class TfrmDirectoryItemPeriod final : public TfrmDirectoryItemPlain
{
    Q_OBJECT
public:
    explicit TfrmDirectoryItemPeriod(QWidget *parent = nullptr);
};

} // namespace tarn
