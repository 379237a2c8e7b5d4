#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QWidget;

namespace tarn {

class TDataSet;
class TfrmDirectory;

// One column of a directory window's grid: the field, its caption and its share of the grid's
// width in percent (0: the column is there but zero wide).
struct TDirectoryColumn
{
    QString FieldName;
    QString Caption;
    int WidthPercent = 0;
};

// What a plug-in tells the window about its grid: the key field and the columns in order.
struct TDirectoryGrid
{
    QString KeyField;
    QList<TDirectoryColumn> Columns;
    bool MultiSelect = false;
};

// The root of the directory plug-ins.
class TPlugin
{
public:
    virtual ~TPlugin() = default;
};

// A directory whose rows a plug-in owns and edits (its data object) instead of an item form on
// the window's own dataset. The window passes 0 as the key of Edit and Delete: the plug-in
// works on the current row of its dataset. Owned by the directory window that made it through
// the registry; GUI thread, on the calling thread's data module.
class TDirectory : public TPlugin
{
public:
    TDirectory() = default;
    ~TDirectory() override = default;
    TDirectory(const TDirectory &) = delete;
    TDirectory &operator=(const TDirectory &) = delete;

    virtual bool IsModified() = 0;
    virtual void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    virtual void GetDescription(QString &text) = 0;
    virtual void GetCaption(QString &text) = 0;
    virtual bool Add() = 0;
    virtual bool Delete(const QVariant &key) = 0;
    // True when the edit was accepted.
    virtual bool Edit(const QVariant &key) = 0;
    virtual bool ApplyChanges() = 0;
    virtual bool CancelChanges() = 0;
    // The rows the grid shows; owned by the plug-in.
    virtual TDataSet *GetDataSet() = 0;
    virtual void SetupGrid(TDirectoryGrid &grid) = 0;
    // False: the window is not shown at all.
    virtual bool BeforeShow() { return true; }

    // The window that shows the plug-in; set just before it is shown (not owned).
    TfrmDirectory *Window() const { return m_window; }
    void SetWindow(TfrmDirectory *window) { m_window = window; }
    // The parent of the plug-in's editors: its window, or the active one before it is shown.
    QWidget *EditorParent() const;

    static void AddColumn(TDirectoryGrid &grid, const QString &fieldName, const QString &caption,
                          int widthPercent)
    {
        grid.Columns.append({fieldName, caption, widthPercent});
    }

private:
    bool m_readOnly = false;
    TfrmDirectory *m_window = nullptr; // not owned
};

// A plug-in over one data object that keeps the window's changes until they are applied or
// cancelled, and says whether it holds any.
template <class TData>
class TDataObjectDirectory : public TDirectory
{
public:
    bool IsModified() override { return m_data->IsModified(); }
    bool ApplyChanges() override
    {
        m_data->ApplyUpdates();
        return true;
    }
    bool CancelChanges() override
    {
        m_data->CancelUpdates();
        return true;
    }

    TData &Data() const { return *m_data; }

protected:
    explicit TDataObjectDirectory(std::unique_ptr<TData> data)
        : m_data(std::move(data))
    {}

    std::unique_ptr<TData> m_data;
};

} // namespace tarn
