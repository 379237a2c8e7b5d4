#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmSecList;
}

namespace tarn {

class TFiltereddxDBGrid;
class TSecListTable;

// The securities lines of an order (table order_sec) as page layouts embed them: one document
// and, where a page keeps several lists, one direction. Lines are added, edited and deleted in
// the line dialog, kept pending until the page saves, and checked against the rules of
// sec_checks. The page forwards its Close, Save, SaveCommitted, Cancel, IsModified and
// CheckDetails to the list and connects changed() to its SetModified.
//
// Modes (the grid's columns / what the line dialog asks): 0 code, name, quantity / code,
// quantity; 1 and 2 with the depo account (2 also the pledge values in the dialog); 3 code,
// name and the pledge values; 4 the section, numbered 1..n at Save; 5 the certificate. Owned
// by its page; GUI thread.
class TfrmSecList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSecList)

public:
    explicit TfrmSecList(QWidget *parent = nullptr);
    ~TfrmSecList() override;

    // Shows the columns of the mode and opens the document's lines of the direction (empty:
    // every line of the document) on the thread's connection. Throws the database's errors.
    void Open(int docId, int mode, int quantitySign, const QString &secDir);
    void Close();
    // From now on the buttons and the double click do nothing.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    int Count() const;
    void DeleteAll();
    // A line being edited, pending lines, or Modified().
    bool IsModified() const;
    // In mode 4 numbers the lines 1, 2, 3 ... in their order (sec_id); then writes the pending
    // lines inside the caller's transaction. They stay pending until SaveCommitted.
    void Save();
    // After the caller's transaction committed: the lines are read again, Modified is cleared.
    void SaveCommitted();
    // Drops the pending lines.
    void Cancel();
    // The list's checks into the syntax checker's run, results on the grid and page pageIndex;
    // the run's highest level.
    quint8 SyntaxCheck(int pageIndex, const QString &variant);

    // The largest number of lines, -1 for no limit, and the warning when it would be passed
    // (required when a limit is set: Add and the check raise "Необходимо указать строку
    // предупреждения" without it).
    int MaxLines = -1;
    QString MaxLinesWarning;

    int DocID() const { return m_docId; }
    int Mode() const { return m_mode; }
    int QuantitySign() const { return m_quantitySign; }
    const QString &SecDir() const { return m_secDir; }
    bool Modified() const { return m_modified; }
    TSecListTable &Table() const { return *tblSecList; }
    TFiltereddxDBGrid *Grid() const;

    // The short name of the active security with the code, or "Код бумаги не найден в
    // справочнике"; asked once per code while the table stays open.
    QString SecurityShortName(const QString &code);

    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();

Q_SIGNALS:
    // A line was posted or deleted.
    void changed();

private:
    void showModeColumns();
    // Runs the line dialog on the current row, then posts it or drops its changes.
    void editLine();
    void setModified();
    const QString &maxLinesWarning() const;

    std::unique_ptr<Ui::TfrmSecList> ui;
    TSecListTable *tblSecList = nullptr; // child
    int m_docId = 0;
    int m_mode = 0;
    int m_quantitySign = 0;
    QString m_secDir;
    bool m_readOnly = false;
    bool m_modified = false;
    QHash<QString, QString> m_shortNames;
};

} // namespace tarn
