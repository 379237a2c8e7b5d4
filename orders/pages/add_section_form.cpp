/*
 * Edits one section row of an order 90 together with its questionnaire. ShowSectionDialog keeps a
 * copy of the row and of its typed code, then shows the form. The binder ties the section's code
 * and the choice of questionnaire to the row, while the person's code and kind are moved by hand.
 * The "Анкета" button may post rows while the dialog is still open. On OK, done flushes the bound
 * controls, FormCloseQuery checks them and updates the questionnaire row, and ShowSectionDialog
 * posts the section; on Cancel it undoes what was posted.
 */
#include "add_section_form.h"

#include "ui_add_section_form.h"

#include "db_radio_group.h"
#include "order90_sections.h"
#include "order90_views.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/text/text_utils.h>
#include <ui/code_edit/code_edit.h>

#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rgAction values.
static constexpr char16_t kSectionWithout[] = u"0";
static constexpr char16_t kSectionNew[] = u"1";
static constexpr char16_t kSectionExisting[] = u"2";
// The question in FormCloseQuery spells this number out, so the two must change together.
static constexpr int kSectionCodeLength = 17;

TAddSectionForm::TAddSectionForm(TfrmOrder90View &page, bool readOnly, const QString &depoAccount,
                                 QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAddSectionForm>())
    , m_page(page)
    , m_sections(page.Sections())
    , m_binder(new TFieldBinder(&page.Sections(), this))
    , m_readOnly(readOnly)
{
    ui->setupUi(this);
    SetupTypedCode(*ui->ceSection);
    ui->rgAction->SetItems({{QString::fromUtf16(kSectionWithout), u"Без анкеты"_s},
                            {QString::fromUtf16(kSectionNew), u"Новая"_s},
                            {QString::fromUtf16(kSectionExisting), u"Существующая"_s}});
    ui->rgAnketType->SetItems({{u"J"_s, u"Юридическое лицо"_s}, {u"I"_s, u"Физическое лицо"_s}});
    SetupCodeLookup(*ui->edPersonCod, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Клиенты и инвесторы"_s,
                    ui->edPersonName);
    ui->edDepoAccount->setText(depoAccount.toUpper());
    m_binder->BindControl(ui->ceSection, u"section_co"_s);
    m_binder->BindControl(ui->rgAction, u"change"_s);

    const QVariant anketId = m_sections.FieldByName(u"anket_id"_s).Value();
    // A null number becomes 0, which the other methods test for "no questionnaire".
    m_anketId = anketId.isNull() ? 0 : anketId.toInt();
    if (m_readOnly) {
        ui->rgAnketType->setEnabled(false);
        ui->rgAction->setEnabled(false);
        ui->edPersonCod->SetReadOnly(true);
        ui->ceSection->SetReadOnly(true);
    }
    // The code and the kind are not bound to the section's row: they are filled here once and
    // reach the questionnaire row through FormCloseQuery or the page's questionnaire form.
    const QString code = m_sections.JoinedCode();
    ui->edPersonCod->setText(code);
    const QString kind = m_sections.JoinedKind();
    // Any kind other than "J" or "I" leaves the group without a choice.
    ui->rgAnketType->SetValue(kind == u"J"_s || kind == u"I"_s ? kind : QString());
    // A section whose questionnaire lost its choice still names a person: an existing one.
    if (ui->rgAction->Value() == QStringView(kSectionWithout) && !code.isEmpty() && !m_readOnly)
        ui->rgAction->SetValue(QString::fromUtf16(kSectionExisting));

    // Connected after the controls are filled, so these signals do not fire on half-filled inputs;
    // the call at the end sets the enabled states once.
    connect(ui->rgAction, &TDBRadioGroup::valueChanged, this, &TAddSectionForm::rgActionChange);
    connect(ui->rgAnketType, &TDBRadioGroup::valueChanged, this,
            &TAddSectionForm::rgActionChange);
    connect(ui->edPersonCod, &QLineEdit::textChanged, this, &TAddSectionForm::rgActionChange);
    connect(ui->btnAnketa, &QPushButton::clicked, this, &TAddSectionForm::btnAnketaClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    rgActionChange();
}

TAddSectionForm::~TAddSectionForm() = default;

TDBCodeEdit *TAddSectionForm::ceSection() const
{
    return ui->ceSection;
}
TDBRadioGroup *TAddSectionForm::rgAction() const
{
    return ui->rgAction;
}
TDBRadioGroup *TAddSectionForm::rgAnketType() const
{
    return ui->rgAnketType;
}
TCodeEdit *TAddSectionForm::edPersonCod() const
{
    return ui->edPersonCod;
}
QAbstractButton *TAddSectionForm::btnAnketa() const
{
    return ui->btnAnketa;
}

void TAddSectionForm::rgActionChange()
{
    const QString action = ui->rgAction->Value();
    const bool fresh = action == QStringView(kSectionNew);
    // A new questionnaire needs a kind, so "J" is preset. This comes before the button's state is
    // worked out below, which depends on the kind being chosen.
    if (fresh && !m_readOnly && ui->rgAnketType->ItemIndex() < 0)
        ui->rgAnketType->SetValue(u"J"_s);
    ui->rgAnketType->setEnabled(fresh && !m_readOnly);
    // Read-only is not tested here, so the button also works on a locked document when the choice
    // is "Новая" and a code is there.
    ui->btnAnketa->setEnabled(fresh && !ui->edPersonCod->text().isEmpty() &&
                              ui->rgAnketType->ItemIndex() >= 0);
    ui->edPersonCod->setEnabled(action != QStringView(kSectionWithout));
}

// Although const, it moves the current row of the page's questionnaire table; callers rely on that
// to edit or delete the row afterwards.
bool TAddSectionForm::locateAnketa() const
{
    TOrderBodyTable &ankets = m_page.Ankets();
    return m_anketId != 0 && ankets.Active() && ankets.Locate(u"anket_id"_s, m_anketId);
}

void TAddSectionForm::btnAnketaClick()
{
    // The page's current questionnaire may be another section's: the form edits this one.
    locateAnketa();
    const bool addNew = m_sections.FieldByName(u"anket_id"_s).IsNull();
    // A number above the last one means that the form added a row: with 4 before, a result of 5 is
    // recorded in m_added, while 3 is an existing row that was edited.
    const int before = m_page.LastAnketID();
    const int anketId = m_page.EditAnketa(ui->edPersonCod->text(),
                                          ui->rgAnketType->ItemIndex() == 1 ? 1 : 0, 1, addNew);
    // Zero means no questionnaire came back, so the section and the dialog stay as they were.
    if (anketId == 0)
        return;
    if (anketId > before)
        m_added.append(anketId);
    m_anketId = anketId;
    const int sectionId = m_sections.FieldByName(u"section_id"_s).AsInteger();
    // The section now shows its questionnaire's code and kind.
    m_sections.ForgetTypedCode(sectionId);
    ui->rgAnketType->SetValue(m_page.Ankets().FieldByName(u"f_or_p"_s).AsString());
    if (!m_readOnly) {
        if (m_sections.State() == TDataSetState::Browse)
            m_sections.Edit();
        // The link is posted at once, so cancelling the dataset no longer takes it back;
        // ShowSectionDialog undoes it from its copy of the row and the numbers in m_added.
        m_sections.FieldByName(u"anket_id"_s).SetValue(anketId);
        m_sections.Post();
    }
}

bool TAddSectionForm::FormCloseQuery()
{
    const QString section = m_sections.FieldByName(u"section_co"_s).AsString().trimmed();
    if (section.isEmpty()) {
        ShowWarning(u"Поле «Раздел счета депо» должно быть заполнено"_s, ui->ceSection);
        return false;
    }
    // Another length is only questioned: "yes" keeps the dialog open for a correction, otherwise
    // the code is accepted as typed.
    if (section.size() != kSectionCodeLength &&
        AskYes(u"Длина поля «Раздел счета депо» должна быть равна 17.\rИсправить введенное "
               "значение?"_s,
               ui->ceSection))
        return false;

    const QString action = ui->rgAction->Value();
    const QString code = ui->edPersonCod->text();
    const int sectionId = m_sections.FieldByName(u"section_id"_s).AsInteger();
    TOrderBodyTable &ankets = m_page.Ankets();
    // Edit is called only from the browse state, so a row still being inserted stays so. The
    // change is left unposted here; ShowSectionDialog posts it after OK.
    const auto setStoredAnket = [this](const QVariant &anketId) {
        if (m_sections.State() == TDataSetState::Browse)
            m_sections.Edit();
        m_sections.FieldByName(u"anket_id"_s).SetValue(anketId);
    };

    // Choosing no questionnaire deletes the row the section had and empties the reference, even
    // when the row itself is not found.
    if (action == QStringView(kSectionWithout)) {
        if (m_anketId != 0) {
            if (locateAnketa())
                ankets.Delete();
            setStoredAnket(QVariant());
            m_sections.ForgetTypedCode(sectionId);
            ui->edPersonCod->clear();
            m_anketId = 0;
        }
        return true;
    }
    const bool existing = action == QStringView(kSectionExisting);
    if (code.isEmpty()) {
        ShowWarning(u"Не заполнено поле «Код анкеты»"_s, ui->edPersonCod);
        return false;
    }
    // A new questionnaire gets its number from btnAnketaClick, so 0 means that its form was never
    // completed. An existing one may still be 0: its row is made below.
    if (m_anketId == 0 && !existing) {
        ShowWarning(u"Не введена новая анкета"_s, ui->btnAnketa);
        return false;
    }
    // An existing questionnaire is referred to by the person's code, which the directory
    // keeps with Latin letters; the section shows it as typed.
    const QString stored = existing ? LatinizeLookalikes(code) : code;
    // Only an existing questionnaire gets here without a number. Its row holds just the document,
    // the number and the code; f_or_p is left unset, which marks it as a reference rather than an
    // entered questionnaire.
    if (m_anketId == 0) {
        m_anketId = m_page.NextAnketID();
        ankets.Append();
        ankets.FieldByName(u"doc_id"_s).SetValue(m_page.DocID());
        ankets.FieldByName(u"anket_id"_s).SetValue(m_anketId);
        ankets.FieldByName(u"person_c"_s).SetValue(stored);
        ankets.Post();
        setStoredAnket(m_anketId);
        m_sections.SetTypedCode(sectionId, code);
        return true;
    }
    if (!locateAnketa())
        return true;
    // The kind tells the two sorts of row apart: filled for a questionnaire entered in the form,
    // empty for a reference to an existing one.
    const bool hasKind = !ankets.FieldByName(u"f_or_p"_s).AsString().isEmpty();
    if (!existing && !hasKind) {
        ShowWarning(u"Не введена новая анкета"_s, ui->btnAnketa);
        return false;
    }
    // Switching from "Новая" to "Существующая" turns the entered row into a reference by clearing
    // its kind. For example, a row with kind "J" and an unchanged code is still edited, for the
    // kind alone.
    const bool dropKind = existing && hasKind;
    const bool newCode = ankets.FieldByName(u"person_c"_s).AsString() != stored;
    if (dropKind || newCode) {
        if (ankets.State() == TDataSetState::Browse)
            ankets.Edit();
        if (dropKind)
            ankets.FieldByName(u"f_or_p"_s).Clear();
        if (newCode)
            ankets.FieldByName(u"person_c"_s).SetValue(stored);
        ankets.Post();
    }
    // The typed spelling is kept apart from the row because the stored code may differ from it; a
    // new questionnaire stores the code as typed and needs no such note.
    if (existing)
        m_sections.SetTypedCode(sectionId, code);
    else
        m_sections.ForgetTypedCode(sectionId);
    return true;
}

// UpdateRecord goes first because FormCloseQuery reads the section's code from the row, not from
// the control. Returning without the base call keeps the dialog open; Cancel and read-only
// documents skip both steps.
void TAddSectionForm::done(int result)
{
    if (result == QDialog::Accepted && !m_readOnly &&
        (!m_binder->UpdateRecord() || !FormCloseQuery()))
        return;
    QDialog::done(result);
}

bool ShowSectionDialog(TfrmOrder90View &page, bool readOnly, const QString &depoAccount,
                       bool added)
{
    TO90SectionsTable &sections = page.Sections();
    const int sectionId = sections.FieldByName(u"section_id"_s).AsInteger();
    // Taken before the dialog is built, since its constructor may already change the choice of
    // questionnaire. The typed code is saved separately below, with a flag, so that "none" can be
    // put back as none.
    const TRecordSnapshot kept = SaveRecordToVariant(sections);
    const bool hadTypedCode = sections.HasTypedCode(sectionId);
    const QString typedCode = sections.TypedCode(sectionId);

    TAddSectionForm dialog(page, readOnly, depoAccount, page.window());
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    const bool editing = sections.State() != TDataSetState::Browse;
    // Whatever the answer, an edit state left on a read-only document is cancelled, not posted.
    if (readOnly) {
        if (editing)
            sections.Cancel();
        return confirmed;
    }
    if (confirmed) {
        if (editing)
            sections.Post();
        return true;
    }

    TOrderBodyTable &ankets = page.Ankets();
    // Questionnaires added in the dialog are already posted, so they are deleted one by one by
    // number.
    for (const int anketId : dialog.AddedAnkets()) {
        if (ankets.Locate(u"anket_id"_s, anketId))
            ankets.Delete();
    }
    if (added) {
        // The appended row is still in the insert state unless something posted it, as
        // btnAnketaClick does; a posted row has to be found by its number and deleted.
        if (sections.State() == TDataSetState::Insert)
            sections.Cancel();
        else if (sections.Locate(u"section_id"_s, sectionId))
            sections.Delete();
        sections.ForgetTypedCode(sectionId);
        return false;
    }
    // Unposted changes are dropped first; then the row is found again by its number and the values
    // posted meanwhile are put back from the copy.
    if (editing)
        sections.Cancel();
    if (sections.Locate(u"section_id"_s, sectionId)) {
        RestoreRecordChanges(sections, kept);
        if (sections.State() != TDataSetState::Browse)
            sections.Post();
    }
    if (hadTypedCode)
        sections.SetTypedCode(sectionId, typedCode);
    else
        sections.ForgetTypedCode(sectionId);
    return false;
}

} // namespace tarn
