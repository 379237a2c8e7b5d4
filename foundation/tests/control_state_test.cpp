/*
 * Checks the helpers that make form controls read-only, disable them, clear them and test whether
 * they are filled in. The first tests build small widget trees and compare state, colour, label
 * and tab stop before and after a call. The checks for filled controls catch the warnings in
 * scripted messages, so that their text can be compared. The last tests use a form bound to a
 * dataset, where the field behind a control, and not only the widget, decides the result or is
 * changed.
 */
#include <foundation/widgets/ui_support/control_state.h>

#include <foundation/data/field.h>
#include <foundation/widgets/ui_support/control_look.h>

#include <tests/support/bound_form.h>
#include <tests/support/scripted_messages.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

QColor csTestButtonFace(const QWidget *widget)
{
    // Asks the look function for the colour instead of fixing one, so the expectation follows the
    // widget's own look.
    return ControlLookColor(widget, TControlLook::ReadOnly);
}

// Whether the user can change what the control holds.
bool csTestEditable(const QWidget *control)
{
    // A control with a readOnly property has to be both enabled and not read-only; one without it,
    // such as a combo box, is judged by its enabled state alone.
    if (HasProperty(control, "readOnly"))
        return control->isEnabled() && !control->property("readOnly").toBool();
    return control->isEnabled();
}

TEST(ControlState, ReadOnlyAndBackForEachKindOfControl)
{
    struct Case
    {
        const char *kind;
        std::function<QWidget *(QWidget *)> make;
        bool disabledInstead; // no read-only state of its own
    };
    const Case cases[] = {
        {"line edit", [](QWidget *p) { return new QLineEdit(p); }, false},
        {"memo", [](QWidget *p) { return new QPlainTextEdit(p); }, false},
        {"date edit", [](QWidget *p) { return new QDateEdit(p); }, false},
        {"combo box", [](QWidget *p) { return new QComboBox(p); }, true},
    };
    const QColor editColor(0xF0, 0xF8, 0xFF);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget form;
        QWidget *control = c.make(&form);
        auto *label = new QLabel(u"&Поле:"_s, &form);
        // SetControlsReadOnly is given only the control, so the buddy link is what ties the label
        // to it.
        label->setBuddy(control);
        const TReadOnlyOptions options{.EditColor = editColor, .Labels = true, .TabStop = true};

        SetControlsReadOnly({control}, true, options);
        EXPECT_FALSE(csTestEditable(control));
        // A line edit stays enabled and turns read-only, while the combo box has to be disabled to
        // get the same effect.
        EXPECT_EQ(control->isEnabled(), !c.disabledInstead);
        EXPECT_EQ(ControlColor(control), csTestButtonFace(control));
        EXPECT_FALSE(label->isEnabled());
        EXPECT_FALSE(TabStop(control));

        SetControlsReadOnly({control}, false, options);
        EXPECT_TRUE(csTestEditable(control));
        EXPECT_EQ(ControlColor(control), editColor);
        EXPECT_TRUE(label->isEnabled());
        EXPECT_TRUE(TabStop(control));
    }
}

TEST(ControlState, FlagsLeaveColourLabelsAndTabStopAlone)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *label = new QLabel(u"Номер"_s, &form);
    label->setBuddy(edit);
    // A colour unlike the read-only one, so that a repaint by the next call would show.
    SetControlColor(edit, RequiredColor());

    SetControlsReadOnly({edit}, true, {.SetColor = false});
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(ControlColor(edit), RequiredColor());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(TabStop(edit));

    // Without an edit colour, editable is the palette's base colour.
    SetControlsReadOnly({edit}, false);
    EXPECT_EQ(ControlColor(edit), ControlLookColor(edit, TControlLook::Editable));
}

// A form: a panel holding an edit, a label and a nested panel with a combo box and a memo.
struct CsNestedPanels
{
    CsNestedPanels()
    {
        edit = new QLineEdit(outer);
        label = new QLabel(u"Текст"_s, outer);
        combo = new QComboBox(inner);
        memo = new QPlainTextEdit(inner);
    }

    // The order of these three members matters: each is the parent of the next, and initializers
    // run in order of declaration. The form owns all the widgets below it, so the plain pointers
    // need no deletion.
    QWidget form;
    QWidget *outer = new QWidget(&form);
    QWidget *inner = new QWidget(outer);
    QLineEdit *edit;
    QLabel *label;
    QComboBox *combo;
    QPlainTextEdit *memo;
};

TEST(ControlState, RecursionReachesNestedPanels)
{
    for (const bool recurse : {true, false}) {
        SCOPED_TRACE(recurse ? "recursing" : "not recursing");
        CsNestedPanels panels;
        SetControlsReadOnly({panels.outer}, true, {.Recurse = recurse, .TabStop = true});
        for (QWidget *control : QList<QWidget *>{panels.edit, panels.combo, panels.memo}) {
            SCOPED_TRACE(control->metaObject()->className());
            // isEnabled also looks at the parents, so without recursion this shows too that the
            // outer panel itself was not disabled: the combo box inside it would then no longer
            // count as editable.
            EXPECT_EQ(csTestEditable(control), !recurse);
            EXPECT_EQ(TabStop(control), !recurse);
        }
        EXPECT_TRUE(panels.label->isEnabled());
    }
}

// A widget's own enabled flag: a disabled parent disables what it holds anyway.
bool csTestOwnEnabled(const QWidget *widget)
{
    return widget->isEnabledTo(widget->parentWidget());
}

TEST(ControlState, DisabledRecursivelySkippingLabelsOnlyWhenDisabling)
{
    CsNestedPanels panels;
    SetControlsDisabled({panels.outer}, true, true, true);
    for (QWidget *control : QList<QWidget *>{panels.outer, panels.inner, panels.edit, panels.memo})
        EXPECT_FALSE(csTestOwnEnabled(control)) << control->metaObject()->className();
    // The label is still greyed by its disabled parent; only its own flag was left alone.
    EXPECT_TRUE(csTestOwnEnabled(panels.label));

    // Disabled by hand, so that the next call proves that enabling reaches labels although the
    // skip argument is still true.
    panels.label->setEnabled(false);
    SetControlsDisabled({panels.outer}, false, true, true);
    for (QWidget *control :
         QList<QWidget *>{panels.outer, panels.inner, panels.edit, panels.memo, panels.label})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();

    SetControlsDisabled({panels.outer}, true, false, false);
    EXPECT_FALSE(csTestOwnEnabled(panels.outer));
    EXPECT_TRUE(csTestOwnEnabled(panels.edit)) << "not recursing";
}

TEST(ControlState, CheckEditFilledWarnsWithTheFieldsName)
{
    struct Case
    {
        QString caption;
        QString text;
        bool previous;
        bool expected;
        QString warning; // empty: no warning
    };
    // One trailing colon is cut from the caption, so "Счёт::" is named "Счёт:". Blanks alone count
    // as empty. When the previous result is already false, the answer is false without a warning,
    // even for a filled edit; a chain of checks passing its result along therefore warns only
    // about the first empty field.
    const Case cases[] = {
        {u"Номер:"_s, {}, true, false, u"Необходимо заполнить поле \"Номер\""_s},
        {u"Номер"_s, u"   "_s, true, false, u"Необходимо заполнить поле \"Номер\""_s},
        {u"Счёт::"_s, {}, true, false, u"Необходимо заполнить поле \"Счёт:\""_s},
        {u"Номер:"_s, u" 15 "_s, true, true, {}},
        {u"Номер:"_s, {}, false, false, {}},
        {u"Номер:"_s, u"15"_s, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.caption + u'|' + c.text).toStdString());
        test::ScopedScriptedMessages messages;
        QLineEdit edit(c.text);
        EXPECT_EQ(CheckEditFilled(c.caption, &edit, c.previous), c.expected);
        EXPECT_EQ(messages->Shown(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{MB_ICONWARNING});
        }
    }
}

TEST(ControlState, CheckLabeledEditFilledNamesTheFieldWithoutAccelerators)
{
    test::ScopedScriptedMessages messages;
    QWidget form;
    auto *edit = new QComboBox(&form);
    // The single "&" marks an accelerator and disappears, the doubled one stands for a real "&",
    // and the colon is cut: the warning names "Тип & вид".
    auto *label = new QLabel(u"&Тип && вид:"_s, &form);
    EXPECT_FALSE(CheckLabeledEditFilled(label, edit));
    EXPECT_EQ(messages->Shown(), QStringList{u"Необходимо заполнить поле \"Тип & вид\""_s});
    // A control that shows no text has nothing to fill.
    QWidget panel;
    EXPECT_TRUE(CheckEditFilled(u"Панель"_s, &panel));
}

TEST(ControlState, DataAwareControlIsFilledByItsField)
{
    struct Case
    {
        const char *name;
        int row;
        bool sourceSwitchedOff; // the control stops following, shows nothing
        bool expected;
    };
    const Case cases[] = {
        {"null field", 2, false, false},
        {"text field", 1, false, true},
        {"text field, control shows nothing", 1, true, true},
        {"null field, control shows an old text", 2, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedScriptedMessages messages;
        test::BoundForm form;
        auto *edit = form.Bound<QLineEdit>(u"name"_s);
        // Switched off on the other row, the control keeps showing that row's text.
        form.DataSet().SetRecNo(c.sourceSwitchedOff ? 3 - c.row : c.row);
        if (c.sourceSwitchedOff) {
            form.Binder().SetEnabled(false);
            form.DataSet().SetRecNo(c.row);
        }
        // Makes sure the text and the field disagree in the switched-off cases. For row 1 the
        // dataset starts on row 3 - 1 = 2, whose name is null; the binder is then disabled and the
        // dataset moved to row 1, so the edit stays empty while its field has a value. The check
        // below must follow the field.
        ASSERT_EQ(edit->text().isEmpty(), (c.row == 1) == c.sourceSwitchedOff);
        EXPECT_EQ(CheckEditFilled(u"Фамилия:"_s, edit), c.expected);
        EXPECT_EQ(messages->Shown().size(), c.expected ? 0 : 1);
    }
}

TEST(ControlState, DisableAndClearClearsBoundFieldsAndPlainCheckBoxes)
{
    test::BoundForm form;
    auto *panel = new QWidget(&form.Form());
    auto *name = form.Bound<QLineEdit>(u"name"_s, panel);
    auto *flag = form.Bound<QCheckBox>(u"flag"_s, panel);
    auto *plain = new QCheckBox(u"Все"_s, panel);
    plain->setChecked(true);
    // The bound flag has to start checked, or its clearing below would prove nothing.
    ASSERT_TRUE(flag->isChecked());

    DisableAndClearControls({panel}, true, true);
    for (QWidget *control : QList<QWidget *>{panel, name, flag, plain})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // Clearing goes through the fields, so the dataset is left in edit state with the change not
    // yet posted.
    EXPECT_EQ(form.DataSet().State(), TDataSetState::Edit);
    EXPECT_TRUE(form.Field(u"name"_s).IsNull());
    EXPECT_TRUE(form.Field(u"flag"_s).IsNull());
    EXPECT_EQ(name->text(), QString());
    EXPECT_FALSE(flag->isChecked());
    EXPECT_FALSE(plain->isChecked());

    // Enabling clears as well; without recursion only the panel is touched.
    form.DataSet().Cancel();
    // Cancel has brought the field values back. As this call touches only the panel, the name edit
    // keeps its own disabled flag from the first call, and its field keeps the restored value.
    DisableAndClearControls({panel}, false, false);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(form.Field(u"name"_s).AsString(), u"Иванов"_s);
}

TEST(ControlState, DisableAndClearLeavesAReadOnlyDatasetAlone)
{
    test::BoundForm form;
    auto *name = form.Bound<QLineEdit>(u"name"_s);
    form.DataSet().SetReadOnly(true);
    // The control is still disabled, but the dataset must not enter edit state and the field keeps
    // its value.
    DisableAndClearControls({name}, true, false);
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(form.DataSet().State(), TDataSetState::Browse);
    EXPECT_EQ(form.Field(u"name"_s).AsString(), u"Иванов"_s);
}

} // namespace
} // namespace tarn
