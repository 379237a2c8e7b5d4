/*
 * Fills a combo box from the rows of a lookup dataset and keeps its current item in step with one
 * field of a bound dataset. Signals of the lookup source lead to reloadItems, which rebuilds the
 * items and then calls showValue; signals of the bound dataset lead to showValue directly. The
 * user's choice goes the other way, through itemActivated into the field. Both display paths raise
 * the counter m_showing, and itemActivated writes nothing while it is above zero. showPopup
 * measures the list before it opens.
 */
#include "qvt_lookup_combo.h"

#include <foundation/data/qvt_query.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TQVTADOLookupCombo::TQVTADOLookupCombo(QWidget *parent)
    : QComboBox(parent)
    , m_lookupQuery(new TQVTADOQuery(this))
{
    // Matches the initial true of m_lookupInternal. Watching also runs reloadItems, which leaves
    // the list empty as long as the query is not active.
    m_lookupSource = m_lookupQuery;
    watchLookupSource();
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so what showValue
    // selects does not come back as an edit.
    connect(this, &QComboBox::activated, this, &TQVTADOLookupCombo::itemActivated);
}

TQVTADOLookupCombo::~TQVTADOLookupCombo()
{
    // The own query dies with the combo's children; its last signals must not reach a combo
    // that is half destroyed.
    for (const auto &connection : m_lookupConnections)
        disconnect(connection);
    for (const auto &connection : m_dataConnections)
        disconnect(connection);
}

// ---------------------------------------------------------------------------------------------
// The bound field

void TQVTADOLookupCombo::SetDataSource(TDataSet *dataSet)
{
    // The old connections go first: a former dataset must not move the box any longer, and binding
    // the same dataset twice must not call showValue twice for each signal.
    for (const auto &connection : m_dataConnections)
        disconnect(connection);
    m_dataConnections.clear();
    m_dataSource = dataSet;
    if (dataSet) {
        // By the time destroyed is emitted the QPointer is already null, so showValue then clears
        // the selection and does not touch the dying dataset.
        m_dataConnections = {
            connect(dataSet, &TDataSet::layoutReset, this, &TQVTADOLookupCombo::showValue),
            connect(dataSet, &TDataSet::currentRowChanged, this, &TQVTADOLookupCombo::showValue),
            connect(dataSet, &TDataSet::stateChanged, this, &TQVTADOLookupCombo::showValue),
            connect(dataSet, &TDataSet::fieldChanged, this,
                    [this](TField *field) {
                        if (field &&
                            field->FieldName().compare(m_dataField, Qt::CaseInsensitive) == 0)
                            showValue();
                    }),
            connect(dataSet, &QObject::destroyed, this, &TQVTADOLookupCombo::showValue),
        };
        // This may open the lookup list at once and throw; the dataset is already bound by then.
        if (const auto *sqlDataSet = qobject_cast<const TSqlDataSet *>(dataSet))
            SetConnection(sqlDataSet->ConnectionName());
    }
    showValue();
}

void TQVTADOLookupCombo::SetDataField(const QString &fieldName)
{
    m_dataField = fieldName;
    showValue();
}

// Null when there is no dataset, when it is closed, or when the field is unnamed or not found. A
// non-null result also proves that m_dataSource is set, and showValue and itemActivated rely on
// that.
TField *TQVTADOLookupCombo::boundField() const
{
    if (!m_dataSource || !m_dataSource->Active() || m_dataField.isEmpty())
        return nullptr;
    return m_dataSource->FindField(m_dataField);
}

// Codes may be numbers in one table and texts in the other: they match by their text.
static int lookupComboIndexOf(const QComboBox &combo, const QVariant &code)
{
    // An invalid code has an empty text; without this test it would match an item whose code is an
    // empty string.
    if (!code.isValid())
        return -1;
    const QString text = code.toString();
    // The first match wins when a code is repeated. The number 7 matches the text "7" but not
    // "07".
    for (int i = 0; i < combo.count(); ++i) {
        const QVariant item = combo.itemData(i);
        if (item.isValid() && item.toString() == text)
            return i;
    }
    return -1;
}

void TQVTADOLookupCombo::showValue()
{
    // A counter and not a flag, because reloadItems calls showValue while its own guard is held:
    // the count goes 1, 2, 1, 0, and the inner return does not unlock the outer one.
    ++m_showing;
    const auto shown = qScopeGuard([this] { --m_showing; });
    // Cancelling an appended row announces the state change while the cursor still names the
    // removed row; the move that follows shows the right one.
    if (m_dataSource && m_dataSource->CurrentRow() >= m_dataSource->RecordCount()) {
        setCurrentIndex(-1);
        return;
    }
    const TField *field = boundField();
    // A cursor below zero stands on no row, so no value is compared. A code that is missing from
    // the list also gives -1, and the box then shows no item.
    setCurrentIndex(
        field && m_dataSource->CurrentRow() >= 0 ? lookupComboIndexOf(*this, field->Value()) : -1);
}

void TQVTADOLookupCombo::itemActivated(int index)
{
    if (m_showing > 0)
        return;
    TField *field = boundField();
    // The box has already switched to the chosen item when this runs, so a refused choice is
    // undone by showing the field's value again.
    if (!field || index < 0 || m_dataSource->ReadOnly() || field->ReadOnly) {
        showValue();
        return;
    }
    try {
        // Only a browsing dataset is put into edit state; one that is already being edited or
        // inserted just takes the value.
        if (m_dataSource->State() == TDataSetState::Browse)
            m_dataSource->Edit();
        field->SetValue(itemData(index));
    } catch (const Exception &e) {
        ShowWarning(e.Message(), this);
        showValue();
    }
}

// ---------------------------------------------------------------------------------------------
// The lookup list

QString TQVTADOLookupCombo::LookupSQL() const
{
    return m_lookupQuery->SQL();
}

void TQVTADOLookupCombo::SetLookupSQL(const QString &sql)
{
    // This sets the text only; opening is left to OpenLookup or SetConnection.
    m_lookupQuery->SetSQL(sql);
    m_lookupTable.clear();
    m_listChanged = true;
}

void TQVTADOLookupCombo::SetLookupTable(const QString &table)
{
    if (table.isEmpty()) {
        m_lookupTable.clear();
        return;
    }
    // The name goes into the statement as it is: only a plain (schema-qualified) name may.
    static const QRegularExpression plainName(
        u"^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"_s);
    // The pattern must match the whole name: dbo.person passes, while a.b.c, 1st or a name with a
    // space throws before the query or m_lookupTable has changed.
    if (!plainName.match(table).hasMatch())
        throw EArgumentError(u"Недопустимое имя таблицы списка: %1"_s.arg(table));
    m_lookupQuery->SetSQL(u"select * from "_s + table);
    m_lookupTable = table;
    m_listChanged = true;
}

QString TQVTADOLookupCombo::Connection() const
{
    return m_lookupQuery->ConnectionName();
}

void TQVTADOLookupCombo::SetConnection(const QString &connectionName)
{
    // The query is closed only for a connection that really differs. The opening below is tried in
    // both cases, so passing the same name again still opens the list if a statement is set.
    if (connectionName != m_lookupQuery->ConnectionName()) {
        m_lookupQuery->Close();
        m_lookupQuery->SetConnectionName(connectionName);
    }
    if (!LookupSQL().trimmed().isEmpty())
        OpenLookup();
}

void TQVTADOLookupCombo::SetLookupInternal(bool value)
{
    m_lookupInternal = value;
    if (!value) {
        // This also drops an outside source set earlier through SetLookupSource.
        m_lookupSource = nullptr;
        watchLookupSource();
        return;
    }
    m_lookupSource = m_lookupQuery;
    // Watching comes before SetConnection, so that signals sent while the query opens already
    // reach reloadItems.
    watchLookupSource();
    if (Connection().isEmpty()) {
        if (const auto *sqlDataSet = qobject_cast<const TSqlDataSet *>(m_dataSource.data()))
            SetConnection(sqlDataSet->ConnectionName());
    }
}

void TQVTADOLookupCombo::SetLookupSource(TDataSet *source)
{
    m_lookupSource = source;
    // Passing the combo's own query makes the list internal again; null gives no source and an
    // empty list.
    m_lookupInternal = source == m_lookupQuery;
    watchLookupSource();
}

void TQVTADOLookupCombo::SetLookupField(const QString &fieldName)
{
    m_lookupField = fieldName;
    reloadItems();
}

void TQVTADOLookupCombo::SetLookupDisplay(const QString &fieldNames)
{
    m_lookupDisplay = fieldNames;
    reloadItems();
}

void TQVTADOLookupCombo::OpenLookup()
{
    // Named at each opening, because the combo's own name may have been set after construction.
    m_lookupQuery->setObjectName(u"LookupSQL_of_"_s + objectName());
    m_lookupQuery->Open();
}

void TQVTADOLookupCombo::watchLookupSource()
{
    for (const auto &connection : m_lookupConnections)
        disconnect(connection);
    m_lookupConnections.clear();
    if (TDataSet *source = m_lookupSource) {
        m_lookupConnections = {
            connect(source, &TDataSet::layoutReset, this, &TQVTADOLookupCombo::reloadItems),
            connect(source, &TDataSet::rowChanged, this, &TQVTADOLookupCombo::reloadItems),
            connect(source, &TDataSet::rowInserted, this, &TQVTADOLookupCombo::reloadItems),
            connect(source, &TDataSet::rowRemoved, this, &TQVTADOLookupCombo::reloadItems),
            connect(source, &QObject::destroyed, this, &TQVTADOLookupCombo::reloadItems),
        };
    }
    reloadItems();
}

// The fields each item shows: the display fields that exist, else the code field.
static QList<int> lookupComboDisplayFields(const TDataSet &set, const QString &display,
                                           const QString &code)
{
    QList<int> fields;
    for (const QString &name : display.split(u';', Qt::SkipEmptyParts)) {
        if (const TField *field = set.FindField(name.trimmed()))
            fields.append(field->Index());
    }
    // reloadItems has found the code field before it asks, so in its call this fallback yields at
    // least one field.
    if (fields.isEmpty()) {
        if (const TField *field = set.FindField(code))
            fields.append(field->Index());
    }
    return fields;
}

// Puts a space before every field, so the caller cuts the first character: fields "7" and "Box"
// give " 7 Box", shown as "7 Box".
static QString lookupComboRowText(const TDataSet &set, int row, const QList<int> &fields)
{
    QString text;
    for (const int field : fields)
        text += u' ' + set.RowText(row, field, true);
    return text;
}

void TQVTADOLookupCombo::reloadItems()
{
    ++m_showing;
    const auto shown = qScopeGuard([this] { --m_showing; });
    // The old items go before the source is checked, so a closed source or an unknown code field
    // leaves an empty list and not a stale one.
    clear();
    m_listChanged = true;
    const TDataSet *source = m_lookupSource;
    if (!source || !source->Active())
        return;
    const TField *code = source->FindField(m_lookupField);
    if (!code)
        return;
    const QList<int> fields = lookupComboDisplayFields(*source, m_lookupDisplay, m_lookupField);
    for (int row = 0; row < source->RecordCount(); ++row)
        addItem(lookupComboRowText(*source, row, fields).mid(1),
                source->RowValue(row, code->Index()));
    // QComboBox makes the first item current when an empty box is filled; this replaces it by the
    // field's item, or by none.
    showValue();
}

// ---------------------------------------------------------------------------------------------
// The drop-down list

void TQVTADOLookupCombo::CalcDropDownWidth()
{
    // As wide as the box would have to be to show the widest row whole (the style's frame,
    // margins and arrow), and a scroll bar when not every row fits.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    int listWidth = 0;
    if (count() > 0) {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        listWidth =
            style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, 0), this).width();
        if (count() > maxVisibleItems())
            listWidth += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
    }
    const QScreen *desktop = screen();
    // Without a screen the list's own width is the limit, so the first branch below is not taken.
    // For a box of 200 and a desktop of 1920 pixels, a list of 2500 gives 1920, one of 300 gives
    // 300 and one of 150 gives 0.
    const int desktopWidth = desktop ? desktop->availableVirtualGeometry().width() : listWidth;
    if (listWidth > desktopWidth)
        m_dropDownWidth = desktopWidth;
    else if (listWidth < width())
        m_dropDownWidth = 0;
    else
        m_dropDownWidth = listWidth;
    m_listChanged = false;
}

void TQVTADOLookupCombo::showPopup()
{
    // With a lookup source the list is measured at each opening; m_listChanged decides only for a
    // combo without one.
    if (AutoCalcDropDownWidth && (m_listChanged || m_lookupSource)) {
        CalcDropDownWidth();
        // A width of 0 also lifts the minimum left by an earlier, wider list.
        view()->setMinimumWidth(m_dropDownWidth);
    }
    QComboBox::showPopup();
}

void TQVTADOLookupCombo::mousePressEvent(QMouseEvent *event)
{
    // Only a left press asks the handler; opening by the keyboard does not pass here. On refusal
    // the base class never sees the press, so the list stays closed.
    if (event->button() == Qt::LeftButton && OnBeforeDropDown) {
        bool allow = true;
        OnBeforeDropDown(*this, allow);
        if (!allow) {
            event->accept();
            return;
        }
    }
    QComboBox::mousePressEvent(event);
}

} // namespace tarn
