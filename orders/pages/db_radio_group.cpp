/*
 * Keeps a set of radio buttons and a bound text field in step. A click or SetValue notifies the
 * binder, while ShowField only checks the button, so showing a row does not write it back. All
 * three paths end in notifyIfChanged, which compares with m_shown and so reports a value once.
 */
#include "db_radio_group.h"

#include <foundation/data/field.h>

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDBRadioGroup::TDBRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::buttonClicked);
}

TDBRadioGroup::~TDBRadioGroup() = default;

void TDBRadioGroup::SetItems(const QList<TItem> &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    m_shown.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(m_items.at(i).Caption, this);
        button->setObjectName(u"rb"_s + m_items.at(i).Value);
        button->setEnabled(!m_readOnly);
        layout()->addWidget(button);
        // The id is the item's index, which lets Value use checkedId directly on m_items.
        m_group->addButton(button, int(i));
        m_buttons << button;
    }
}

QString TDBRadioGroup::Value() const
{
    const int index = m_group->checkedId();
    return index < 0 ? QString() : m_items.at(index).Value;
}

int TDBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

QRadioButton *TDBRadioGroup::Button(const QString &value) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).Value == value)
            return m_buttons.at(i);
    }
    return nullptr;
}

void TDBRadioGroup::checkValue(const QString &value)
{
    QRadioButton *button = Button(value);
    if (button) {
        // Checking by code does not emit idClicked, so buttonClicked and its question are not
        // triggered.
        button->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go.
    m_group->setExclusive(false);
    for (QRadioButton *other : std::as_const(m_buttons))
        other->setChecked(false);
    m_group->setExclusive(true);
}

void TDBRadioGroup::notifyIfChanged()
{
    const QString value = Value();
    if (value == m_shown)
        return;
    // Stored before the signal, so a handler that sets the value again compares with the new
    // state.
    m_shown = value;
    Q_EMIT valueChanged(value);
}

void TDBRadioGroup::SetValue(const QString &value)
{
    checkValue(value);
    // On a read-only field the button and valueChanged still follow, but nothing is written.
    if (!m_readOnly) {
        NotifyChanged();
        NotifyFinished();
    }
    notifyIfChanged();
}

void TDBRadioGroup::ShowField(const TField *field)
{
    checkValue(field ? field->Text() : QString());
    notifyIfChanged();
}

QVariant TDBRadioGroup::FieldValue(const TField &) const
{
    const QString value = Value();
    return value.isEmpty() ? QVariant() : QVariant(value);
}

void TDBRadioGroup::SetFieldReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QRadioButton *button : std::as_const(m_buttons))
        button->setEnabled(!readOnly);
}

void TDBRadioGroup::buttonClicked(int)
{
    // Qt has already checked the new button. With "J" shown and "I" clicked, Value() is "I" and
    // m_shown still "J", which is what a refusal restores. Clicking the checked button again asks
    // nothing.
    if (BeforeClick && Value() != m_shown && !BeforeClick()) {
        checkValue(m_shown);
        return;
    }
    NotifyChanged();
    NotifyFinished();
    notifyIfChanged();
}

} // namespace tarn
