/*
 * Turns the text of a line edit into a prepared condition and makes the bound dataset filter again
 * whenever that text changes. Typing, the menu marks and clear() all arrive at
 * textChangedHandler() through QLineEdit's textChanged signal. It prepares the condition first,
 * then refilters unless FltManager() reports the dataset as suspended, then emits changed(). While
 * the dataset filters, the manager reads the condition and FilterField() back, so the text counts
 * only while the edit is registered there.
 */
#include "flt_edit.h"

#include "flt_manager.h"

#include <foundation/data/dataset.h>
#include <platform/core/exceptions.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFltEdit::TFltEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_menu(new QMenu(this))
{
    // The first letter of both mark items is a Latin "C", as the users have always seen it.
    m_menu->addAction(u"Cтроки с незаполненным полем"_s, this,
                      [this] { setMark(QuickFilterEmptyMark()); });
    m_menu->addAction(u"Cтроки с заполненным полем"_s, this,
                      [this] { setMark(QuickFilterNotEmptyMark()); });
    m_menu->addSeparator();
    m_menu->addAction(u"Очистить фильтр по полю"_s, this, [this] {
        leaveMarkMode();
        clear();
    });
    connect(this, &QLineEdit::textChanged, this, &TFltEdit::textChangedHandler);
}

TFltEdit::~TFltEdit()
{
    // The manager keeps a plain pointer to the edit, which must go before the edit's memory does.
    FltManager().UnregisterEdit(this);
}

TDataSet *TFltEdit::FltDataSet() const
{
    return m_dataSet;
}

void TFltEdit::SetFltDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    FltManager().UnregisterEdit(this);
    // RegisterEdit() reads the dataset back through FltDataSet(), so the new one is stored first.
    // The kept field index belonged to the old dataset.
    m_dataSet = dataSet;
    m_fieldIndex = -1;
    if (!dataSet)
        return;
    // Installing the record filter refilters a filtered dataset; the user's row stays current.
    const bool keepRecord = dataSet->Active() && FltManager().IsActive(dataSet);
    const TBookmark current = keepRecord ? dataSet->GetBookmark() : 0;
    FltManager().RegisterEdit(this);
    if (keepRecord)
        dataSet->GotoBookmark(current);
}

void TFltEdit::SetFltFieldName(const QString &name)
{
    m_fieldName = name;
    m_fieldIndex = -1;
    // The new name is already in place if clear() causes a refilter. An edit that is empty already
    // sends no textChanged, and the dataset is left alone.
    clear();
}

void TFltEdit::SetIgnored(bool value)
{
    m_ignored = value;
    setReadOnly(value);
    setFocusPolicy(value ? Qt::NoFocus : Qt::StrongFocus);
    QPalette look = palette();
    look.setBrush(QPalette::Base, value ? look.button() : QPalette().base());
    setPalette(look);
    // The text has not changed, so no signal comes: the handler is called by hand because the
    // manager now skips this edit, or counts it again.
    textChangedHandler(text());
}

const TField *TFltEdit::FilterField() const
{
    if (!m_dataSet || m_fieldName.isEmpty())
        return nullptr;
    // Fields are looked up by name once and then only checked, since this runs for every row.
    if (m_fieldIndex >= 0 && m_fieldIndex < m_dataSet->FieldCount()) {
        // The name at the kept index is compared on each call: if the fields come to stand in
        // another order, it no longer matches and the lookup by name runs again.
        const TField *cached = m_dataSet->Field(m_fieldIndex);
        if (cached->FieldName() == m_fieldName)
            return cached;
    }
    const TField *field = m_dataSet->FindField(m_fieldName);
    m_fieldIndex = field ? field->Index() : -1;
    return field;
}

void TFltEdit::textChangedHandler(const QString &text)
{
    // Prepared even without a dataset, so that a text set earlier already counts when one is
    // bound.
    m_condition = TQuickCondition(text);
    if (!m_dataSet)
        return;
    if (FltManager().IsActive(m_dataSet))
        refilter();
    Q_EMIT changed();
}

void TFltEdit::refilter()
{
    // Lets the panel learn through IsApplying() that this edit is still at work and must not be
    // deleted at once.
    m_applying = true;
    m_dataSet->DisableControls();
    const auto restore = qScopeGuard([this] {
        if (m_dataSet)
            m_dataSet->EnableControls();
        m_applying = false;
    });
    // Refiltering also runs the dataset's own Filter text again.
    if (m_dataSet->Filtered())
        m_dataSet->Refilter();
    else
        m_dataSet->SetFiltered(true);
}

void TFltEdit::setMark(const QString &mark)
{
    // Only the first mark saves the palette. Going straight from one mark to the other would
    // otherwise save the grey one as the original.
    if (!m_markMode) {
        m_paletteBeforeMark = palette();
        QPalette grey = palette();
        grey.setColor(QPalette::Text, grey.color(QPalette::Disabled, QPalette::Text));
        setPalette(grey);
        m_markMode = true;
    }
    setText(mark);
}

void TFltEdit::leaveMarkMode()
{
    if (!m_markMode)
        return;
    m_markMode = false;
    setPalette(m_paletteBeforeMark);
}

void TFltEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_markMode && event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
        // The mark is no text to edit: typing starts a new filter.
        leaveMarkMode();
        clear();
    }
    QLineEdit::keyPressEvent(event);
}

void TFltEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_menu->exec(event->globalPos());
}

} // namespace tarn
