/*
 * Adds the choice between a new and an existing questionnaire to an order page, on top of the base
 * page's questionnaire rows. The page hands over its controls through SetChoiceControls first,
 * because the other methods use those pointers unchecked. Open takes the kind from the stored row,
 * Activate fills groups left unset, and Save drops an unneeded questionnaire before the base page
 * writes. The kind group is not bound to a field, so the code keeps it in step with the row
 * itself, with m_kindQuiet telling its own changes from the user's.
 */
#include "order_anket_choice_view.h"

#include "db_radio_group.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/services/message_service.h>
#include <foundation/text/text_utils.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The CHANGE values of the questionnaire choice.
static constexpr char16_t kAnketChoiceNew[] = u"1";
static constexpr char16_t kAnketChoiceExisting[] = u"0";

TfrmOrderAnketChoiceView::TfrmOrderAnketChoiceView(QWidget *parent)
    : TfrmOrderAnketBaseView(parent)
{}

TfrmOrderAnketChoiceView::~TfrmOrderAnketChoiceView() = default;

void TfrmOrderAnketChoiceView::SetChoiceControls(const TAnketChoiceControls &controls)
{
    m_change = controls.Change;
    m_kind = controls.Kind;
    m_button = controls.Button;
    m_personCode = controls.PersonCode;
    m_personField = controls.PersonField;
    m_change->SetItems({{QString::fromUtf16(kAnketChoiceNew), u"Новая"_s},
                        {QString::fromUtf16(kAnketChoiceExisting), u"Существующая"_s}});
    m_kind->SetItems({{u"J"_s, u"Юридическое лицо"_s}, {u"I"_s, u"Физическое лицо"_s}});
    ds->BindControl(m_change, u"CHANGE"_s);
    // Connected after the items are set, so filling the group cannot bring up the confirmation
    // question.
    connect(m_kind, &TDBRadioGroup::valueChanged, this,
            &TfrmOrderAnketChoiceView::rbAnketTypeClick);
    connect(m_button, &QAbstractButton::clicked, this,
            &TfrmOrderAnketChoiceView::BitBtnAnketaClick);
}

int TfrmOrderAnketChoiceView::AnketKind() const
{
    // Index 1 is "I", second in the list given to SetItems; index 0 and the -1 of an unset group
    // both give 0.
    return m_kind->ItemIndex() == 1 ? 1 : 0;
}

void TfrmOrderAnketChoiceView::setKindQuietly(const QString &fOrP)
{
    const QScopedValueRollback quiet(m_kindQuiet, true);
    m_kind->SetValue(AnketaPersonKindCode(AnketaPersonKind(fOrP)));
}

void TfrmOrderAnketChoiceView::Open(int docId)
{
    TfrmOrderAnketBaseView::Open(docId);
    // The stored choice: the group shows it only once the page is shown.
    if (FieldText(u"CHANGE"_s) == QStringView(kAnketChoiceNew))
        setKindQuietly(dsAnkets->IsEmpty() ? u"J"_s
                                           : dsAnkets->FieldByName(u"f_or_p"_s).AsString());
}

void TfrmOrderAnketChoiceView::Activate()
{
    TfrmOrderAnketBaseView::Activate();
    const QScopedValueRollback quiet(m_kindQuiet, true);
    if (m_change->ItemIndex() < 0)
        m_change->SetValue(QString::fromUtf16(kAnketChoiceExisting));
    if (m_kind->ItemIndex() < 0)
        m_kind->SetValue(u"J"_s);
}

// Switches the controls and leaves the questionnaire rows alone: Save drops the row, so going from
// "1" to "0" and back before saving keeps it here. A value that is neither leaves both controls as
// they were.
void TfrmOrderAnketChoiceView::ChangeChosen()
{
    const QString value = m_change->Value();
    if (value != QStringView(kAnketChoiceNew) && value != QStringView(kAnketChoiceExisting))
        return;
    const bool fresh = value == QStringView(kAnketChoiceNew);
    m_button->setEnabled(fresh);
    m_kind->setEnabled(fresh);
}

void TfrmOrderAnketChoiceView::rbAnketTypeClick()
{
    if (m_kindQuiet)
        return;
    // A read-only document skips the question and goes straight to taking the change back.
    if (!ParamIsYes(u"ReadOnly"_s) && AskYes(u"Изменить тип анкеты?"_s))
        return;
    const QScopedValueRollback quiet(m_kindQuiet, true);
    // The group already shows the new item, so the other of the two is the former one: index 1
    // gives 1 - 1 = 0. The quiet flag keeps this assignment from asking again.
    m_kind->SetValue(m_kind->Items().value(1 - m_kind->ItemIndex()).Value);
}

void TfrmOrderAnketChoiceView::BitBtnAnketaClick()
{
    EditAnketa(m_personCode->text(), AnketKind(), 0, false);
    // With no row left, for example after a cancelled new questionnaire, the group keeps the
    // user's choice.
    if (!dsAnkets->IsEmpty())
        setKindQuietly(dsAnkets->FieldByName(u"f_or_p"_s).AsString());
}

void TfrmOrderAnketChoiceView::Save()
{
    // A code typed in the Cyrillic keyboard layout still names the person.
    if (IsFieldChanged(m_personField) && EnsureEditMode()) {
        // The field is assigned only when the conversion alters the text, so a code already in
        // Latin letters is not written again.
        TField &person = tblOrder->FieldByName(m_personField);
        const QString latin = LatinizeLookalikes(person.AsString());
        if (latin != person.AsString())
            person.SetValue(latin);
    }
    if (m_change->Value() == QStringView(kAnketChoiceExisting) && !dsAnkets->IsEmpty() &&
        !dsAnkets->ReadOnly()) {
        // A row still being inserted is abandoned; one already in the set is deleted, and that
        // deletion waits for the base Save below.
        if (dsAnkets->State() == TDataSetState::Insert)
            dsAnkets->Cancel();
        else
            dsAnkets->Delete();
    }
    SaveDetails();
    TfrmOrderAnketBaseView::Save();
}

} // namespace tarn
