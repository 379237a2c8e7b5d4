#pragma once

#include "check_kind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <vector>

namespace tarn {

class IDataBlock;
class TDataSet;

// One check of a form's, dialog's or frame's data. Prepare readies the controls for it (colours,
// enabled state, typing filter); Check reports a failure into the syntax checker's run.
class TAbstractCheckItem
{
public:
    virtual ~TAbstractCheckItem() = default;
    virtual void Check(QWidget *owner) = 0;
    virtual void Prepare(QWidget *owner);
};

// A check of the data-entry control bound to FieldName (any case) inside owner, optionally
// only inside a frame named FrameName. With SecondField, the text of that field's control is
// appended to the first control's text before checking. The controls are looked up once and
// kept, also for later calls with another owner; a check whose control is missing does nothing.
class TCustomCheckItem : public TAbstractCheckItem
{
public:
    TCheckKind Kind = TCheckKind::ckRequired;
    QString FieldName;
    int Length = 0; // for ckLength
    QString SecondField;
    QString Caption; // the field's name in messages
    QString Message; // own message; empty: the kind's template
    QString FrameName;

    void Check(QWidget *owner) override;
    void Prepare(QWidget *owner) override;

    // The message of a failure: Message, else the kind's template filled with Caption (and
    // Length); "???" for kinds without a template of their own.
    QString GetMessage() const;
    QWidget *Owner() const { return m_owner; }
    QWidget *Control() const { return m_control; }
    QWidget *SecondControl() const { return m_secondControl; }

protected:
    // Looks the controls up in owner unless already known.
    virtual void findControls(QWidget *owner);

    QPointer<QWidget> m_owner;         // not owned
    QPointer<QWidget> m_control;       // not owned
    QPointer<QWidget> m_secondControl; // not owned
};

// The same check for a control given by reference (an unbound edit); FieldName is its name.
class TNODBCheckItem final : public TCustomCheckItem
{
public:
    explicit TNODBCheckItem(QWidget *control);

protected:
    void findControls(QWidget *owner) override;
};

// Rule rows (fields field_name, caption, length, Required, CHECK_TYPE) applied to every row of
// Data: required, length (a warning) and Latin-only ("R") rules. Results name Grid and PageIndex
// and, with KeyField, the row by that field's value. Throws the dataset's error for a rule
// naming a field Data lacks.
class TDataSetCheckItem final : public TAbstractCheckItem
{
public:
    QPointer<TDataSet> Rules; // not owned
    QPointer<TDataSet> Data;  // not owned
    QPointer<QWidget> Grid;   // not owned
    int PageIndex = -1;
    QString KeyField;

    void Check(QWidget *owner) override;
};

// A block of fields that must be filled (Mode 1) or empty (Mode 2) as a whole.
class TFormBlockCheckItem final : public TAbstractCheckItem
{
public:
    IDataBlock *Block = nullptr; // not owned
    int Mode = 0;
    QString BlockCaption;

    void Check(QWidget *owner) override;
};

// The checks of a form, dialog or frame, run in the order added. Owns its items. GUI thread.
class TCheckCollection final
{
public:
    TCheckCollection();
    ~TCheckCollection();
    Q_DISABLE_COPY_MOVE(TCheckCollection)

    TCustomCheckItem &AddCheck(const QString &fieldName, const QString &caption, TCheckKind kind,
                               const QString &secondField = {}, const QString &message = {});
    TCustomCheckItem &AddLengthCheck(const QString &fieldName, const QString &caption, int length,
                                     const QString &message = {});
    // A ckInDirectory check of the field codeEdit (a lookup code edit) is bound to.
    TCustomCheckItem &AddDirectoryCheck(QWidget *codeEdit, const QString &caption);
    TNODBCheckItem &AddControlCheck(QWidget *control, const QString &name, const QString &caption,
                                    TCheckKind kind, const QString &message = {});
    TDataSetCheckItem &AddDataSetCheck(TDataSet *rules, TDataSet *data, QWidget *grid,
                                       int pageIndex);
    TFormBlockCheckItem &AddBlockCheck(IDataBlock *block, int mode, const QString &blockCaption);

    // Runs every check against owner; the highest level of the syntax checker's run so far
    // (0 nothing, lvWarning, lvError).
    quint8 Check(QWidget *owner);
    // Resets the data-entry controls of owner (enabled, not required, read-only by readOnly;
    // nested frames too when SearchFrames), then prepares them for the checks.
    void MarkControls(QWidget *owner, bool readOnly);

    // Field checks only, field names in any case.
    bool HasCheck(const QString &fieldName, TCheckKind kind) const;
    int IndexOfCheck(const QString &fieldName, TCheckKind kind) const;
    void RemoveCheck(const QString &fieldName, TCheckKind kind);
    void RemoveChecks(const QString &fieldName);
    void RemoveChecksOfKinds(std::initializer_list<TCheckKind> kinds);

    TAbstractCheckItem &GetItem(int index) const { return *m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

    // MarkControls also resets the controls of nested frames.
    bool SearchFrames = true;

private:
    template <typename TItem> TItem &add(std::unique_ptr<TItem> item);
    void resetControls(const QWidget *container, bool readOnly) const;

    std::vector<std::unique_ptr<TAbstractCheckItem>> m_items;
};

} // namespace tarn
