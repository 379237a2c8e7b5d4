#pragma once

#include <ownerlists/dbfimport/owner_list_dbf_rows.h>
#include <ownerlists/dbfimport/owner_list_import_row.h>

#include <ui/forms/base_dialog.h>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfrmO62_ImportDialog;
}

namespace tarn {

class TDBOrder62;
class TDbfDataSet;

// The wizard that loads an owner list from a DBF file of outside software: the file in the
// code page the user names, the mapping of its columns onto the import columns (automatic by
// name, completed by dragging a file column onto a list column), the converted rows, and on OK
// the import into the open list (TOwnerListImport). Owned by its caller; GUI thread.
class TfrmO62_ImportDialog final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmO62_ImportDialog)

public:
    // model may be null: OK then refuses.
    TfrmO62_ImportDialog(QWidget *parent, TDBOrder62 *model, QString currencyCode,
                         bool foreignCurrency);
    ~TfrmO62_ImportDialog() override;

    void SetInitiatorCode(const QString &code) { m_initiatorCode = code; }
    // Stores the name and opens the file in the chosen code page.
    void SetFileName(const QString &fileName);
    const QString &FileName() const { return m_fileName; }
    // Reopens the current file in the chosen code page.
    void OpenFile();

    // The wizard's steps.
    void GoNext();
    void GoBack();
    int CurrentStep() const;

    // Maps the file's column of the left list onto the list column of the right one; with
    // the warning box checked, a lossy pair needs a Yes. False when nothing was mapped.
    bool DropMapping(QTreeWidgetItem *source, QTreeWidgetItem *target);
    const TOwnerListMapping &Mapping() const { return m_mapping; }
    const QList<TOwnerListImportRow> &ConvertedRows() const { return m_rows; }

    QTreeWidget *lvLeft() const;
    QTreeWidget *lvRight() const;
    QTreeWidget *lvBottom() const;

    // OK closes only after the import into the list succeeded.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseFile();
    void fillLists();
    void convert();
    void showResult();
    void deleteResultRows();
    void updateButtons();
    void loadColumnWidths();
    void saveColumnWidths() const;

    std::unique_ptr<Ui::TfrmO62_ImportDialog> m_ui;
    QPushButton *m_btBack = nullptr;
    QPushButton *m_btNext = nullptr;
    TDBOrder62 *m_model; // not owned
    QString m_currencyCode;
    bool m_foreignCurrency;
    QString m_initiatorCode;
    QString m_fileName;
    std::unique_ptr<TOwnerListFile> m_file;
    std::unique_ptr<TDbfDataSet> m_dbf;
    QList<TOwnerListSourceColumn> m_columns;
    TOwnerListMapping m_mapping;
    QList<TOwnerListImportRow> m_rows;
    bool m_converted = false;
};

} // namespace tarn
