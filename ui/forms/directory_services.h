#pragma once

#include <foundation/services/hook_table.h>

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;

namespace tarn {

class TDataSet;
class TFrameBaseTypeF;
class TfrmDirectoryItemBase;

// What the order pages need of the reference directories, which implement these
// interfaces and install them at start-up. Here, beside the frame and item-editor bases they
// use, because the pages and the directories are sibling libraries that both link ui.
// Everything here belongs to the GUI thread.

// The editor of one questionnaire row of a legal entity or an individual, in the version its
// maker chose. The caller binds it to a row, may set its mode, and either shows it or only runs
// its checks.
class IAnketaForm
{
public:
    virtual ~IAnketaForm() = default;
    // The form's window (a dialog); owned by the form object.
    virtual QWidget *Widget() = 0;
    // Binds the form's controls to dataSet's current row (not owned).
    virtual void SetDataSet(TDataSet *dataSet) = 0;
    // 0 the directories' own editing; 1 and 2 the lighter rules of the order pages.
    virtual void SetMode(int mode) = 0;
    // Binds the form's person code edit to fieldName of its dataset (the order pages keep the
    // code in another column than the directory does).
    virtual void BindPersonCode(const QString &fieldName) = 0;
    // Runs the form's checks into the syntax checker's current run without showing anything;
    // true when they found nothing.
    virtual bool CheckData() = 0;
    // The panel of the OK, Cancel and Help buttons, which pages that embed the form hide.
    virtual QWidget *ButtonPanel() = 0;
    // Shows the form modally; true when the user confirmed it with OK.
    virtual bool ShowModal() = 0;
};

// One column of a list frame's grid: the field it shows and its caption; DisplayText, when set,
// makes the text of a visible row (0-based) instead of the field's own, for computed columns
// (FieldName then only names the column).
struct TListColumn
{
    QString FieldName;
    QString Caption;
    std::function<QString(const TDataSet &dataSet, int row)> DisplayText;
    bool Visible = true;
};

// A list of child rows of a dataset edited one row at a time in an item editor (a directory-item
// dialog): add, edit and delete, a grid of the columns, and the rows' checks through the editor.
// The embedding frame or page owns the dataset and writes and cancels it; the list only edits
// its rows. The frame's widget is a child of the parent it was made on.
class IListFrame
{
public:
    virtual ~IListFrame() = default;
    virtual QWidget *Widget() = 0;
    // The grid the list's errors point at.
    virtual QWidget *Grid() = 0;
    // Binds the rows (not owned; null unbinds).
    virtual void SetDataSet(TDataSet *dataSet) = 0;
    virtual TDataSet *DataSet() const = 0;
    // New rows get their key in fieldName from the named counter, drawn when the row is added
    // (outside any save transaction).
    virtual void SetKeyFieldName(const QString &fieldName, const QString &counterName) = 0;
    // The editor of one row, made for each edit and for the checks.
    virtual void SetItemEditor(
        std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *parent)> makeEditor) = 0;
    virtual void SetColumns(const QList<TListColumn> &columns) = 0;
    // The caption above the grid.
    virtual void SetCaption(const QString &caption) = 0;
    // Read-only: no add, edit or delete; the rows are only shown.
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool ReadOnly() const = 0;
    // Each row through the item editor's checks, then the minimum count, into the syntax
    // checker's current run; true when they found nothing.
    virtual bool CheckData() = 0;
    // Set by add, edit and delete.
    virtual bool Modified() const = 0;
    virtual void ClearModified() = 0;
    virtual int MinCount() const = 0;
    virtual void SetMinCount(int count) = 0;
    // Values every new row gets (such as the document's doc_id), by field name.
    virtual void SetNewRowValues(const QVariantMap &values) = 0;
};

// The list of a person's identity and registration documents (person_reg_docs): rows of one
// person type ("O" the persons of an order) for one person kind ("INDV" or "LEGL"). The list
// interface is a virtual base, so that a list frame class and its documents list share it.
class IPersonRegDocsFrame : public virtual IListFrame
{
public:
    virtual QString PersonType() const = 0;
    virtual void SetPersonType(const QString &personType) = 0;
    virtual int Mode() const = 0;
    virtual void SetMode(int mode) = 0;
    virtual QString PersonKind() const = 0;
    // A change of kind deletes every row.
    virtual void SetPersonKind(const QString &kind) = 0;
    // False when the list is read-only, or holds rows and the user declines deleting them.
    virtual bool ConfirmPersonKindChange() = 0;
    // Replaces the rows by copies of source's rows with new ids and the list's person type.
    virtual void LoadFromDataSet(TDataSet &source) = 0;
};

// Hooks: order editing reaches the directories' questionnaire forms, above it.
struct TDirectoryServices
{
    // The questionnaire form of the person kind (0 legal entity, 1 individual) and form
    // version; throws Exception for a version the directories do not know.
    std::function<std::unique_ptr<IAnketaForm>(int personKind, int version)> CreateAnketaForm;
    // The directories' rouble and currency bank requisites frames, made as children of parent
    // (which owns them): SetDataSet, CheckData, CheckBeforeSave, GetChecks (checks named by
    // field), ApplyChecks and SetReadOnly of the frame base; their controls are found by field.
    std::function<TFrameBaseTypeF *(QWidget *parent)> CreateRubleRequisitesFrame;
    std::function<TFrameBaseTypeF *(QWidget *parent)> CreateCurrencyRequisitesFrame;
    // The directories' list frame and the registration-documents list, made as children of
    // parent (which owns their widgets; the objects are the caller's).
    std::function<std::unique_ptr<IListFrame>(QWidget *parent)> CreateListFrame;
    std::function<std::unique_ptr<IPersonRegDocsFrame>(QWidget *parent)> CreatePersonRegDocsFrame;

    static constexpr auto Hooks()
    {
        using S = TDirectoryServices;
        return std::tuple{
            THookMember{"CreateAnketaForm", &S::CreateAnketaForm},
            THookMember{"CreateRubleRequisitesFrame", &S::CreateRubleRequisitesFrame},
            THookMember{"CreateCurrencyRequisitesFrame", &S::CreateCurrencyRequisitesFrame},
            THookMember{"CreateListFrame", &S::CreateListFrame},
            THookMember{"CreatePersonRegDocsFrame", &S::CreatePersonRegDocsFrame}};
    }
};
static_assert(ListsEveryHook<TDirectoryServices>());

// The process's directory services; empty until the reference directories install them. An
// unset member means the directories' forms are not available in this build.
TDirectoryServices &DirectoryServices();

} // namespace tarn
