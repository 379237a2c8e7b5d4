#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tarn {

class TField;

// Treating the many kinds of data-entry controls alike: the text a control shows, the field it
// is bound to, the control bound to a field. Data-entry controls are the data-aware ones
// (control_data_link.h) other than check and radio buttons: line edits, memos, combo boxes,
// date and time edits, the lookup combo box and the program's own edits. GUI thread only.

bool IsDataControl(const QWidget *control);

// The text of a data-entry control, a plain line edit or combo box. A data-entry control whose
// data source is switched off gives its field's text from the dataset instead. Throws
// Exception "Добавьте обработку класса ..." for a control of any other class, and the
// dataset's error when the field is missing.
QString GetTextFromComponent(const QWidget *control);

// The field name a data-entry control is bound to; empty for other controls.
QString GetControlDataField(const QWidget *control);
// The field a data-entry control is bound to; null for other controls and unknown fields.
TField *GetControlField(const QWidget *control);
// The control's field name is fieldName, in any case.
bool IsBoundToField(const QWidget *control, const QString &fieldName);

// The controls a form or frame holds as its own, in tree order: every control inside it, down
// to nested frames, which are listed but not walked into (their controls are their own).
QList<QWidget *> OwnedControls(const QWidget *owner);

// The first data-entry control of owner bound to fieldName whose parent is not hidden, looked
// for among owner's own controls, then inside its nested frames in turn. With frameName, only a
// control inside a frame of that name (in any case) counts. Null when there is none.
QWidget *FindComponentByField(const QWidget *owner, const QString &fieldName,
                              const QString &frameName = {});

// One of the control's parents is a frame named frameName, in any case.
bool IsInFrame(const QWidget *control, const QString &frameName);

// No data-entry control of the frame that is not hidden itself shows a text.
bool IsRequisitionFrameEmpty(const QWidget *frame);

} // namespace tarn
