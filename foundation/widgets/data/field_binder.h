#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace tarn {

class IFieldControl;
class TDataSet;
class TField;

// Binds widgets to the fields of one dataset by field name, as data-aware controls: each widget
// shows the field's value in the current row and follows the cursor, and what the user enters
// is written into the field (the dataset going into edit state at the first change).
//
// Texts are written when the user leaves the widget or presses Enter, choices (check box, a
// combo box item) at once; UpdateRecord writes what is still pending. A text the field refuses
// shows as a warning through the message service and the widget gets the field's text back.
// Values the binder merely displays are never written back.
//
// Forms: a line edit takes ValidChars as its validator and the size of a text field as its
// maximum length; a combo box holds the field's text (its items are texts to pick, an editable
// one also takes typed text); a check box holds a boolean (1/0 for a numeric field); a date,
// time or date-time edit shows null as its minimum with a blank special text, and a date-only
// edit keeps the time part of a date-time field. Widgets of read-only fields or datasets are
// made read-only (check and combo boxes simply take the field's value back).
//
// GUI thread only. Owned by its parent (usually the form); the dataset and the widgets are not
// owned and may be destroyed first.
class TFieldBinder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFieldBinder)

public:
    explicit TFieldBinder(TDataSet *dataSet, QObject *parent = nullptr);
    ~TFieldBinder() override;

    TDataSet *DataSet() const;
    // Binds the widgets to the same field names of another dataset (or none) and shows its
    // current row.
    void SetDataSet(TDataSet *dataSet);

    // Binding a widget again moves it to the new field name. The field is looked up by name
    // whenever it is used, so the binding outlives reopening the dataset.
    void Bind(QLineEdit *edit, const QString &fieldName);
    void Bind(QPlainTextEdit *memo, const QString &fieldName);
    void Bind(QTextEdit *memo, const QString &fieldName);
    void Bind(QComboBox *combo, const QString &fieldName);
    void Bind(QCheckBox *check, const QString &fieldName);
    // Also QDateEdit and QTimeEdit.
    void Bind(QDateTimeEdit *edit, const QString &fieldName);
    // A control of our own, which shows and reads its value itself (see IFieldControl).
    void BindControl(IFieldControl *control, const QString &fieldName);

    // The widget no longer shows or writes a field of this binder.
    void Unbind(const QObject *widget) { forget(widget); }

    // The binder a widget is bound to (its data source), or null.
    static TFieldBinder *Of(const QWidget *widget);

    // Off, the widgets stop following the dataset and nothing is written from them; the
    // fields are read from the dataset directly meanwhile. On again, they show the current
    // row. On by default.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // The field name a widget is bound to; empty when it is not bound.
    QString DataField(const QWidget *widget) const;
    // The field a widget is bound to; null when it is not bound or the field does not exist.
    TField *Field(const QWidget *widget) const;

    // Writes every entry the user has made and the binder has not written yet (the widget
    // with the focus holds its text until it loses the focus). Call before posting from a
    // command that does not take the focus. False when a field refused a text (warned).
    bool UpdateRecord();
    // Shows the current row again, and the fields' read-only state, size and valid
    // characters (after a form changed them).
    void Refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class IFieldControl;

    enum class TKind { LineEdit, PlainText, RichText, Combo, Check, DateTime, Control };

    struct TBinding
    {
        QPointer<QWidget> Widget;
        TKind Kind = TKind::LineEdit;
        QString FieldName;
        bool Dirty = false;               // the user changed it since it last showed the field
        bool MadeReadOnly = false;        // the binder set the widget read-only
        QPointer<QObject> Validator;      // the binder's validator of a line edit
        IFieldControl *Control = nullptr; // the widget itself, for TKind::Control
    };

    void connectDataSet(TDataSet *dataSet);
    TBinding &addBinding(QWidget *widget, TKind kind, const QString &fieldName);
    TBinding *bindingOf(const QObject *widget);
    void forget(const QObject *widget);
    void capMemo(QObject *memo);
    void userChanged(QObject *widget);
    bool userFinished(QObject *widget);
    void startEdit(QObject *widget);
    void showAll();
    void showField(const TField *field);
    void show(TBinding &binding);
    void showValue(TBinding &binding, const TField *field);
    void applyFieldSettings(TBinding &binding);
    bool write(TBinding &binding);
    void writeValue(TBinding &binding, TField &field);
    bool fieldReadOnly(const TField *field) const;

    QPointer<TDataSet> m_dataSet;                      // not owned
    std::vector<std::unique_ptr<TBinding>> m_bindings; // stable while warnings run
    bool m_enabled = true;
    int m_displaying = 0;              // changes made while showing are not the user's
    QObject *m_startingEdit = nullptr; // the widget whose change is putting the dataset in edit
};

} // namespace tarn
