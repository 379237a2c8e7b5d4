#pragma once

#include <foundation/widgets/data/field_control.h>

#include <QGroupBox>
#include <QList>
#include <QString>

#include <functional>

class QButtonGroup;
class QRadioButton;

namespace tarn {

// A group of radio buttons bound to a text field through TFieldBinder::BindControl: each button
// stands for one value of the field; a click writes that value at once. A value no button
// stands for (null too) shows no button checked. Unbound, it is a plain choice of values.
// valueChanged follows every change of the checked value, whether the user clicked, the
// field's row showed or the page set it. GUI thread; owned by its form.
class TDBRadioGroup final : public QGroupBox, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBRadioGroup)

public:
    struct TItem
    {
        QString Value;
        QString Caption;
    };

    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;

    // Replaces the buttons, one per item, top to bottom; named rb<value>.
    void SetItems(const QList<TItem> &items);
    const QList<TItem> &Items() const { return m_items; }
    // The value of the checked button; empty when none is checked.
    QString Value() const;
    // The position of the checked button; -1 when none is checked.
    int ItemIndex() const;
    QRadioButton *Button(const QString &value) const;
    // Checks the value's button (none for a value no button stands for) as a click would: a
    // bound group writes the value unless its field is read-only.
    void SetValue(const QString &value);

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override;

    // Asked before a user's click takes effect: false puts the former button back, writes
    // nothing and reports no change.
    std::function<bool()> BeforeClick;

Q_SIGNALS:
    void valueChanged(const QString &value);

private:
    void checkValue(const QString &value);
    void notifyIfChanged();
    void buttonClicked(int index);

    QList<TItem> m_items;
    QList<QRadioButton *> m_buttons; // children
    QButtonGroup *m_group = nullptr; // child
    bool m_readOnly = false;
    QString m_shown; // the value valueChanged last reported
};

} // namespace tarn
