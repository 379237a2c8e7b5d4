#include "field_binder.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include "field_control.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextEdit>
#include <QValidator>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// ValidChars on a line edit: an edit may not add a character outside the set. Characters the
// shown value already holds (read from the database, blank padding of a fixed-size code) stay,
// so such a value can still be corrected. The edit has changed its text by the time it asks,
// so the binder tells the validator what it showed.
class TFieldCharsValidator final : public QValidator
{
public:
    TFieldCharsValidator(QString chars, QObject *parent)
        : QValidator(parent)
        , m_chars(std::move(chars))
    {}

    void setChars(const QString &chars) { m_chars = chars; }
    void setShownText(const QString &text) { m_shown = text; }

    State validate(QString &input, int &) const override
    {
        for (const QChar c : std::as_const(input)) {
            if (!m_chars.contains(c) && input.count(c) > m_shown.count(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    QString m_chars;
    QString m_shown;
};

} // namespace

// Which binder each bound widget belongs to, for the routines that start from a widget. GUI
// thread only, as the binders.
static QHash<const QWidget *, TFieldBinder *> &binderOfWidget()
{
    static QHash<const QWidget *, TFieldBinder *> binders;
    return binders;
}

TFieldBinder *TFieldBinder::Of(const QWidget *widget)
{
    return binderOfWidget().value(widget);
}

TFieldBinder::TFieldBinder(TDataSet *dataSet, QObject *parent)
    : QObject(parent)
{
    connectDataSet(dataSet);
}

void TFieldBinder::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    connectDataSet(dataSet);
    Refresh();
}

void TFieldBinder::connectDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    connect(dataSet, &TDataSet::layoutReset, this, &TFieldBinder::Refresh);
    connect(dataSet, &TDataSet::currentRowChanged, this, &TFieldBinder::showAll);
    connect(dataSet, &TDataSet::fieldChanged, this, &TFieldBinder::showField);
    // Back in browse state the row was posted or cancelled: what was pending is gone.
    connect(dataSet, &TDataSet::stateChanged, this, [this](TDataSetState state) {
        if (state == TDataSetState::Browse || state == TDataSetState::Inactive)
            showAll();
    });
    // Text still being typed reaches the fields before the row is written; a refused value
    // (already warned about) stops the post.
    connect(dataSet, &TDataSet::updateRecord, this, [this](bool *refused) {
        if (!UpdateRecord())
            *refused = true;
    });
    // Widgets must not keep pointing at fields of a dead dataset: they go read-only and empty.
    connect(dataSet, &QObject::destroyed, this, &TFieldBinder::Refresh);
}

TFieldBinder::~TFieldBinder()
{
    for (const auto &binding : m_bindings) {
        if (binding->Widget)
            binderOfWidget().remove(binding->Widget);
    }
}

TDataSet *TFieldBinder::DataSet() const
{
    return m_dataSet;
}

void TFieldBinder::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        Refresh();
}

// ---------------------------------------------------------------------------------------------
// Binding

TFieldBinder::TBinding &TFieldBinder::addBinding(QWidget *widget, TKind kind,
                                                 const QString &fieldName)
{
    Q_ASSERT(widget);
    if (TBinding *existing = bindingOf(widget)) {
        existing->FieldName = fieldName;
        return *existing;
    }
    m_bindings.push_back(std::make_unique<TBinding>());
    TBinding &binding = *m_bindings.back();
    binding.Widget = widget;
    binding.Kind = kind;
    binding.FieldName = fieldName;
    if (TFieldBinder *previous = Of(widget); previous && previous != this)
        previous->forget(widget);
    binderOfWidget().insert(widget, this);
    connect(widget, &QObject::destroyed, this, [this, widget] { forget(widget); });
    return binding;
}

// The most characters a text field's column holds; 0 when the field sets no limit.
static int binderTextLimit(const TField *field)
{
    if (!field ||
        (field->DataType() != TFieldType::String && field->DataType() != TFieldType::FixedChar))
        return 0;
    return std::max(field->Size(), 0);
}

// A multi-line edit has no maximum length of its own: what an edit puts beyond the limit is
// taken out again where it went in (the cursor stands after it), as a line edit refuses it.
template <typename TMemo>
static void binderCapMemo(TMemo &memo, int limit)
{
    if (limit <= 0)
        return;
    const int excess = int(memo.toPlainText().size()) - limit;
    if (excess <= 0)
        return;
    QTextCursor cursor = memo.textCursor();
    const int end = cursor.position() >= excess ? cursor.position() : limit + excess;
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TFieldBinder::capMemo(QObject *memo)
{
    const TBinding *binding = bindingOf(memo);
    if (!binding || m_displaying > 0)
        return;
    const int limit =
        binderTextLimit(m_dataSet ? m_dataSet->FindField(binding->FieldName) : nullptr);
    if (binding->Kind == TKind::PlainText)
        binderCapMemo(*static_cast<QPlainTextEdit *>(memo), limit);
    else if (binding->Kind == TKind::RichText)
        binderCapMemo(*static_cast<QTextEdit *>(memo), limit);
}

void TFieldBinder::Bind(QLineEdit *edit, const QString &fieldName)
{
    const bool known = bindingOf(edit) != nullptr;
    TBinding &binding = addBinding(edit, TKind::LineEdit, fieldName);
    if (!known) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { userChanged(edit); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { userFinished(edit); });
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::Bind(QPlainTextEdit *memo, const QString &fieldName)
{
    const bool known = bindingOf(memo) != nullptr;
    TBinding &binding = addBinding(memo, TKind::PlainText, fieldName);
    if (!known) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            capMemo(memo);
            userChanged(memo);
        });
        memo->installEventFilter(this); // written when the focus leaves
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::Bind(QTextEdit *memo, const QString &fieldName)
{
    const bool known = bindingOf(memo) != nullptr;
    TBinding &binding = addBinding(memo, TKind::RichText, fieldName);
    if (!known) {
        connect(memo, &QTextEdit::textChanged, this, [this, memo] {
            capMemo(memo);
            userChanged(memo);
        });
        memo->installEventFilter(this);
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::Bind(QComboBox *combo, const QString &fieldName)
{
    const bool known = bindingOf(combo) != nullptr;
    TBinding &binding = addBinding(combo, TKind::Combo, fieldName);
    if (!known) {
        // A picked item is written at once; typed text (editable combo) when the focus leaves.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            userChanged(combo);
            userFinished(combo);
        });
        connect(combo, &QComboBox::editTextChanged, this, [this, combo] { userChanged(combo); });
        combo->installEventFilter(this);
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::Bind(QCheckBox *check, const QString &fieldName)
{
    const bool known = bindingOf(check) != nullptr;
    TBinding &binding = addBinding(check, TKind::Check, fieldName);
    if (!known) {
        connect(check, &QCheckBox::clicked, this, [this, check] {
            userChanged(check);
            userFinished(check);
        });
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::Bind(QDateTimeEdit *edit, const QString &fieldName)
{
    const bool known = bindingOf(edit) != nullptr;
    TBinding &binding = addBinding(edit, TKind::DateTime, fieldName);
    if (!known) {
        // Null is shown as the minimum; without a text of its own the minimum would show as a
        // real date.
        if (edit->specialValueText().isEmpty())
            edit->setSpecialValueText(u" "_s);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, edit] { userChanged(edit); });
        connect(edit, &QDateTimeEdit::editingFinished, this, [this, edit] { userFinished(edit); });
    }
    applyFieldSettings(binding);
    show(binding);
}

void TFieldBinder::BindControl(IFieldControl *control, const QString &fieldName)
{
    Q_ASSERT(control);
    TBinding &binding = addBinding(control->ControlWidget(), TKind::Control, fieldName);
    binding.Control = control;
    applyFieldSettings(binding);
    show(binding);
}

TFieldBinder::TBinding *TFieldBinder::bindingOf(const QObject *widget)
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [widget](const auto &b) { return b->Widget == widget; });
    return it == m_bindings.end() ? nullptr : it->get();
}

void TFieldBinder::forget(const QObject *widget)
{
    // The widget is half destroyed here: its QPointer already reads null.
    std::erase_if(m_bindings,
                  [widget](const auto &b) { return !b->Widget || b->Widget == widget; });
    const auto *key = static_cast<const QWidget *>(widget);
    if (binderOfWidget().value(key) == this)
        binderOfWidget().remove(key);
    if (m_startingEdit == widget)
        m_startingEdit = nullptr;
}

QString TFieldBinder::DataField(const QWidget *widget) const
{
    for (const auto &binding : m_bindings) {
        if (binding->Widget == widget)
            return binding->FieldName;
    }
    return {};
}

TField *TFieldBinder::Field(const QWidget *widget) const
{
    const QString name = DataField(widget);
    return name.isEmpty() || !m_dataSet ? nullptr : m_dataSet->FindField(name);
}

bool TFieldBinder::fieldReadOnly(const TField *field) const
{
    return !field || !m_dataSet || !m_dataSet->Active() || m_dataSet->ReadOnly() || field->ReadOnly;
}

bool TFieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        userFinished(watched);
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Showing

void TFieldBinder::Refresh()
{
    for (const auto &binding : m_bindings) {
        applyFieldSettings(*binding);
        show(*binding);
    }
}

void TFieldBinder::showAll()
{
    for (const auto &binding : m_bindings)
        show(*binding);
}

void TFieldBinder::showField(const TField *field)
{
    if (!field)
        return;
    for (const auto &binding : m_bindings) {
        if (binding->FieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            show(*binding);
    }
}

void TFieldBinder::show(TBinding &binding)
{
    // The widget that is putting the dataset into edit state keeps what the user just typed;
    // while the binder is off, widgets keep what they show.
    if (!binding.Widget || binding.Widget == m_startingEdit || !m_enabled)
        return;
    // Cancelling an appended row announces the state change while the cursor still names the
    // row just removed; reading a field then would read past the rows. The move that follows
    // shows the row.
    if (m_dataSet && m_dataSet->CurrentRow() >= m_dataSet->RecordCount())
        return;
    binding.Dirty = false;
    ++m_displaying;
    const auto shown = qScopeGuard([this] { --m_displaying; });
    const TField *field = m_dataSet ? m_dataSet->FindField(binding.FieldName) : nullptr;
    try {
        showValue(binding, field && m_dataSet->Active() ? field : nullptr);
    } catch (const Exception &) {
        showValue(binding, nullptr); // a stored value that does not convert shows as empty
    }
}

static void binderShowDateTime(QDateTimeEdit &edit, const TField *field)
{
    if (!field || field->IsNull())
        edit.setDateTime(edit.minimumDateTime());
    else if (field->DataType() == TFieldType::Time)
        edit.setTime(field->Value().toTime());
    else
        edit.setDateTime(field->AsDateTime());
}

void TFieldBinder::showValue(TBinding &binding, const TField *field)
{
    QWidget *widget = binding.Widget;
    const QString text = field && binding.Kind != TKind::Check && binding.Kind != TKind::DateTime &&
                                 binding.Kind != TKind::Control
                             ? field->Text()
                             : QString();
    switch (binding.Kind) {
    case TKind::LineEdit:
        if (auto *ours = static_cast<TFieldCharsValidator *>(binding.Validator.data()))
            ours->setShownText(text);
        if (auto *edit = static_cast<QLineEdit *>(widget); edit->text() != text)
            edit->setText(text);
        break;
    case TKind::PlainText:
        if (auto *memo = static_cast<QPlainTextEdit *>(widget); memo->toPlainText() != text)
            memo->setPlainText(text);
        break;
    case TKind::RichText:
        if (auto *memo = static_cast<QTextEdit *>(widget); memo->toPlainText() != text)
            memo->setPlainText(text);
        break;
    case TKind::Combo: {
        auto *combo = static_cast<QComboBox *>(widget);
        combo->setCurrentIndex(combo->findText(text)); // -1: a text that is not in the list
        if (combo->isEditable())
            combo->setEditText(text);
        break;
    }
    case TKind::Check: {
        auto *check = static_cast<QCheckBox *>(widget);
        if (!field || field->IsNull())
            check->setCheckState(check->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
        else
            check->setCheckState(field->AsBoolean() ? Qt::Checked : Qt::Unchecked);
        break;
    }
    case TKind::Control:
        binding.Control->ShowField(field);
        break;
    case TKind::DateTime:
        binderShowDateTime(*static_cast<QDateTimeEdit *>(widget), field);
        break;
    }
}

template <typename TWidget>
static void applyBinderReadOnly(TWidget &widget, bool readOnly, bool &madeReadOnly)
{
    // Only undo what the binder did: a form may have made the widget read-only itself.
    if (readOnly && !widget.isReadOnly()) {
        widget.setReadOnly(true);
        madeReadOnly = true;
    } else if (!readOnly && madeReadOnly) {
        widget.setReadOnly(false);
        madeReadOnly = false;
    }
}

void TFieldBinder::applyFieldSettings(TBinding &binding)
{
    if (!binding.Widget)
        return;
    const TField *field = m_dataSet ? m_dataSet->FindField(binding.FieldName) : nullptr;
    const bool readOnly = fieldReadOnly(field);
    switch (binding.Kind) {
    case TKind::LineEdit: {
        auto *edit = static_cast<QLineEdit *>(binding.Widget.data());
        applyBinderReadOnly(*edit, readOnly, binding.MadeReadOnly);
        if (const int limit = binderTextLimit(field); limit > 0)
            edit->setMaxLength(limit);
        auto *ours = static_cast<TFieldCharsValidator *>(binding.Validator.data());
        const QString chars = field ? field->ValidChars : QString();
        if (ours && edit->validator() != ours) {
            binding.Validator = nullptr; // the form put its own in place: leave that alone
        } else if (ours && chars.isEmpty()) {
            edit->setValidator(nullptr);
            delete ours;
        } else if (ours) {
            ours->setChars(chars);
        } else if (!chars.isEmpty() && !edit->validator()) {
            auto *validator = new TFieldCharsValidator(chars, edit);
            validator->setShownText(edit->text());
            edit->setValidator(validator);
            binding.Validator = validator;
        }
        break;
    }
    case TKind::PlainText:
        applyBinderReadOnly(*static_cast<QPlainTextEdit *>(binding.Widget.data()), readOnly,
                            binding.MadeReadOnly);
        break;
    case TKind::RichText:
        applyBinderReadOnly(*static_cast<QTextEdit *>(binding.Widget.data()), readOnly,
                            binding.MadeReadOnly);
        break;
    case TKind::DateTime:
        applyBinderReadOnly(*static_cast<QDateTimeEdit *>(binding.Widget.data()), readOnly,
                            binding.MadeReadOnly);
        break;
    case TKind::Control:
        binding.Control->SetFieldReadOnly(readOnly);
        break;
    case TKind::Combo:
    case TKind::Check:
        break; // no read-only state: a change is taken back when it arrives
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

void TFieldBinder::userChanged(QObject *widget)
{
    if (m_displaying > 0 || !m_enabled)
        return;
    TBinding *binding = bindingOf(widget);
    if (!binding || binding->Dirty)
        return;
    const TField *field = m_dataSet ? m_dataSet->FindField(binding->FieldName) : nullptr;
    if (fieldReadOnly(field)) {
        show(*binding);
        return;
    }
    binding->Dirty = true;
    // As data-aware controls do, the first keystroke puts the dataset into edit state, so the
    // form's commands and a refusing BeforeEdit see it at once.
    const QPointer<QWidget> target = binding->Widget;
    try {
        startEdit(widget);
    } catch (const Exception &e) {
        ShowWarning(e.Message(), target);
        if (TBinding *again = bindingOf(target))
            show(*again);
    }
}

// Edit on an empty dataset inserts, which shows the new row: the widget that starts it keeps
// what the user is typing.
void TFieldBinder::startEdit(QObject *widget)
{
    if (m_dataSet->State() != TDataSetState::Browse)
        return;
    m_startingEdit = widget;
    const auto done = qScopeGuard([this] { m_startingEdit = nullptr; });
    m_dataSet->Edit();
}

bool TFieldBinder::userFinished(QObject *widget)
{
    if (TBinding *binding = bindingOf(widget); binding && binding->Dirty && m_enabled)
        return write(*binding);
    return true;
}

bool TFieldBinder::UpdateRecord()
{
    if (!m_enabled)
        return true;
    std::vector<QPointer<QWidget>> pending;
    for (const auto &binding : m_bindings) {
        if (binding->Dirty)
            pending.emplace_back(binding->Widget);
    }
    // A warning runs an event loop in which bindings may go: look each one up again.
    bool ok = true;
    for (const QPointer<QWidget> &widget : pending) {
        if (TBinding *binding = bindingOf(widget); binding && binding->Dirty)
            ok = write(*binding) && ok;
    }
    return ok;
}

bool TFieldBinder::write(TBinding &binding)
{
    binding.Dirty = false;
    TField *field = m_dataSet ? m_dataSet->FindField(binding.FieldName) : nullptr;
    if (fieldReadOnly(field)) {
        show(binding);
        return true;
    }
    const QPointer<QWidget> target = binding.Widget;
    try {
        writeValue(binding, *field);
    } catch (const Exception &e) {
        ShowWarning(e.Message(), target);
        if (TBinding *again = bindingOf(target))
            show(*again); // the field's text back
        return false;
    }
    return true;
}

static QVariant binderDateTimeEditValue(const QDateTimeEdit &edit, const TField &field)
{
    if (edit.dateTime() == edit.minimumDateTime())
        return {};
    const QDateTimeEdit::Sections sections = edit.displayedSections();
    const bool showsDate = sections & QDateTimeEdit::DateSections_Mask;
    const bool showsTime = sections & QDateTimeEdit::TimeSections_Mask;
    switch (field.DataType()) {
    case TFieldType::Time:
        return edit.time();
    case TFieldType::Date:
        return edit.date().startOfDay();
    case TFieldType::DateTime: {
        // An edit that shows only one part must not wipe out the other.
        const QDateTime old = field.IsNull() ? QDateTime() : field.AsDateTime();
        if (showsDate && !showsTime)
            return QDateTime(edit.date(), old.isValid() ? old.time() : QTime(0, 0));
        if (showsTime && !showsDate)
            return QDateTime(old.isValid() ? old.date() : edit.date(), edit.time());
        return edit.dateTime();
    }
    default:
        return edit.dateTime();
    }
}

static bool binderSameValue(const TField &field, const QVariant &value)
{
    try {
        return NormalizeFieldValue(field.DataType(), value) == field.Value();
    } catch (const Exception &) {
        return false; // SetValue reports it
    }
}

// Reads the widget before putting the dataset into edit state, which may show the row again.
void TFieldBinder::writeValue(TBinding &binding, TField &field)
{
    QWidget *widget = binding.Widget;
    if (binding.Kind == TKind::Check || binding.Kind == TKind::DateTime ||
        binding.Kind == TKind::Control) {
        QVariant value;
        if (binding.Kind == TKind::Control) {
            value = binding.Control->FieldValue(field);
        } else if (binding.Kind == TKind::Check) {
            const Qt::CheckState state = static_cast<QCheckBox *>(widget)->checkState();
            if (state != Qt::PartiallyChecked) {
                const bool checked = state == Qt::Checked;
                value =
                    IsNumericType(field.DataType()) ? QVariant(qint64(checked)) : QVariant(checked);
            }
        } else {
            value = binderDateTimeEditValue(*static_cast<QDateTimeEdit *>(widget), field);
        }
        if (binderSameValue(field, value))
            return;
        startEdit(widget);
        field.SetValue(value);
        return;
    }
    QString text;
    switch (binding.Kind) {
    case TKind::LineEdit:
        text = static_cast<QLineEdit *>(widget)->text();
        break;
    case TKind::PlainText:
        text = static_cast<QPlainTextEdit *>(widget)->toPlainText();
        break;
    case TKind::RichText:
        text = static_cast<QTextEdit *>(widget)->toPlainText();
        break;
    default:
        text = static_cast<QComboBox *>(widget)->currentText();
        break;
    }
    // No edit hands the column more than it holds (an editable combo's typed text included).
    if (const int limit = binderTextLimit(&field); limit > 0)
        text.truncate(limit);
    if (text == field.Text())
        return;
    startEdit(widget);
    field.SetText(text);
}

// ---------------------------------------------------------------------------------------------
// Controls of our own

void IFieldControl::NotifyChanged()
{
    QWidget *widget = ControlWidget();
    if (TFieldBinder *binder = TFieldBinder::Of(widget))
        binder->userChanged(widget);
}

bool IFieldControl::NotifyFinished()
{
    QWidget *widget = ControlWidget();
    TFieldBinder *binder = TFieldBinder::Of(widget);
    return !binder || binder->userFinished(widget);
}

} // namespace tarn
