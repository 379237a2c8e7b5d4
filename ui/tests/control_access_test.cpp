/*
 * Checks the functions that read a control's text, tell which field it is bound to, and search a
 * form for the control of a given field. The fixture holds a BoundForm, whose data set has texts
 * in row 1 and nulls in row 2, and its helpers create controls and bind them to that data. The
 * tests move between the rows and compare the answers for Qt controls, the program's own edits and
 * a lookup combo. The later ones build nested, hidden and folded containers to show which controls
 * a search counts.
 */
#include <ui/controls/control_access.h>
#include <ui/controls/collapsible_header.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_control.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>
#include <ui/edits/date_edit.h>
#include <ui/qvt_lookup_combo.h>

#include <tests/support/bound_form.h>
#include <tests/support/scripted_messages.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An edit of the program's own kind: shows its field in angle brackets.
class CaAngleEdit final : public QLineEdit, public IFieldControl
{
public:
    explicit CaAngleEdit(QWidget *parent)
        : QLineEdit(parent)
    {}

    QWidget *ControlWidget() override { return this; }
    // A missing field and a null value both give an empty text without brackets, so an empty row
    // still reads as empty. The value "А-17" is shown as "<А-17>".
    void ShowField(const TField *field) override
    {
        setText(field && !field->IsNull() ? u'<' + field->AsString() + u'>' : QString());
    }
    QVariant FieldValue(const TField &) const override { return text(); }
    void SetFieldReadOnly(bool readOnly) override { setReadOnly(readOnly); }
};

class ControlAccess : public ::testing::Test
{
protected:
    // Without a parent the edit goes straight onto the form; pass one to place it in a nested
    // container.
    CaAngleEdit *boundAngleEdit(const QString &fieldName, QWidget *parent = nullptr)
    {
        auto *edit = new CaAngleEdit(parent ? parent : &m_form.Form());
        m_form.Binder().BindControl(edit, fieldName);
        return edit;
    }

    TqvtDBDateEdit *boundDateEdit(const QString &fieldName)
    {
        auto *edit = new TqvtDBDateEdit(&m_form.Form());
        m_form.Binder().BindControl(edit, fieldName);
        return edit;
    }

    QComboBox *boundCombo(const QString &fieldName)
    {
        auto *combo = new QComboBox(&m_form.Form());
        // The list includes "А-17", the code of row 1, and it is not the first item, so showing it
        // proves that the field chose the item.
        combo->addItems({u"Б-2"_s, u"А-17"_s});
        m_form.Binder().Bind(combo, fieldName);
        return combo;
    }

    // A lookup combo over a list of kinds, bound to the flag through its own properties.
    TQVTADOLookupCombo *boundLookupCombo()
    {
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(test::CreateScratchTable(m_form.Db(), u"kind"_s,
                                           u"code integer primary key, name varchar(40)"_s),
                  QString());
        EXPECT_EQ(test::ExecSql(m_form.Db(), u"insert into kind values (1, 'Покупка')"_s),
                  QString());
        auto *combo = new TQVTADOLookupCombo(&m_form.Form());
        combo->SetLookupTable(u"kind"_s);
        combo->SetLookupField(u"code"_s);
        combo->SetLookupDisplay(u"name"_s);
        // The flag of row 1 matches code 1 in the table above, so the combo shows "Покупка" there
        // rather than the number.
        combo->SetDataField(u"flag"_s);
        combo->SetDataSource(&m_form.DataSet());
        return combo;
    }

    test::BoundForm m_form;
};

TEST_F(ControlAccess, TextOfEachKindOfControl)
{
    struct Case
    {
        const char *kind;
        // Called inside the loop after First(), so each control is created and bound while row 1
        // is current.
        std::function<QWidget *()> make;
        bool dataControl;
        QString row1;
        QString row2;
    };
    // The row 2 text is empty for the bound controls, because their fields are null there. The
    // plain edit has no field and keeps "13" on both rows. The expected text of Qt's date edit is
    // built with the display format of a fresh QDateEdit, since that format depends on the locale.
    const Case cases[] = {
        {"edit", [&] { return m_form.Bound<QLineEdit>(u"name"_s); }, true, u"Иванов"_s, {}},
        {"memo", [&] { return m_form.Bound<QPlainTextEdit>(u"code"_s); }, true, u"А-17"_s, {}},
        {"combo box", [&] { return boundCombo(u"code"_s); }, true, u"А-17"_s, {}},
        {"own edit", [&] { return boundAngleEdit(u"code"_s); }, true, u"<А-17>"_s, {}},
        {"lookup combo", [&] { return boundLookupCombo(); }, true, u"Покупка"_s, {}},
        {"date edit", [&] { return boundDateEdit(u"born"_s); }, true, u"17.05.1980"_s, {}},
        {"Qt's date edit",
         [&] { return m_form.Bound<QDateEdit>(u"born"_s); },
         true,
         QDate(1980, 5, 17).toString(QDateEdit().displayFormat()),
         {}},
        {"plain edit", [&] { return new QLineEdit(u"13"_s, &m_form.Form()); }, false, u"13"_s,
         u"13"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        m_form.DataSet().First();
        QWidget *control = c.make();
        EXPECT_EQ(IsDataControl(control), c.dataControl);
        EXPECT_EQ(GetTextFromComponent(control), c.row1);
        m_form.DataSet().Next();
        // A QDateEdit always holds some date, so the empty text expected here cannot be had by
        // just formatting the date of the widget.
        EXPECT_EQ(GetTextFromComponent(control), c.row2);
    }
}

TEST_F(ControlAccess, SwitchedOffSourceGivesTheFieldOfTheCurrentRow)
{
    auto *edit = m_form.Bound<QLineEdit>(u"name"_s);
    m_form.DataSet().Next();
    m_form.Binder().SetEnabled(false);
    m_form.DataSet().First();
    // The edit must be empty at this point; otherwise the name below could have come from the
    // widget instead of the field.
    ASSERT_EQ(edit->text(), QString());
    EXPECT_EQ(GetTextFromComponent(edit), u"Иванов"_s);
}

TEST_F(ControlAccess, OtherControlsAreRefusedByClassName)
{
    // The check box is bound to a field and is refused all the same: the class of the control
    // decides, not its binding.
    const std::pair<const char *, QWidget *> cases[] = {
        {"QSpinBox", new QSpinBox(&m_form.Form())},
        {"QCheckBox", m_form.Bound<QCheckBox>(u"flag"_s)},
        {"QWidget", new QWidget(&m_form.Form())},
    };
    for (const auto &[className, control] : cases) {
        SCOPED_TRACE(className);
        EXPECT_FALSE(IsDataControl(control));
        try {
            GetTextFromComponent(control);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      u"Добавьте обработку класса %1 в BaseOrderView.GetTextFromComponent"_s.arg(
                          QString::fromLatin1(className)));
        }
    }
}

TEST_F(ControlAccess, FieldOfABoundControl)
{
    auto *edit = m_form.Bound<QLineEdit>(u"name"_s);
    auto *combo = boundLookupCombo();
    auto *plain = new QLineEdit(&m_form.Form());
    EXPECT_EQ(GetControlDataField(edit), u"name"_s);
    EXPECT_EQ(GetControlField(edit), &m_form.Field(u"name"_s));
    // Field names are compared without regard to case.
    EXPECT_TRUE(IsBoundToField(edit, u"NAME"_s));
    EXPECT_FALSE(IsBoundToField(edit, u"code"_s));
    EXPECT_EQ(GetControlField(combo), &m_form.Field(u"flag"_s));
    EXPECT_EQ(GetControlDataField(plain), QString());
    EXPECT_EQ(GetControlField(plain), nullptr);
}

// The lookup combo is known as data-aware by its published binding: the required-field check
// reads its field.
TEST_F(ControlAccess, LookupComboIsCheckedByItsField)
{
    // Must exist before the first check, so that a message is recorded in the script instead of
    // waiting for a user.
    test::ScopedScriptedMessages messages;
    auto *combo = boundLookupCombo();
    EXPECT_TRUE(CheckEditFilled(u"Вид:"_s, combo));
    m_form.DataSet().Next();
    EXPECT_FALSE(CheckEditFilled(u"Вид:"_s, combo));
    // The list holds exactly one message, so the successful check on row 1 showed none. The
    // caption "Вид:" appears in it without its colon.
    EXPECT_EQ(messages->Shown(), QStringList{u"Необходимо заполнить поле \"Вид\""_s});
}

// form: a hidden panel and a visible one, each with an edit bound to "name"; frame frOuter
// holding frame frInner, which holds an edit bound to "code".
TEST_F(ControlAccess, FindComponentByFieldInNestedFrames)
{
    QWidget &form = m_form.Form();
    // Created before the visible panel, so a plain search in child order would meet its "name"
    // edit first and return the wrong one.
    auto *hiddenPanel = new QWidget(&form);
    hiddenPanel->hide();
    m_form.Bound<QLineEdit>(u"name"_s, hiddenPanel);
    auto *shownName = m_form.Bound<QLineEdit>(u"name"_s, new QWidget(&form));
    auto *outer = new QWidget(&form);
    outer->setObjectName(u"frOuter"_s);
    MarkAsFrame(outer);
    // The unnamed widget between the two frames shows that a frame need not be a direct child of
    // the outer one.
    auto *inner = new QWidget(new QWidget(outer));
    inner->setObjectName(u"frInner"_s);
    MarkAsFrame(inner);
    auto *code = m_form.Bound<QLineEdit>(u"code"_s, inner);
    // A block closed under its header keeps its fields findable.
    auto *header = new TCollapsibleHeader(&form);
    auto *folded = new QWidget(&form);
    header->SetContent(folded);
    // A closed header hides its content much as hiddenPanel is hidden, yet the search must tell
    // the two apart: "note" is found, while the "name" edit in hiddenPanel is passed over.
    header->SetOpen(false);
    auto *note = m_form.Bound<QLineEdit>(u"note"_s, folded);

    struct Case
    {
        QString field;
        QString frame;
        QWidget *expected;
    };
    // An empty frame name searches the whole form. "CODE" in "frouter" finds the edit because case
    // is ignored and an outer frame counts as well as the nearest one. "code" in "frOther" gives
    // null, although the field has a control elsewhere.
    const Case cases[] = {
        {u"code"_s, {}, code},           {u"CODE"_s, u"frouter"_s, code},
        {u"code"_s, u"frInner"_s, code}, {u"code"_s, u"frOther"_s, nullptr},
        {u"name"_s, {}, shownName},      {u"name"_s, u"frOuter"_s, nullptr},
        {u"born"_s, {}, nullptr},        {u"note"_s, {}, note},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.field + u'/' + c.frame).toStdString());
        EXPECT_EQ(FindComponentByField(&form, c.field, c.frame), c.expected);
    }
    // The search may also start at a frame instead of the form.
    EXPECT_EQ(FindComponentByField(inner, u"code"_s), code);
    EXPECT_TRUE(IsInFrame(code, u"FRINNER"_s));
    EXPECT_FALSE(IsInFrame(shownName, u"frOuter"_s));
}

TEST_F(ControlAccess, RequisitionFrameIsEmptyWhenNoShownControlHasText)
{
    // Row 2 holds nulls and row 1 holds texts. hideFilled hides both text controls, which makes
    // the frame count as empty even on row 1.
    struct Case
    {
        const char *name;
        int row;
        bool hideFilled;
        bool expected;
    };
    const Case cases[] = {
        {"row of nulls", 2, false, true},
        {"row with texts", 1, false, false},
        {"texts only in hidden controls", 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A form of its own for each case, so that no control or row position is carried over; the
        // fixture's m_form is not used here.
        test::BoundForm form;
        auto *frame = new QWidget(&form.Form());
        MarkAsFrame(frame);
        auto *name = form.Bound<QLineEdit>(u"name"_s, frame);
        // Placed in a plain widget inside the frame, so the check has to look below the direct
        // children.
        auto *born = form.Bound<QDateEdit>(u"born"_s, new QWidget(frame));
        form.Bound<QCheckBox>(u"flag"_s, frame);
        // An edit without a field does not count: it has text in each case, and the row of nulls
        // must still give an empty frame.
        new QLineEdit(u"не поле"_s, frame);
        form.DataSet().SetRecNo(c.row);
        name->setHidden(c.hideFilled);
        born->setHidden(c.hideFilled);
        EXPECT_EQ(IsRequisitionFrameEmpty(frame), c.expected);
    }
}

} // namespace
} // namespace tarn
