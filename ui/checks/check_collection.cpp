/*
 * Checks entered data against a list of items and reports the failures to the shared syntax
 * checker. MarkControls resets the controls and then lets the items prepare theirs in list order;
 * Check runs the items in the same order and returns the highest level the checker has reached. A
 * field item finds its controls through the owner and judges their text, a dataset item applies
 * rule rows to data rows, and a block item asks its block whether it is empty. Items return no
 * result of their own, so the checker's run is the only place where failures are gathered.
 */
#include "check_collection.h"

#include "check_messages.h"
#include "order_syntax_checker.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/system/widget_utils.h>
#include <foundation/widgets/ui_support/control_data_link.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/controls/lookup_code_control.h>
#include <ui/forms/data_block.h>

#include <QDateTime>
#include <QKeyEvent>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Drops every printable key other than a digit before the control sees it. Lives with the
// control it filters.
class TDigitsOnlyFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Backspace, Tab and Enter carry control characters and arrow keys carry no text, so none of
    // them is printable and they all pass. Returning true ends the event here. Text that comes in
    // without such key presses, as by pasting, is left to the ckDigits case of Check.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            for (const QChar c : text) {
                if (c.isPrint() && DigitKeyFilter(c).isNull())
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

static void ccFilterDigits(QWidget *control)
{
    // Found by name: the filter class has no meta-object of its own to be found by.
    static const QString name = u"tarnDigitsOnlyFilter"_s;
    // The named child marks a control that already has its filter, so repeated Prepare calls
    // install no second one. Only direct children count: a filter on a nested control says nothing
    // about this one.
    if (!control || control->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new TDigitsOnlyFilter(control);
    filter->setObjectName(name);
    control->installEventFilter(filter);
}

static bool ccAllDigits(const QString &text)
{
    // Compares with the ASCII digits, as QChar::isDigit would also accept the digits of other
    // scripts. "1 234" and "1,5" both fail.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Preparing is optional: dataset and block items keep this empty version.
void TAbstractCheckItem::Prepare(QWidget *) {}

// ---------------------------------------------------------------------------------------------
// Field checks

QString TCustomCheckItem::GetMessage() const
{
    // An own message is returned as it stands, with no placeholders filled in.
    if (!Message.isEmpty())
        return Message;
    const QString &pattern = ErrorMessages().Message(Kind);
    switch (Kind) {
    case TCheckKind::ckLength:
        return FormatCheckMessage(pattern, {Caption, QString::number(Length)});
    case TCheckKind::ckRequired:
    case TCheckKind::ckMustBeEmpty:
    case TCheckKind::ckDigits:
    case TCheckKind::ckRecommended:
    case TCheckKind::ckRequiredInBlock:
        return FormatCheckMessage(pattern, {Caption});
    default:
        return u"???"_s;
    }
}

// A control that was not found, or has been destroyed since and so reset its QPointer, is looked
// up again on the next call.
void TCustomCheckItem::findControls(QWidget *owner)
{
    if (!m_control)
        m_control = FindComponentByField(owner, FieldName, FrameName);
    if (!m_secondControl && !SecondField.isEmpty())
        m_secondControl = FindComponentByField(owner, SecondField);
}

void TCustomCheckItem::Prepare(QWidget *owner)
{
    m_owner = owner;
    findControls(owner);
    // The second control gets the same treatment as the first, since the two hold one value
    // between them. Kinds without a case below, such as ckLength, leave the state of both alone.
    for (QWidget *control : {m_control.data(), m_secondControl.data()}) {
        if (!control)
            continue;
        switch (Kind) {
        case TCheckKind::ckRequired:
            SetComponentState(control, true, true, false);
            break;
        case TCheckKind::ckMustBeEmpty:
            SetComponentState(control, false, false, true);
            break;
        case TCheckKind::ckOptional:
        case TCheckKind::ckRecommended:
            SetComponentState(control, true, false, false);
            break;
        case TCheckKind::ckDigits:
            ccFilterDigits(control);
            break;
        default:
            break;
        }
    }
}

// Works without an earlier Prepare, because it looks the controls up itself. Kind is read on every
// call, so changing it on an item changes the next check.
void TCustomCheckItem::Check(QWidget *owner)
{
    m_owner = owner;
    QString message = GetMessage();
    findControls(owner);
    if (!m_control)
        return;
    QString text = GetTextFromComponent(m_control);
    // The rules below see one joined text: with Length 8, "123" and "45678" pass together.
    // Likewise ckRequired is met once either control has text, while ckMustBeEmpty needs both
    // empty.
    if (m_secondControl)
        text += GetTextFromComponent(m_secondControl);

    bool failed = false;
    quint8 level = lvError;
    switch (Kind) {
    case TCheckKind::ckRequired:
        failed = text.isEmpty();
        break;
    case TCheckKind::ckLength:
        // An empty value passes; a field that must also be filled needs a ckRequired check of its
        // own.
        failed = !text.isEmpty() && text.size() != Length;
        break;
    case TCheckKind::ckMustBeEmpty:
        failed = !text.isEmpty();
        break;
    case TCheckKind::ckDigits:
        failed = !ccAllDigits(text);
        break;
    case TCheckKind::ckInDirectory:
        // An empty code passes, and so does a control that doesn't implement the lookup interface,
        // as there is nothing to ask.
        if (auto *lookup = dynamic_cast<ILookupCodeControl *>(m_control.data());
            lookup && !text.isEmpty()) {
            // A switched-off data source left the edit showing another row's lookup.
            const std::optional<TControlDataLink> link = ControlDataLink(m_control);
            // Looks the present text up first, so that Found answers for this code and not for the
            // other row's.
            if (link && !link->Enabled)
                lookup->LookupCode(text);
            failed = !lookup->Found();
            // This template needs the typed code as well as the caption, and GetMessage knows only
            // the caption, so the message is built here.
            if (failed)
                message = FormatCheckMessage(ErrorMessages().Message(Kind), {text, Caption});
        }
        break;
    case TCheckKind::ckRecommended:
        failed = text.isEmpty();
        level = lvWarning;
        break;
    // ckOptional and ckRequiredInBlock end up here and don't fail; the latter takes effect only
    // after its Kind is changed to ckRequired.
    default:
        break;
    }
    if (failed)
        SyntaxChecker().AddError(level, message, m_control, -1);
}

TNODBCheckItem::TNODBCheckItem(QWidget *control)
{
    m_control = control;
}

// Keeps the control given to the constructor: FieldName is never searched for and SecondField has
// no effect. Once that control is destroyed, the check does nothing.
void TNODBCheckItem::findControls(QWidget *) {}

// ---------------------------------------------------------------------------------------------
// Dataset and block checks

// A date-time field holding the zero date counts as empty.
static bool ccIsZeroDate(const TDataSet &data, int row, const TField &field)
{
    // The type is tested first, so other fields are never converted to a date. Midnight of 30
    // December 1899 counts as empty, but any other time on that day is a value.
    return field.DataType() == TFieldType::DateTime &&
           data.RowValue(row, field.Index()).toDateTime() ==
               QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

static bool ccRuleFlag(const QVariant &value)
{
    return value.toBool() || value.toString().compare(u"Y"_s, Qt::CaseInsensitive) == 0;
}

static bool ccLatinOnly(const QString &text)
{
    static const QString allowed =
        u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()+:?"_s;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return allowed.contains(c); });
}

void TDataSetCheckItem::Check(QWidget *)
{
    // A destroyed dataset counts like an empty one: nothing is reported.
    if (!Rules || !Data || Rules->IsEmpty() || Data->IsEmpty())
        return;
    const TField &ruleField = Rules->FieldByName(u"field_name"_s);
    const TField &ruleCaption = Rules->FieldByName(u"caption"_s);
    const TField &ruleLength = Rules->FieldByName(u"length"_s);
    const TField &ruleRequired = Rules->FieldByName(u"Required"_s);
    const TField &ruleType = Rules->FieldByName(u"CHECK_TYPE"_s);
    // Without KeyField, results carry an empty field name and a null value, so they don't identify
    // the row.
    const TField *key = KeyField.isEmpty() ? nullptr : &Data->FieldByName(KeyField);
    int row = 0;
    // Takes row by reference, so each result gets the key of the row being checked at that moment;
    // a copy would stay at row 0.
    const auto report = [this, key, &row](quint8 level, const QString &text) {
        SyntaxChecker().AddErrorEx(level, text, Grid, PageIndex, key ? key->FieldName() : QString(),
                                   key ? Data->RowValue(row, key->Index()) : QVariant());
    };
    for (; row < Data->RecordCount(); ++row) {
        for (int rule = 0; rule < Rules->RecordCount(); ++rule) {
            // Trimmed, since blanks around the stored name would keep the field from being found.
            const TField &field =
                Data->FieldByName(Rules->RowText(rule, ruleField.Index(), false).trimmed());
            const QString value = Data->RowText(row, field.Index(), false);
            const QString caption = Rules->RowText(rule, ruleCaption.Index(), false);
            const int length = Rules->RowValue(rule, ruleLength.Index()).toInt();
            // The three tests are independent, so one value can give several results. An empty
            // required value gives just one, because the length and "R" rules both accept empty
            // text.
            if (ccRuleFlag(Rules->RowValue(rule, ruleRequired.Index())) &&
                (value.isEmpty() || ccIsZeroDate(*Data, row, field)))
                report(lvError, RequiredFieldMessage(caption));
            // A length of 0 means no length rule, and a null length converts to 0 as well. With
            // length 9, "12345" brings a warning.
            if (length != 0 && !value.isEmpty() && value.size() != length)
                report(lvWarning, FieldLengthMessage(caption, length));
            if (Rules->RowText(rule, ruleType.Index(), false).trimmed() == u"R"_s &&
                !ccLatinOnly(value))
                report(lvError,
                       FormatCheckMessage(u"В поле \"%s\" не должно содержаться русских символов"_s,
                                          {caption}));
        }
    }
}

void TFormBlockCheckItem::Check(QWidget *)
{
    // Modes other than 1 and 2 report nothing, and neither does an item without a block.
    if (!Block)
        return;
    if (Mode == 1 && Block->IsBlockEmpty())
        SyntaxChecker().AddError(
            lvError,
            FormatCheckMessage(u"Блок \"%s\" должен быть заполнен согласно шаблону поручения и "
                               "заполнению других полей"_s,
                               {BlockCaption}),
            nullptr, -1);
    else if (Mode == 2 && !Block->IsBlockEmpty())
        SyntaxChecker().AddError(
            lvError,
            FormatCheckMessage(u"Блок данных \"%s\" не должен быть заполнен. При сохранении "
                               "поручения значение блока будет очищено."_s,
                               {BlockCaption}),
            nullptr, -1);
}

// ---------------------------------------------------------------------------------------------
// The collection

TCheckCollection::TCheckCollection() = default;
TCheckCollection::~TCheckCollection() = default;

// The reference is taken before the move empties the pointer. It points to the item on the heap,
// so it stays valid while the vector grows and until the item is removed.
template <typename TItem> TItem &TCheckCollection::add(std::unique_ptr<TItem> item)
{
    TItem &added = *item;
    m_items.push_back(std::move(item));
    return added;
}

TCustomCheckItem &TCheckCollection::AddCheck(const QString &fieldName, const QString &caption,
                                             TCheckKind kind, const QString &secondField,
                                             const QString &message)
{
    auto item = std::make_unique<TCustomCheckItem>();
    item->FieldName = fieldName;
    item->Caption = caption;
    item->Kind = kind;
    item->SecondField = secondField;
    item->Message = message;
    return add(std::move(item));
}

TCustomCheckItem &TCheckCollection::AddLengthCheck(const QString &fieldName, const QString &caption,
                                                   int length, const QString &message)
{
    TCustomCheckItem &item = AddCheck(fieldName, caption, TCheckKind::ckLength, {}, message);
    // Can be set after the item is added, because Length is first read when the check runs or its
    // message is built.
    item.Length = length;
    return item;
}

// Keeps the name of the bound field, not codeEdit itself; the control is found later through the
// owner, like that of other field checks.
TCustomCheckItem &TCheckCollection::AddDirectoryCheck(QWidget *codeEdit, const QString &caption)
{
    return AddCheck(GetControlDataField(codeEdit), caption, TCheckKind::ckInDirectory);
}

TNODBCheckItem &TCheckCollection::AddControlCheck(QWidget *control, const QString &name,
                                                  const QString &caption, TCheckKind kind,
                                                  const QString &message)
{
    auto item = std::make_unique<TNODBCheckItem>(control);
    item->FieldName = name;
    item->Caption = caption;
    item->Kind = kind;
    item->Message = message;
    return add(std::move(item));
}

// KeyField stays empty here; a caller who wants results to name the row sets it on the returned
// item.
TDataSetCheckItem &TCheckCollection::AddDataSetCheck(TDataSet *rules, TDataSet *data, QWidget *grid,
                                                     int pageIndex)
{
    auto item = std::make_unique<TDataSetCheckItem>();
    item->Rules = rules;
    item->Data = data;
    item->Grid = grid;
    item->PageIndex = pageIndex;
    return add(std::move(item));
}

// The item keeps a plain pointer that isn't reset when the block is destroyed, so the block must
// outlive the item or its last Check.
TFormBlockCheckItem &TCheckCollection::AddBlockCheck(IDataBlock *block, int mode,
                                                     const QString &blockCaption)
{
    auto item = std::make_unique<TFormBlockCheckItem>();
    item->Block = block;
    item->Mode = mode;
    item->BlockCaption = blockCaption;
    return add(std::move(item));
}

quint8 TCheckCollection::Check(QWidget *owner)
{
    // A failure doesn't stop the run, so one pass gathers the failures of all items.
    for (const auto &item : m_items)
        item->Check(owner);
    return SyntaxChecker().HighestLevel();
}

// Sets the starting state and goes down into frames while SearchFrames is on. Controls that are
// neither data controls nor frames are left alone.
void TCheckCollection::resetControls(const QWidget *container, bool readOnly) const
{
    for (QWidget *control : OwnedControls(container)) {
        if (IsDataControl(control))
            SetComponentState(control, true, false, readOnly);
        else if (IsFrame(control) && SearchFrames)
            resetControls(control, readOnly);
    }
}

void TCheckCollection::MarkControls(QWidget *owner, bool readOnly)
{
    // Must come before the items prepare their controls, or it would wipe out the required and
    // disabled states they set. It also clears the states left by checks removed since the last
    // call.
    resetControls(owner, readOnly);
    for (const auto &item : m_items)
        item->Prepare(owner);
}

// The index counts items of all types, so it fits GetItem: with a dataset check first and the
// wanted field check second, the result is 1. Among duplicates the first one wins, and -1 means
// none.
int TCheckCollection::IndexOfCheck(const QString &fieldName, TCheckKind kind) const
{
    for (int i = 0; i < Count(); ++i) {
        const auto *check = dynamic_cast<const TCustomCheckItem *>(m_items[size_t(i)].get());
        if (check && check->Kind == kind &&
            check->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TCheckCollection::HasCheck(const QString &fieldName, TCheckKind kind) const
{
    return IndexOfCheck(fieldName, kind) >= 0;
}

// Removes only the first match, so a duplicate stays. References to the removed item, such as the
// one AddCheck returned, become invalid, and later items move down by one index.
void TCheckCollection::RemoveCheck(const QString &fieldName, TCheckKind kind)
{
    if (const int index = IndexOfCheck(fieldName, kind); index >= 0)
        m_items.erase(m_items.begin() + index);
}

// Drops the field's checks of every kind, duplicates included. The cast also matches checks of
// controls given by reference, whose FieldName is the name they were added with.
void TCheckCollection::RemoveChecks(const QString &fieldName)
{
    std::erase_if(m_items, [&fieldName](const std::unique_ptr<TAbstractCheckItem> &item) {
        const auto *check = dynamic_cast<const TCustomCheckItem *>(item.get());
        return check && check->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
}

// Dataset and block items have no kind, so the cast keeps them in the list whatever kinds are
// given.
void TCheckCollection::RemoveChecksOfKinds(std::initializer_list<TCheckKind> kinds)
{
    std::erase_if(m_items, [kinds](const std::unique_ptr<TAbstractCheckItem> &item) {
        const auto *check = dynamic_cast<const TCustomCheckItem *>(item.get());
        return check && std::find(kinds.begin(), kinds.end(), check->Kind) != kinds.end();
    });
}

} // namespace tarn
