#pragma once

#include <foundation/services/directory_types.h>
#include <ui/forms/directory_item_base.h>

#include <QObject>
#include <QString>

#include <memory>

namespace Ui {
class TfrmDirectoryItemAccount;
class TfrmDirectoryItemSection;
class TfrmDirectoryItemBaseName;
class TfrmDirectoryItemSubDeponent;
class TfrmDirectoryItemSubSection;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TSqlDataSet;

// Rows of another table that an editor deletes along with its directory row (an account's
// sections, a depositor's accounts), kept in a batch until the window saves them with its own.
// The tables have no primary key: rows are written by keyFields. Child of its editor.
class TDependentRows final : public QObject
{
public:
    // The rows of kind's table, written by its key (the kind's setup).
    TDependentRows(QObject *owner, TDirectoryType kind);

    // Deletes every row whose fields (";"-separated) hold values (a QVariantList for several).
    void DeleteWhere(const QString &fields, const QVariant &values);
    void CancelUpdates();
    // The directory's rows and the dependent ones written in one transaction, or none.
    static void ApplyTogether(TDataSet &rows, const QList<TDependentRows *> &dependents);

private:
    TSqlDataSet *m_rows; // child
    QString m_table;
    QString m_keyFields;
};

// The name of the agreement an account or a depositor is served under: a ground of the bases
// directory, as it is written there (not upper case, up to 255 characters).
void SetupAgreementNameLookup(TDBCodeEdit &edit);

// A depositor's depo account: the number (two Latin capitals, nine digits and their check
// character), its type and the agreement it was opened under; "Разделы ..." opens its
// sections. Deleting it deletes its sections too, written with the accounts in one save.
// Owned by the directory window; GUI thread.
class TfrmDirectoryItemAccount final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAccount)

public:
    explicit TfrmDirectoryItemAccount(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAccount() override;

    void SetupChecks(TDataSet *dataSet) override;
    void ApplyUpdates(TDataSet &dataSet) override;
    void CancelUpdates(TDataSet &dataSet) override;
    void DeleteRecord() override;
    void btnSectionsClick();

protected:
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmDirectoryItemAccount> ui;
    TDependentRows *qSections; // child
};

// A section of a depo account: its type and code. The block of the KRVH client it is tied to
// (person_id_krvh) is kept hidden. Owned by the directory window; GUI thread.
class TfrmDirectoryItemSection final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemSection)

public:
    explicit TfrmDirectoryItemSection(QWidget *parent = nullptr);
    ~TfrmDirectoryItemSection() override;

    void SetupChecks(TDataSet *dataSet) override;
    // A client code found in the clients' lookup ties the section to that client.
    void ceClientExit();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmDirectoryItemSection> ui;
};

// The name of a ground of orders, one paragraph: Enter does not break the line.
class TfrmDirectoryItemBaseName final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemBaseName)

public:
    explicit TfrmDirectoryItemBaseName(QWidget *parent = nullptr);
    ~TfrmDirectoryItemBaseName() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmDirectoryItemBaseName> ui;
};

// Adds a depositor to the branches and entrustors: the code entered (a depositor's) marks that
// person's row of the window "IS_ENTRUSTOR" = "Y" when the editor closes with OK. It edits no
// row itself. Owned by the directory window; GUI thread.
class TfrmDirectoryItemSubDeponent final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemSubDeponent)

public:
    explicit TfrmDirectoryItemSubDeponent(QWidget *parent = nullptr);
    ~TfrmDirectoryItemSubDeponent() override;

    // Shows the editor; true when a person joined the list.
    bool Execute() override;

private:
    bool FormClose();

    std::unique_ptr<Ui::TfrmDirectoryItemSubDeponent> ui;
};

// Ties a section of the own depositor (a KRVH section) to the client whose sections the
// window shows (its key value "PERSON_ID_KRVH"). The tie is written at once, outside the
// window's batch. Owned by the directory window; GUI thread.
class TfrmDirectoryItemSubSection final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemSubSection)

public:
    explicit TfrmDirectoryItemSubSection(QWidget *parent = nullptr);
    ~TfrmDirectoryItemSubSection() override;

    // Shows the editor; true when the section was tied.
    bool Execute() override;

private:
    bool FormClose();

    std::unique_ptr<Ui::TfrmDirectoryItemSubSection> ui;
};

} // namespace tarn
