#pragma once

#include "exit_checked_edit.h"

#include <QColor>

namespace tarn {

// The date and time edits' look of a required or read-only entry: a read-only edit has the
// button face and no tab stop and is never required; a required one has ReqColor (aqua by
// default) and is never read-only; any other the window colour. The data-aware edits add the
// read-only state of their field, which stops editing without changing the look. GUI thread.
class TRequiredEdit : public TExitCheckedEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRequiredEdit)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(QColor ReqColor READ ReqColor WRITE SetReqColor)

public:
    explicit TRequiredEdit(QWidget *parent = nullptr);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool Required() const { return m_required; }
    void SetRequired(bool required);
    const QColor &ReqColor() const { return m_reqColor; }
    void SetReqColor(const QColor &color);

protected:
    // The bound field's read-only state (data-aware edits).
    void setFieldReadOnly(bool readOnly);
    // After the edit became read-only or editable (its own state or its field's).
    virtual void editableChanged() {}

private:
    void applyLook();
    void applyReadOnly();

    bool m_readOnly = false;
    bool m_required = false;
    bool m_fieldReadOnly = false;
    QColor m_reqColor;
};

} // namespace tarn
