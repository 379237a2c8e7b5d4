#pragma once

#include <documents/codes/doc_types_ext.h>
#include <documents/codes/tranzit_groups.h>
#include <documents/manager/new_doc_dialogs.h>
#include <ui/forms/base_dialog.h>

#include <QStringList>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmNewTranzit;
class TfrmNewRZQDoc;
} // namespace Ui

namespace tarn {

class TCodeEdit;

// The head of a new transit document: outgoing number (drawn from "TRZT_NUM" when the dialog
// is made, given back when it is cancelled or the new document is abandoned), date, type and
// parties. OK checks the input (every reason in one warning, the dialog stays open) and the
// right CREATE as it stands then, then inserts the documents row and the first tranzit_docs
// version in one transaction, every value bound; a failed save rolls back and its exception
// names the reason, the dialog staying open. Made for one showing by the document manager; GUI
// thread.
class TfrmBaseNewTranzit : public TfrmBaseDialog, public INewDocDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseNewTranzit)

public:
    ~TfrmBaseNewTranzit() override;

    // Sets the group's type lookup (its active transit types, the first preselected) and the
    // caption "Подготовка <group in the genitive>".
    virtual void SetTranzitGroup(TTranzitGroup group);
    virtual void SetDocKind(TDocTypeExt kind) { m_docKind = kind; }
    TTranzitGroup TranzitGroup() const { return m_group; }
    TDocTypeExt DocKind() const { return m_docKind; }

    bool Execute() override;
    int NewDocId() const override { return m_newDocId; }
    void UndoCreation() override { ReturnNumber(); }
    // Gives the number shown back to "TRZT_NUM" (it steps back only while it is the last one
    // drawn). Outside a transaction: the counter writes on a connection of its own.
    void ReturnNumber();

    // The reasons OK is refused, each " - ..."; empty when the input is complete.
    virtual QStringList CheckInput() const = 0;

    void done(int result) override;

protected:
    explicit TfrmBaseNewTranzit(QWidget *parent);

    // The controls every transit dialog has; set by the descendant's constructor.
    struct THeadControls
    {
        QLineEdit *Number = nullptr;
        TCodeEdit *Type = nullptr;
    };
    void SetHeadControls(const THeadControls &controls) { m_head = controls; }
    const THeadControls &Head() const { return m_head; }

    void InitData() override;
    void SaveData() override;
    void CancelData() override { ReturnNumber(); }
    // Inserts the rows in the open transaction; answers the new document's id.
    virtual int SaveNewDocument() = 0;
    // The caption once the group is set.
    virtual QString CaptionOf(TTranzitGroup group) const;

    // Inserts the documents row of the new transit document (number and date of the dialog).
    int InsertTranzitDocument(const QDate &date) const;

private:
    THeadControls m_head;
    TTranzitGroup m_group = TTranzitGroup::tgOther;
    TDocTypeExt m_docKind = TDocTypeExt::dteOrder;
    int m_newDocId = -1;
};

// The transit dialog of every group but the RZQ bank's: sender and recipient (for a REPO deal
// request fixed to the own code and the organiser, "ORGANIZER_CODE"), and for the registry
// types and the REPO request the format version of the recipient.
class TfrmNewTranzit final : public TfrmBaseNewTranzit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNewTranzit)

public:
    explicit TfrmNewTranzit(QWidget *parent = nullptr);
    ~TfrmNewTranzit() override;

    void SetTranzitGroup(TTranzitGroup group) override;
    void SetDocKind(TDocTypeExt kind) override;
    // Shows and fills the version box (the versions of the type's active descriptors of the
    // group's schema family), or disables it.
    void SetVersioned(bool versioned);
    bool Versioned() const { return m_versioned; }
    // The version the current recipient reads; empty when it is unknown.
    QString GetRecipientVersion();
    // Selects version, or the group's default when it is empty; nothing when the box lacks it.
    void SelectDocVersion(const QString &version);

    QStringList CheckInput() const override;

protected:
    void InitData() override;
    int SaveNewDocument() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ed_ORDER_T_IDCodeChange();
    void ceRecipientCodeCodeChange();
    void ed_contrag_cEnter();
    QString schemaType() const;

    std::unique_ptr<Ui::TfrmNewTranzit> ui;
    bool m_versioned = false;
};

// The RZQ bank's depository orders: the recipient is the participant that is the bank's
// distribution centre (when exactly one is), the final recipient a distribution centre.
class TfrmNewRZQDoc final : public TfrmBaseNewTranzit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNewRZQDoc)

public:
    explicit TfrmNewRZQDoc(QWidget *parent = nullptr);
    ~TfrmNewRZQDoc() override;

    QStringList CheckInput() const override;

protected:
    void InitData() override;
    int SaveNewDocument() override;
    QString CaptionOf(TTranzitGroup group) const override;

private:
    std::unique_ptr<Ui::TfrmNewRZQDoc> ui;
};

// Registers the transit dialogs (TfrmNewTranzit, TfrmNewRZQDoc) and the file-document dialog
// (TfrmNewFileDoc) unless registered; called by the program entry.
void RegisterNewTranzitDialogs();

} // namespace tarn
