/*
 * Runs a check collection against a form with bound edits and compares what reaches the syntax
 * checker with the expected levels and texts. The fixture builds the form, the tests add checks
 * and call Check or MarkControls, and the outcome is read through resultLines or from the edits'
 * colour, text and read-only state; the last test calls the message functions directly. The
 * checker is shared, so its results pile up until BeginCheck starts a new run, while the checks
 * stay in the collection until they are removed.
 */
#include <ui/checks/check_collection.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>
#include <tests/support/bound_form.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/lookup_code_control.h>
#include <ui/forms/data_block.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A line edit whose codes are looked up in a fixed list, as a lookup code edit looks them up
// in its directory.
class TListCodeEdit final : public QLineEdit, public ILookupCodeControl
{
public:
    using QLineEdit::QLineEdit;
    QStringList codes;
    // Keeps the codes passed to LookupCode in order, so a test can tell a lookup that was never
    // made from one that found nothing.
    QStringList looked;
    void LookupCode(const QString &code) override
    {
        looked.append(code);
        m_found = codes.contains(code);
    }
    bool Found() const override { return m_found; }
    void setFound(bool found) { m_found = found; }

private:
    // Starts false, so an edit that has looked nothing up counts as holding a code absent from the
    // directory.
    bool m_found = false;
};

// The results of the syntax checker's run as "level:text".
QStringList resultLines()
{
    QStringList lines;
    const TListError &results = SyntaxChecker().Results();
    // The order of the results is kept, so comparing the lines also checks which message came
    // first.
    for (int i = 0; i < results.Count(); ++i)
        lines.append(QString::number(results.GetItem(i).Level) + u':' + results.GetItem(i).Text);
    return lines;
}

// A form over the probe table: name and code edits on the form, a second code edit inside a
// frame "frAddress".
class FieldChecks : public ::testing::Test
{
protected:
    FieldChecks()
    {
        edName = form.Bound<QLineEdit>(u"name"_s);
        edCode = form.Bound<QLineEdit>(u"code"_s);
        frame = new QFrame(&form.Form());
        frame->setObjectName(u"frAddress"_s);
        MarkAsFrame(frame);
        // Bound to the same field as edName, so the field name alone does not tell the two edits
        // apart; a check picks this one by its FrameName.
        edFrameName = form.Bound<QLineEdit>(u"name"_s, frame);
        // Opens the run that the destructor closes with EndCheck, so a test with a single run need
        // not call BeginCheck itself.
        SyntaxChecker().BeginCheck(nullptr);
    }
    ~FieldChecks() override { SyntaxChecker().EndCheck(); }

    // Declared first and so destroyed last: the collection goes before the form whose controls its
    // checks refer to.
    test::BoundForm form;
    QLineEdit *edName = nullptr;
    QLineEdit *edCode = nullptr;
    QFrame *frame = nullptr;
    QLineEdit *edFrameName = nullptr;
    TCheckCollection checks;
};

TEST_F(FieldChecks, EachKindReportsItsTemplateAtItsLevel)
{
    struct Case
    {
        TCheckKind kind;
        int length;
        // Also a switch: when it is not empty, the check gets "name" as its second field.
        QString name;
        QString code;
        QStringList lines;
    };
    // An empty field passes the length and digits checks, so only the required and recommended
    // kinds report it. ckRequiredInBlock gives no message for an empty field here.
    const Case cases[] = {
        {TCheckKind::ckRequired,
         0,
         {},
         {},
         {u"2:Обязательное поле \"Код\" должно быть заполнено"_s}},
        {TCheckKind::ckRequired, 0, {}, u"1"_s, {}},
        {TCheckKind::ckLength, 4, {}, {}, {}},
        {TCheckKind::ckLength,
         4,
         {},
         u"12345"_s,
         {u"2:Поле \"Код\" должно содержать строго 4 символов"_s}},
        {TCheckKind::ckLength, 4, {}, u"1234"_s, {}},
        {TCheckKind::ckMustBeEmpty, 0, {}, u"1"_s, {u"2:Поле \"Код\" не должно быть заполнено"_s}},
        {TCheckKind::ckOptional, 0, {}, {}, {}},
        {TCheckKind::ckDigits, 0, {}, {}, {}},
        {TCheckKind::ckDigits,
         0,
         {},
         u"12a"_s,
         {u"2:Значение поля \"Код\" должно быть цифровым"_s}},
        {TCheckKind::ckRecommended, 0, {}, {}, {u"1:Поле \"Код\" желательно к заполнению"_s}},
        {TCheckKind::ckRequiredInBlock, 0, {}, {}, {}},
        // The second field's text is appended before checking.
        {TCheckKind::ckDigits, 0, u"4"_s, u"12"_s, {}},
        {TCheckKind::ckLength, 3, u"4"_s, u"12"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        SCOPED_TRACE(c.code.toStdString());
        // Without a new run and an empty collection, the messages and checks of earlier cases
        // would show up in this one.
        SyntaxChecker().BeginCheck(nullptr);
        checks.Clear();
        edName->setText(c.name);
        edCode->setText(c.code);
        // The field is given as "CODE" though the edit is bound to "code", so case must not
        // matter. With code "12" and name "4" the checked text is "124", which passes both as
        // digits and as length 3.
        TCustomCheckItem &item =
            checks.AddCheck(u"CODE"_s, u"Код"_s, c.kind, c.name.isEmpty() ? QString() : u"name"_s);
        item.Length = c.length;
        checks.Check(&form.Form());
        EXPECT_EQ(resultLines(), c.lines);
        EXPECT_EQ(item.Control(), edCode);
        // A case that expects no lines has no item 0 to read.
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Control, edCode);
        }
    }
}

TEST_F(FieldChecks, MessagesTakeTypedValuesAsTheyAreAndOverridesLastOneRun)
{
    auto *edDirectory = new TListCodeEdit(&form.Form());
    form.Binder().Bind(edDirectory, u"born"_s);
    // The typed text and the caption below hold both placeholder styles, %s and %1. A message
    // built by filling its template in several passes would replace them, so they must come out
    // unchanged.
    edDirectory->setText(u"%s-%1"_s);
    edName->clear();
    checks.AddCheck(u"name"_s, u"Имя %1"_s, TCheckKind::ckRequired);
    checks.AddDirectoryCheck(edDirectory, u"Код"_s);
    ErrorMessages().SetMessage(TCheckKind::ckRequired, u"Заполните \"%s\""_s);
    checks.Check(&form.Form());
    EXPECT_EQ(resultLines(),
              (QStringList{u"2:Заполните \"Имя %1\""_s,
                           u"2:Значение \"%s-%1\" поля \"Код\" отсутствует в справочнике"_s}));

    SyntaxChecker().BeginCheck(nullptr);
    // The first run reported the code because nothing had been found; setting the flag by hand
    // makes the check pass without a lookup.
    edDirectory->setFound(true);
    checks.Check(&form.Form());
    EXPECT_EQ(resultLines(),
              QStringList{u"2:Обязательное поле \"Имя %1\" должно быть заполнено"_s});
    EXPECT_TRUE(edDirectory->looked.isEmpty()) << "a shown edit keeps its own lookup";

    // A switched-off data source: the edit looks up the code of the row being checked.
    SyntaxChecker().BeginCheck(nullptr);
    checks.Clear();
    checks.AddDirectoryCheck(edDirectory, u"Код"_s);
    const QString born = form.Field(u"born"_s).AsString();
    // The list holds only the row's value, so the check passes only if that value is looked up and
    // not the "%s-%1" typed earlier.
    edDirectory->codes = {born};
    form.Binder().SetEnabled(false);
    checks.Check(&form.Form());
    EXPECT_EQ(edDirectory->looked, QStringList{born});
    EXPECT_EQ(resultLines(), QStringList());
    form.Binder().SetEnabled(true);
}

TEST_F(FieldChecks, MarkControlsPaintsAndFiltersAndFramesNarrowTheSearch)
{
    edCode->setText(u"1"_s);
    // Marking clears the must-be-empty field in the row itself, so the row is put into edit mode
    // first, and Cancel later drops the change.
    form.DataSet().Edit();
    // The frame is named in capitals while the object is "frAddress", so frame names match without
    // regard to case.
    checks.AddCheck(u"name"_s, u"Имя"_s, TCheckKind::ckRequired).FrameName = u"FRADDRESS"_s;
    checks.AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckMustBeEmpty);
    checks.MarkControls(&form.Form(), false);
    EXPECT_EQ(ControlColor(edFrameName), RequiredColor());
    EXPECT_NE(ControlColor(edName), RequiredColor());
    EXPECT_TRUE(edCode->isReadOnly());
    EXPECT_TRUE(form.Field(u"code"_s).IsNull()) << "a must-be-empty field is cleared";
    form.DataSet().Cancel();

    // Marking again resets every control first, nested frames included.
    checks.Clear();
    checks.AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckDigits);
    checks.MarkControls(&form.Form(), false);
    EXPECT_FALSE(edCode->isReadOnly());
    EXPECT_NE(ControlColor(edFrameName), RequiredColor());
    edCode->clear();
    // Characters are sent one at a time because the digits filter acts on key presses. Latin and
    // Cyrillic letters are dropped and the space stays, so "1a2 б3" becomes "12 3".
    for (const QChar c : u"1a2 б3"_s) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edCode, &press);
    }
    EXPECT_EQ(edCode->text(), u"12 3"_s);

    // A check that names a frame still paints the edit inside it, but the reset no longer enters
    // frames, so the colour from the first marking survives the second. With true as the second
    // argument, edName becomes read-only though no check covers it.
    checks.SearchFrames = false;
    checks.Clear();
    checks.AddCheck(u"name"_s, u"Имя"_s, TCheckKind::ckRequired).FrameName = u"frAddress"_s;
    checks.MarkControls(&form.Form(), true);
    checks.Clear();
    checks.MarkControls(&form.Form(), true);
    EXPECT_EQ(ControlColor(edFrameName), RequiredColor()) << "frames are left alone";
    EXPECT_TRUE(edName->isReadOnly());
}

TEST_F(FieldChecks, ControlChecksAndLookupByFieldAndKind)
{
    // A local child of the form: it is destroyed before the form and detaches itself, so the form
    // does not delete it again. Having no field, it is passed to the check as a control.
    QLineEdit unbound(&form.Form());
    unbound.setObjectName(u"edNote"_s);
    checks.AddControlCheck(&unbound, u"edNote"_s, u"Примечание"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"name"_s, u"Имя"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"Name"_s, u"Имя"_s, TCheckKind::ckLength);
    checks.AddLengthCheck(u"code"_s, u"Код"_s, 4);
    // No such field exists on the form; Check passes over it without a message or an exception.
    checks.AddCheck(u"missing"_s, u"Нет"_s, TCheckKind::ckRequired);
    edName->clear();
    EXPECT_EQ(checks.Check(&form.Form()), lvError);
    EXPECT_EQ(resultLines(),
              (QStringList{u"2:Обязательное поле \"Примечание\" должно быть заполнено"_s,
                           u"2:Обязательное поле \"Имя\" должно быть заполнено"_s}));
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Control, &unbound);

    EXPECT_EQ(checks.IndexOfCheck(u"NAME"_s, TCheckKind::ckLength), 2);
    EXPECT_TRUE(checks.HasCheck(u"edNote"_s, TCheckKind::ckRequired));
    checks.RemoveCheck(u"name"_s, TCheckKind::ckLength);
    EXPECT_FALSE(checks.HasCheck(u"name"_s, TCheckKind::ckLength));
    EXPECT_TRUE(checks.HasCheck(u"name"_s, TCheckKind::ckRequired));
    // Five checks were added and one is already gone. This drops the length check on code and the
    // next call the remaining one on name, leaving edNote at 0 and missing at 1.
    checks.RemoveChecksOfKinds({TCheckKind::ckLength});
    checks.RemoveChecks(u"NAME"_s);
    EXPECT_EQ(checks.Count(), 2);
    EXPECT_EQ(checks.IndexOfCheck(u"missing"_s, TCheckKind::ckRequired), 1);
}

// A block whose emptiness the test sets.
class TSampleBlock final : public IDataBlock
{
public:
    bool empty = true;
    bool IsBlockEmpty() const override { return empty; }
    void SetBlockState(quint8) override {}
};

TEST_F(FieldChecks, DataSetAndBlockChecks)
{
    TMemoryDataSet rules;
    rules.AddField(u"field_name"_s, TFieldType::String, 30);
    rules.AddField(u"caption"_s, TFieldType::String, 60);
    rules.AddField(u"length"_s, TFieldType::Integer);
    rules.AddField(u"Required"_s, TFieldType::Boolean);
    rules.AddField(u"CHECK_TYPE"_s, TFieldType::String, 1);
    rules.Open();
    // Each row describes the checks of one field. A length of 0 asks for no length check, so this
    // row yields only the required message, which comes after those of the second row.
    rules.AppendRecord({u"name"_s, u"Имя"_s, 0, true, QVariant()});
    rules.AppendRecord({u"code"_s, u"Код"_s, 3, false, u"R"_s});

    QWidget grid;
    TSampleBlock block;
    checks.AddDataSetCheck(&rules, &form.DataSet(), &grid, 2);
    checks.AddBlockCheck(&block, 1, u"Адрес"_s);
    // The first result is only of level 1, yet the answer is lvError, so the return value is not
    // simply the level of the first message.
    EXPECT_EQ(checks.Check(&form.Form()), lvError);
    EXPECT_EQ(resultLines(),
              (QStringList{u"1:В поле \"Код\" должно быть значение длиной 3 символов"_s,
                           u"2:В поле \"Код\" не должно содержаться русских символов"_s,
                           u"2:Обязательное поле \"Имя\" должно быть заполнено"_s,
                           u"2:Блок \"Адрес\" должен быть заполнен согласно шаблону поручения и "
                           "заполнению других полей"_s}));
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Control, &grid);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).PageIndex, 2);

    SyntaxChecker().BeginCheck(nullptr);
    checks.Clear();
    block.empty = false;
    // State 2 forbids a filled block and state 1 demands one, so the filled block fails only the
    // first of these checks.
    checks.AddBlockCheck(&block, 2, u"Адрес"_s);
    checks.AddBlockCheck(&block, 1, u"Адрес"_s);
    checks.Check(&form.Form());
    EXPECT_EQ(resultLines(), QStringList{u"2:Блок данных \"Адрес\" не должен быть заполнен. При "
                                         "сохранении поручения значение блока будет очищено."_s});

    // Unlike a plain check, a data set check throws when its row names an unknown field, even with
    // nothing required and no length set.
    rules.AppendRecord({u"missing"_s, u"Нет"_s, 0, false, QVariant()});
    checks.AddDataSetCheck(&rules, &form.DataSet(), &grid, 2);
    EXPECT_THROW(checks.Check(&form.Form()), Exception);
}

TEST_F(FieldChecks, MessageRoutines)
{
    EXPECT_EQ(FieldLengthMessage(u"Код"_s, 12),
              u"В поле \"Код\" должно быть значение длиной 12 символов"_s);
    // The caption comes from the label whose buddy is the edit, with line breaks and repeated
    // spaces folded into single spaces. A caption passed in wins over the label, and an edit with
    // neither is called by its object name.
    auto *label = new QLabel(u"Номер\r\nсчета  депо"_s, &form.Form());
    label->setBuddy(edCode);
    // Spaces alone count as an empty field.
    edCode->setText(u"  "_s);
    EXPECT_FALSE(CheckRequiredControl(edCode, {}));
    EXPECT_FALSE(CheckRequiredControl(edCode, u"Код"_s));
    edName->setObjectName(u"edName"_s);
    edName->clear();
    EXPECT_FALSE(CheckRequiredControl(edName, {}));
    EXPECT_EQ(resultLines(),
              (QStringList{u"2:Обязательное поле \"Номер счета депо\" должно быть заполнено"_s,
                           u"2:Обязательное поле \"Код\" должно быть заполнено"_s,
                           u"2:Обязательное поле \"edName\" должно быть заполнено"_s}));
    edCode->setText(u"1"_s);
    EXPECT_TRUE(CheckRequiredControl(edCode, {}));

    QString text;
    // edCode holds "1", so nothing is added for it. The two messages for the empty edName are
    // joined by one line break, with none before the first or after the last.
    AppendRequiredMessage(text, edCode, u"Код"_s);
    AppendRequiredMessage(text, edName, u"Имя"_s);
    AppendRequiredMessage(text, edName, u"Фамилия"_s);
    EXPECT_EQ(text, u"Обязательное поле \"Имя\" должно быть заполнено\nОбязательное поле "
                    "\"Фамилия\" должно быть заполнено"_s);
}

} // namespace
} // namespace tarn
