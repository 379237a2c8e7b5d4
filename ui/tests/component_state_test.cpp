/*
 * Checks the helpers that switch form controls between required, editable and read-only states,
 * and the one that shrinks containers to fit their contents. The state tests set a state on plain
 * Qt controls or on edits bound to a test record, then read back the read-only flag, tab stop,
 * label and colour. Disabling also reaches the data: it empties the bound field, but only while
 * the record is being edited. The height test uses fixed geometries, so its expected numbers can
 * be worked out by hand.
 */
#include <ui/controls/component_state.h>

#include <foundation/data/field.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>
#include <ui/controls/view_only_switch.h>
#include <ui/edits/date_edit.h>

#include <tests/support/bound_form.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

TEST(ComponentState, RequiredIsAquaAndNotRequiredTheEditColour)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *combo = new QComboBox(&form);
    SetComponentsRequired({edit, combo}, true);
    EXPECT_EQ(ControlColor(edit), QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(ControlColor(combo), QColor(0x00, 0xFF, 0xFF));
    SetComponentsRequired({edit, combo}, false);
    EXPECT_EQ(ControlColor(edit), ControlLookColor(edit, TControlLook::Editable));
    EXPECT_EQ(ControlColor(combo), ControlLookColor(combo, TControlLook::Editable));
}

TEST(ComponentState, EnabledStatesSetReadOnlyLabelsTabStopAndColour)
{
    // One set of arguments and the state it must lead to. In the third row the edit is enabled but
    // read-only: it leaves the tab order, yet its label stays enabled and its colour stays
    // Editable. Only the disabled row turns the label off and gives the ReadOnly look.
    struct Case
    {
        bool enabled;
        bool required;
        bool readOnly;
        bool expectReadOnly;
        bool expectLabel;
        TControlLook expectLook;
    };
    const Case cases[] = {
        {true, true, false, false, true, TControlLook::Required},
        {true, false, false, false, true, TControlLook::Editable},
        {true, false, true, true, true, TControlLook::Editable},
        // Disabled ignores required and read-only.
        {false, true, false, true, false, TControlLook::ReadOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.required << c.readOnly);
        QWidget form;
        auto *edit = new QLineEdit(&form);
        auto *label = new QLabel(u"&Номер:"_s, &form);
        // SetComponentState is given just the edit; the buddy link is the one explicit tie by
        // which the label can follow it.
        label->setBuddy(edit);
        // Starts in the opposite state.
        SetComponentState(edit, !c.enabled, !c.required, !c.readOnly);
        SetComponentState(edit, c.enabled, c.required, c.readOnly);
        EXPECT_EQ(edit->isReadOnly(), c.expectReadOnly);
        EXPECT_EQ(TabStop(edit), !c.expectReadOnly);
        EXPECT_EQ(label->isEnabled(), c.expectLabel);
        EXPECT_EQ(ControlColor(edit), ControlLookColor(edit, c.expectLook));
    }
}

TEST(ComponentState, DisablingClearsTheFieldOnlyWhileTheRecordIsEdited)
{
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "editing" : "browsing");
        test::BoundForm form;
        auto *born = new TqvtDBDateEdit(&form.Form());
        form.Binder().BindControl(born, u"born"_s);
        auto *name = form.Bound<QLineEdit>(u"name"_s);
        if (editing)
            form.DataSet().Edit();
        SetComponentsState({born, name}, false, false, false);
        // Null must equal editing: after Edit() both fields are emptied, and without it they keep
        // the values of the row.
        EXPECT_EQ(form.Field(u"born"_s).IsNull(), editing);
        EXPECT_EQ(form.Field(u"name"_s).IsNull(), editing);
        // The date edit's own read-only state, which keeps its look and tab stop.
        EXPECT_TRUE(born->ReadOnly());
        EXPECT_TRUE(born->isReadOnly());
        EXPECT_FALSE(TabStop(born));
        EXPECT_EQ(ControlColor(born), ControlLookColor(born, TControlLook::ReadOnly));
    }
}

TEST(ComponentState, DisablingLeavesAFieldThatRefusesNull)
{
    test::BoundForm form;
    auto *name = form.Bound<QLineEdit>(u"name"_s);
    // The handler throws on null, so the attempt to clear the field fails. The exception must not
    // leave SetComponentState, and the edit must still end up read-only while the field keeps its
    // value.
    form.Field(u"name"_s).OnValidate = [](TField &, const QVariant &value) {
        if (value.isNull())
            throw Exception(u"Фамилия обязательна"_s);
    };
    form.DataSet().Edit();
    SetComponentState(name, false, false, false);
    EXPECT_EQ(form.Field(u"name"_s).AsString(), u"Иванов"_s);
    EXPECT_TRUE(name->isReadOnly());
}

// Records the last value passed to SetViewOnly, so the test can see whether the recursive walk
// found the frame through IViewOnlySwitch.
class CsTestListFrame final : public QWidget, public IViewOnlySwitch
{
public:
    using QWidget::QWidget;
    void SetViewOnly(bool value) override { ViewOnly = value; }
    bool ViewOnly = false;
};

TEST(ComponentState, ReadOnlyRecursiveReachesScrollBoxContentsAndListFrames)
{
    QWidget form;
    auto *box = new QScrollArea(&form);
    auto *page = new QWidget;
    auto *edit = new QLineEdit(page);
    auto *panel = new QWidget(page);
    auto *combo = new QComboBox(panel);
    auto *list = new CsTestListFrame(panel);
    auto *listEdit = new QLineEdit(list);
    // setWidget() puts page under the scroll area's viewport, so the controls lie several levels
    // below box and need a recursive walk.
    box->setWidget(page);
    SetComponentRequired(edit, true);

    SetScrollBoxesReadOnly({box}, true);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(TabStop(edit));
    EXPECT_EQ(ControlColor(edit), RequiredColor()) << "colours are kept";
    // QComboBox has no read-only mode of the kind QLineEdit has, so it is disabled instead.
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(list->ViewOnly);
    // The walk does not stop at the list frame: the edit inside it is switched as well.
    EXPECT_TRUE(listEdit->isReadOnly());

    SetReadOnlyRecursive(box, false);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(TabStop(edit));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(list->ViewOnly);
}

TEST(ComponentState, FitControlsHeightShrinksContainersToTheirControls)
{
    QWidget form;
    form.resize(400, 400);
    // A container of 100 whose controls reach down to 40.
    auto *loose = new QWidget(&form);
    loose->setGeometry(0, 10, 200, 100);
    new QLineEdit(loose);
    loose->findChild<QLineEdit *>()->setGeometry(5, 10, 100, 30);
    // A container of 100 whose controls reach down to 120, starting lower.
    auto *tight = new QWidget(&form);
    tight->setGeometry(0, 150, 200, 100);
    (new QLineEdit(tight))->setGeometry(5, 90, 100, 30);
    // A hidden container takes no room at all.
    auto *hidden = new QWidget(&form);
    hidden->setGeometry(0, 300, 200, 90);
    (new QLineEdit(hidden))->setGeometry(0, 0, 100, 20);
    // The explicit hide() is what sets this container apart. The form is not shown, so isVisible()
    // is false for its siblings too and could not tell them from this one.
    hidden->hide();
    // A label below the containers.
    (new QLabel(u"Итог"_s, &form))->setGeometry(0, 260, 100, 20);

    // The lowest bottom edge is the label's, 260 + 20 = 280. tight ends at 150 + 100 = 250, and
    // hidden, which ends at 390, is left out.
    EXPECT_EQ(FitControlsHeight(&form), 280);
    // The edit ends at 10 + 30 = 40 and 2 pixels stay free below it. tight keeps its 100 although
    // its edit ends at 120: containers are shrunk, not grown.
    EXPECT_EQ(loose->height(), 42);
    EXPECT_EQ(tight->height(), 100);
    EXPECT_EQ(hidden->height(), 90);

    // Nested: the inner container shrinks first, then the outer one to it.
    QWidget outerForm;
    auto *outer = new QWidget(&outerForm);
    outer->setGeometry(0, 0, 300, 200);
    auto *inner = new QWidget(outer);
    inner->setGeometry(0, 20, 300, 150);
    (new QLineEdit(inner))->setGeometry(0, 0, 100, 30);
    // inner becomes 30 + 2 = 32 and ends at 20 + 32 = 52, so outer becomes 52 + 2 = 54. The result
    // is the bottom of outer, with no extra 2 for the form. Measuring outer first would take
    // inner's old bottom of 170 and give 172.
    EXPECT_EQ(FitControlsHeight(&outerForm), 54);
    EXPECT_EQ(inner->height(), 32);
    EXPECT_EQ(outer->height(), 54);
}

} // namespace
} // namespace tarn
