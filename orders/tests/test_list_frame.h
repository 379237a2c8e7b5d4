#pragma once

#include <foundation/data/dataset.h>
#include <ui/forms/directory_services.h>

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tarn::test {

// A small list frame of the tests, standing for the directories' one: a caption, a grid of the
// columns and Add, Edit, Delete through the item editor; as registration documents it keeps a
// person type and kind (a change of kind deletes the rows, asking first in
// ConfirmPersonKindChange). New keys from the counter named, drawn when a row is added.
class TTestListFrame final : public QFrame, public IPersonRegDocsFrame
{
    Q_OBJECT
public:
    explicit TTestListFrame(QWidget *parent);

    QWidget *Widget() override { return this; }
    QWidget *Grid() override;
    void SetDataSet(TDataSet *dataSet) override;
    TDataSet *DataSet() const override { return m_dataSet; }
    void SetKeyFieldName(const QString &fieldName, const QString &counterName) override;
    void SetItemEditor(std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *)> make)
        override;
    void SetColumns(const QList<TListColumn> &columns) override;
    void SetCaption(const QString &caption) override;
    void SetReadOnly(bool readOnly) override;
    bool ReadOnly() const override { return m_readOnly; }
    bool CheckData() override;
    bool Modified() const override { return m_modified; }
    void ClearModified() override { m_modified = false; }
    int MinCount() const override { return m_minCount; }
    void SetMinCount(int count) override { m_minCount = count; }
    void SetNewRowValues(const QVariantMap &values) override { m_newRowValues = values; }

    QString PersonType() const override { return m_personType; }
    void SetPersonType(const QString &personType) override { m_personType = personType; }
    int Mode() const override { return m_mode; }
    void SetMode(int mode) override { m_mode = mode; }
    QString PersonKind() const override { return m_personKind; }
    void SetPersonKind(const QString &kind) override;
    bool ConfirmPersonKindChange() override;
    void LoadFromDataSet(TDataSet &source) override;

    // The grid's texts, a row a line of its visible columns joined by "|".
    QStringList Texts() const;
    // Edits the row (0-based) in the item editor, as a double click does.
    void EditRow(int row);
    QPushButton *btAdd() const { return m_add; }

    // Installs this frame as both factories of DirectoryServices for the test's life.
    struct TInstalled
    {
        TInstalled();
        ~TInstalled();
        Q_DISABLE_COPY_MOVE(TInstalled)
    };

private:
    void add();
    void removeCurrent();
    void deleteAll();
    void fillNewRow();
    void refresh();
    bool editCurrent();

    QLabel *m_caption = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPointer<TDataSet> m_dataSet;
    QString m_keyField;
    QString m_counter;
    std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *)> m_makeEditor;
    QList<TListColumn> m_columns;
    QVariantMap m_newRowValues;
    QString m_personType;
    QString m_personKind;
    int m_mode = 0;
    int m_minCount = 0;
    bool m_readOnly = false;
    bool m_modified = false;
};

} // namespace tarn::test
