/*
 * Line edits for a code whose name is looked up in a dictionary and shown in linked controls. A
 * changed text reaches codeTextChanged, which lets the subclass write a user's change, looks the
 * name up through m_proxy and tells the handlers. User input runs through asUserInput and program
 * text through showCode; the count in m_userInput keeps the two apart. TCodeEdit stands alone,
 * while TDBCodeEdit works on a bound dataset field. The lookup opens on demand and CheckExit
 * closes it.
 */
#include "code_edit.h"

#include "select_code_form.h"

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/log/tarn_log.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QValidator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Codes are upper case; control characters a paste brings along at either end are dropped.
class TCodeTextValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    // Rewrites the input and refuses nothing. With a tab before "ab12" and the caret at 5, start
    // is 1, the text becomes "AB12" and the caret 4; a caret inside a cut part goes to the nearest
    // end.
    State validate(QString &input, int &position) const override
    {
        qsizetype start = 0;
        while (start < input.size() && input.at(start).unicode() < 32)
            ++start;
        qsizetype end = input.size();
        while (end > start && input.at(end - 1).unicode() < 32)
            --end;
        if (start > 0 || end < input.size()) {
            input = input.mid(start, end - start);
            position = int(std::clamp<qsizetype>(position - start, 0, input.size()));
        }
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

// An ellipsis: the button's picture is drawn, so no resource can go missing.
static QIcon codeEditEllipsisIcon(const QPalette &palette)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int x : {3, 7, 11})
        painter.fillRect(QRect(x, 10, 2, 2), palette.color(QPalette::Text));
    return QIcon(picture);
}

static constexpr int kCodeEditMaxLength = 12;
static constexpr int kFastFindDelayMs = 100;
static constexpr char16_t kUnreachablePrefix[] =
    u"Невозможно обратиться к базе данных. Повторите операцию через некоторое время.";

TCustomCodeEdit::TCustomCodeEdit(QWidget *parent)
    : TRequiredEdit(parent)
    , m_fastFindTimer(new QTimer(this))
{
    setMaxLength(kCodeEditMaxLength);
    setValidator(new TCodeTextValidator(this));
    m_fastFindTimer->setSingleShot(true);
    m_fastFindTimer->setInterval(kFastFindDelayMs);
    connect(m_fastFindTimer, &QTimer::timeout, this, [this] { LookupCode(text()); });
    m_button = addAction(codeEditEllipsisIcon(palette()), QLineEdit::TrailingPosition);
    m_button->setObjectName(u"btnSelect"_s);
    m_button->setToolTip(u"Выбрать из справочника (Alt+Вниз)"_s);
    connect(m_button, &QAction::triggered, this, [this] {
        buttonClick();
        Q_EMIT buttonClicked();
    });
    // textChanged and not textEdited, so that text set by a program is looked up too.
    connect(this, &QLineEdit::textChanged, this, &TCustomCodeEdit::codeTextChanged);
}

TCustomCodeEdit::~TCustomCodeEdit() = default;

void TCustomCodeEdit::SetDataSetType(TCodeEditDatasetType type)
{
    m_proxy.SetDatasetType(type);
}

// A linked name control only shows: read-only, button-faced, out of the Tab order.
template <typename TNameControl> static void codeEditLinkName(TNameControl *control)
{
    if (!control)
        return;
    control->setReadOnly(true);
    SetControlLook(control, TControlLook::ReadOnly);
    control->setFocusPolicy(Qt::NoFocus);
    control->clear();
}

void TCustomCodeEdit::SetNameEdit(QLineEdit *edit)
{
    m_nameEdit = edit;
    codeEditLinkName(edit);
}

void TCustomCodeEdit::SetNameMemo(QPlainTextEdit *memo)
{
    m_nameMemo = memo;
    codeEditLinkName(memo);
}

void TCustomCodeEdit::SetTableReadOnly(bool value)
{
    m_tableReadOnly = value;
    m_button->setVisible(!value);
}

void TCustomCodeEdit::editableChanged()
{
    m_button->setEnabled(!isReadOnly());
}

QStringList TCustomCodeEdit::GetSQL() const
{
    return m_proxy.SQLText().split(u'\n');
}

void TCustomCodeEdit::SetSQLText(const QString &text, const QVariantMap &args)
{
    m_proxy.Loaded();
    m_proxy.SetSQLText(text, args);
    UpdateName();
}

// False means that the lookup cannot be used; a caught reason is in the log. Of the database
// errors only a lost connection is thrown on, with a general text before the original message and
// with the statement and the lost-connection mark kept for the handlers above.
bool TCustomCodeEdit::OpenLookup()
{
    try {
        m_proxy.Open();
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost()) {
            EDatabaseError unreachable(QString::fromUtf16(kUnreachablePrefix) +
                                           connectionErrorSeparator() + e.Message(),
                                       e.Statement());
            unreachable.SetConnectionLost(true);
            throw unreachable;
        }
        WriteLog(u"Справочник поля %1 не открылся: %2"_s.arg(objectName(), e.Message()));
    } catch (const Exception &e) {
        WriteLog(u"Справочник поля %1 не открылся: %2"_s.arg(objectName(), e.Message()));
    }
    return m_proxy.Active();
}

bool TCustomCodeEdit::event(QEvent *event)
{
    // Polishing comes after the form has set the properties: the lookup's kind is known.
    if (event->type() == QEvent::Polish)
        m_proxy.Loaded();
    return TRequiredEdit::event(event);
}

// A located code leaves the lookup open on its row. An empty code or a lookup that does not open
// gives an empty name, a code not in the dictionary gives m_nameNotFound; m_found is true only for
// a located row. With an undefined dataset type the name and m_found stay as they are.
void TCustomCodeEdit::LookupCode(const QString &code)
{
    if (m_proxy.DatasetType() == TCodeEditDatasetType::cedtUndefined)
        return;
    TSqlDataSet &lookup = m_proxy.DataSet();
    // A filter left on the lookup would hide rows and make an existing code look unknown.
    lookup.SetFiltered(false);
    lookup.SetFilter(QString());
    // Read before showName replaces it: CheckExit puts this name back when a handler refuses the
    // code.
    m_savedName =
        m_nameMemo ? m_nameMemo->toPlainText() : (m_nameEdit ? m_nameEdit->text() : m_name);
    QString name;
    m_found = false;
    // A lookup that cannot run finds nothing: a code nobody looked up must not pass a check.
    if (!code.isEmpty() && OpenLookup() && lookup.FindField(FieldCode())) {
        m_found = lookup.Locate(FieldCode(), code);
        name = m_found ? lookup.FieldByName(FieldName()).AsString() : m_nameNotFound;
    }
    showName(name);
}

void TCustomCodeEdit::showName(const QString &name)
{
    m_name = name;
    if (m_nameEdit)
        m_nameEdit->setText(name);
    if (m_nameMemo)
        m_nameMemo->setPlainText(name);
}

void TCustomCodeEdit::DoCodeChange(TChangeCircumstances circumstances)
{
    Q_EMIT codeChanged(circumstances);
}

void TCustomCodeEdit::notify(TChangeCircumstances circumstances)
{
    if (mayNotify())
        DoCodeChange(circumstances);
}

// Runs a QLineEdit call whose signals may end in codeTextChanged. An exception must not unwind
// through Qt's own code, so the slot stores it and it is thrown from here. Calls nest; only the
// outermost, with the count back at 0, throws, and exchange empties the store so that the error
// comes out once.
template <typename TCall> void TCustomCodeEdit::throughLineEdit(TCall &&call)
{
    {
        ++m_holdingErrors;
        const auto released = qScopeGuard([this] { --m_holdingErrors; });
        call();
    }
    if (m_holdingErrors == 0 && m_heldError)
        std::rethrow_exception(std::exchange(m_heldError, nullptr));
}

template <typename TCall> void TCustomCodeEdit::asUserInput(TCall &&call)
{
    ++m_userInput;
    const auto done = qScopeGuard([this] { --m_userInput; });
    throughLineEdit(std::forward<TCall>(call));
}

void TCustomCodeEdit::showCode(const QString &code)
{
    // The field shown again after the user's change was written: the caret stays put.
    if (code == text())
        return;
    // Program code's text, even while the user's input is being handled (a form showing its
    // row again): not the user's change.
    const int userInput = std::exchange(m_userInput, 0);
    const auto restore = qScopeGuard([this, userInput] { m_userInput = userInput; });
    throughLineEdit([this, &code] { setText(code); });
}

// A code picked from the dictionary counts as typed, so a bound edit writes it to its field,
// unlike text given to showCode.
void TCustomCodeEdit::takeChosenCode(const QString &code)
{
    asUserInput([this, &code] { setText(code); });
}

// The order matters: the subclass takes the user's code first, then the name is found, then
// handlers run and see both. The text is read again after userChangedCode, which may have led to
// another text being shown. Outside throughLineEdit an error goes straight on; inside it the first
// one is kept and later ones are dropped.
void TCustomCodeEdit::codeTextChanged()
{
    m_fastFindTimer->stop();
    try {
        if (ChangedByUser())
            userChangedCode();
        LookupCode(text());
        notify(TChangeCircumstances::ccDueToFastFind);
    } catch (...) {
        if (m_holdingErrors == 0)
            throw;
        if (!m_heldError)
            m_heldError = std::current_exception();
    }
}

// The handlers are told through DoCodeChange directly, so they hear of the refresh even when
// mayNotify would hold a notice back.
void TCustomCodeEdit::RefreshDictionary()
{
    m_proxy.Close();
    UpdateName();
    DoCodeChange(TChangeCircumstances::ccOnAfterRefreshDictionary);
}

void TCustomCodeEdit::SelectFirstRecord()
{
    if (!OpenLookup())
        return;
    const auto close = qScopeGuard([this] { m_proxy.Close(); });
    TSqlDataSet &lookup = m_proxy.DataSet();
    if (lookup.IsEmpty())
        return;
    lookup.First();
    // Copied before takeFirstCode, which may change the text and so move the lookup. Name and
    // m_found are set after it, to override what such a lookup left.
    const QString code = lookup.FieldByName(FieldCode()).AsString();
    const QString name = lookup.FieldByName(FieldName()).AsString();
    takeFirstCode(code);
    showName(name);
    m_found = true;
}

void TCustomCodeEdit::stepLookup(bool forward)
{
    // Without a lookup to step through (no SQL, no connection) the key does nothing.
    if (!OpenLookup())
        return;
    TSqlDataSet &lookup = m_proxy.DataSet();
    forward ? lookup.Next() : lookup.Prior();
    const QString code = lookup.FieldByName(FieldCode()).AsString();
    if (code == text())
        return;
    takeChosenCode(code);
}

void TCustomCodeEdit::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_Down && alt) {
        if (!m_tableReadOnly)
            m_button->trigger();
        return;
    }
    asUserInput([this, event] { TRequiredEdit::keyPressEvent(event); });
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !alt && !isReadOnly())
        stepLookup(event->key() == Qt::Key_Down);
}

void TCustomCodeEdit::keyReleaseEvent(QKeyEvent *event)
{
    TRequiredEdit::keyReleaseEvent(event);
    // Characters only: moving the caret or deleting looks nothing up again.
    const QString typed = event->text();
    // The timer calls LookupCode only, so it refreshes the name without codeChanged. Each start
    // begins the delay anew: keys released at 0, 60 and 120 ms give one timed lookup at 220 ms.
    if (m_fastFind && !typed.isEmpty() && typed.at(0).isPrint())
        m_fastFindTimer->start();
}

void TCustomCodeEdit::inputMethodEvent(QInputMethodEvent *event)
{
    asUserInput([this, event] { TRequiredEdit::inputMethodEvent(event); });
}

// The menu's cut, paste, delete and undo are the user's input: the menu runs here, not after
// the event as the line edit's own menu would.
void TCustomCodeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (menu)
        asUserInput([&menu, event] { menu->exec(event->globalPos()); });
}

// The middle button's paste of the selection.
void TCustomCodeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    asUserInput([this, event] { TRequiredEdit::mouseReleaseEvent(event); });
}

void TCustomCodeEdit::dropEvent(QDropEvent *event)
{
    asUserInput([this, event] { TRequiredEdit::dropEvent(event); });
}

// Returns true even when a handler refuses the code. The lookup is closed after the handlers, so
// its row is still there while they run.
bool TCustomCodeEdit::CheckExit()
{
    UpdateName();
    try {
        notify(TChangeCircumstances::ccOnExit);
    } catch (const Exception &e) {
        // The form's handler refused the code: the name it showed before comes back.
        WriteLog(e.Message());
        showName(m_savedName);
    }
    m_proxy.Close();
    return true;
}

void TCustomCodeEdit::ShowSelectDialog()
{
    if (!OpenLookup())
        return;
    TSqlDataSet &lookup = m_proxy.DataSet();
    lookup.SetFiltered(false);
    lookup.SetFilter(QString());
    // The dialog works on the lookup itself, so a filter it leaves would hide rows later. Declared
    // before the dialog, the guard runs after the dialog is gone, on each way out.
    const auto dropQuickFilters = qScopeGuard([this] {
        if (m_proxy.DatasetType() == TCodeEditDatasetType::cedtUndefined)
            return;
        m_proxy.DataSet().SetOnFilterRecord({});
        m_proxy.DataSet().SetFiltered(false);
    });
    Tfrm_SelectCode dialog(m_proxy, window());
    dialog.setWindowTitle(m_captionDialog);
    dialog.SetColumns(m_columns);
    if (!text().isEmpty())
        dialog.LocateCode(FieldCode(), text());
    if (dialog.exec() != QDialog::Accepted || !lookup.Active() || lookup.IsEmpty())
        return;
    const QString code = lookup.FieldByName(FieldCode()).AsString();
    // Set here as well because choosing the code already shown changes no text and so starts no
    // lookup. A different code runs codeTextChanged first, so handlers hear ccDueToFastFind and
    // then ccAfterDialog.
    showName(lookup.FieldByName(FieldName()).AsString());
    m_found = true;
    if (code != text())
        takeChosenCode(code);
    notify(TChangeCircumstances::ccAfterDialog);
}

// ---------------------------------------------------------------------------------------------

TCodeEdit::TCodeEdit(QWidget *parent)
    : TCustomCodeEdit(parent)
{}

QString TCodeEdit::connectionErrorSeparator() const
{
    return u"\r\r"_s;
}

void TCodeEdit::buttonClick()
{
    if (!hasFocus() && isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    if (!TableReadOnly())
        ShowSelectDialog();
}

// ---------------------------------------------------------------------------------------------

TDBCodeEdit::TDBCodeEdit(QWidget *parent)
    : TCustomCodeEdit(parent)
{
    // Text a program inserts as the user would (QLineEdit::insert) is written on leaving.
    connect(this, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { NotifyFinished(); });
}

TDataSet *TDBCodeEdit::boundDataSet() const
{
    const TFieldBinder *binder = TFieldBinder::Of(this);
    return binder ? binder->DataSet() : nullptr;
}

// notify() stays silent while no open dataset is bound.
bool TDBCodeEdit::mayNotify() const
{
    const TDataSet *dataSet = boundDataSet();
    return dataSet && dataSet->Active();
}

QString TDBCodeEdit::connectionErrorSeparator() const
{
    return u"\r"_s;
}

void TDBCodeEdit::ShowField(const TField *field)
{
    // Without a field the edit is emptied. showCode keeps the text from being taken for the user's
    // change and written back.
    showCode(field ? field->Text() : QString());
}

QVariant TDBCodeEdit::FieldValue(const TField &) const
{
    // An empty edit is a null value, not an empty string.
    return text().isEmpty() ? QVariant() : QVariant(text());
}

bool TDBCodeEdit::CheckExit()
{
    // Name and handlers come before the write. The base's result is dropped because it is true in
    // each case; NotifyFinished decides.
    TCustomCodeEdit::CheckExit();
    return NotifyFinished();
}

void TDBCodeEdit::buttonClick()
{
    if (isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    TDataSet *dataSet = boundDataSet();
    if (!dataSet || !dataSet->Active() || TableReadOnly() || dataSet->ReadOnly() || isReadOnly()) {
        QApplication::beep();
        return;
    }
    // Editing starts before the dialog so that the chosen code can be written; cancelling the
    // dialog does not undo it here.
    if (dataSet->State() == TDataSetState::Browse)
        dataSet->Edit();
    ShowSelectDialog();
}

// A change by the user is finished at once and not on leaving, so the handlers called next come
// after the write.
void TDBCodeEdit::userChangedCode()
{
    NotifyChanged();
    NotifyFinished();
}

// Writes the field and not the text. Without a writable field in an open dataset nothing is
// written, and a dataset being browsed is put into editing first.
void TDBCodeEdit::takeFirstCode(const QString &code)
{
    const TFieldBinder *binder = TFieldBinder::Of(this);
    TField *field = binder ? binder->Field(this) : nullptr;
    if (!field || field->ReadOnly || field->DataSet().ReadOnly() || !field->DataSet().Active())
        return;
    if (field->DataSet().State() == TDataSetState::Browse)
        field->DataSet().Edit();
    field->SetText(code);
}

} // namespace tarn
