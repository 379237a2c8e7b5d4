#pragma once

#include <documents/manager/new_doc_dialogs.h>
#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TfrmNewFileDoc;
}

namespace tarn {

// A plain file document for the depository: the outgoing number (drawn from "FILES_NUM" when
// the dialog is made, given back when it is cancelled or the document is abandoned) and the
// file-document type (its active descriptors of doc_type "FILES", the first preselected). OK,
// while the user holds the right CREATE as it stands then, inserts the documents row and its
// document_file row in one transaction, values bound; a failed save rolls back and its
// exception names the reason, the dialog staying open. Made for one showing by the document
// manager; GUI thread.
class TfrmNewFileDoc final : public TfrmBaseDialog, public INewDocDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNewFileDoc)

public:
    explicit TfrmNewFileDoc(QWidget *parent = nullptr);
    ~TfrmNewFileDoc() override;

    bool Execute() override;
    int NewDocId() const override { return m_docId; }
    int OrderDescId() const { return m_orderDescId; }
    // Deletes the document this dialog made (its document_file, orders, tranzit_docs and
    // documents rows, in one transaction) and gives its number back.
    void UndoCreation() override { DeleteCreatedDocument(); }
    void DeleteCreatedDocument();
    void ReturnNumber();

protected:
    void InitData() override;
    void SaveData() override;
    void CancelData() override { ReturnNumber(); }

private:
    std::unique_ptr<Ui::TfrmNewFileDoc> ui;
    int m_docId = -1;
    int m_orderDescId = -1;
};

} // namespace tarn
