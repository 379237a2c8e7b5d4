/*
 * Edits one row of a data set as a client questionnaire whose fields depend on its version. The
 * common base takes the rules of the version, shows, captions and binds the edits by them, and
 * works out again which fields are required whenever a field the rules depend on is left. The
 * derived forms adjust that set in AdjustRequired and add their own checks, either as questions on
 * closing or as errors in the syntax checker's list. The functions at the end choose the form by
 * kind, version and date, and an adapter offers it to callers through IAnketaForm.
 */
#include "anketa_forms.h"

#include "ui_anketa_individual.h"
#include "ui_anketa_legal.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/text/text_utils.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/edits/date_edit.h>
#include <ui/forms/directory_services.h>

#include <QFormLayout>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// "e_mail" -> "edEMail": the edits of the layouts are named after their fields.
QString anketaEditName(const QString &field)
{
    QString name = u"ed"_s;
    // Only the first letter of each part changes: "org_form" gives "edOrgForm" and "inn" gives
    // "edInn". Renaming an edit in a layout breaks the link to its field, since Control finds it
    // by this name alone.
    for (const QString &part : field.split(u'_', Qt::SkipEmptyParts))
        name += part.left(1).toUpper() + part.mid(1);
    return name;
}

bool anketaIsLegal(TAnketaVersion version)
{
    // Legal is whatever is not listed here, so a further version for individuals has to be added
    // to this test.
    return version != TAnketaVersion::I && version != TAnketaVersion::IV2;
}

// Keeps the Russian name on one line: Enter there neither ends the line nor closes the form,
// and a tab or line break never gets into it, typed or pasted (the validator refuses the
// input). Tab still moves on to the next field, as everywhere in the form.
class TOneLineNameGuard final : public QObject
{
public:
    // The edit is the parent and deletes the guard, so the creator need not keep the pointer.
    explicit TOneLineNameGuard(QLineEdit *edit) : QObject(edit)
    {
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u"[^\\t\\r\\n]*"_s), edit));
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both events are taken: ShortcutOverride is where a shortcut could claim Enter, and a key
        // press let through would go on to the dialog and its default button.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The code fields looked up in a directory of their own, whose column of the code bears the
// field's name; the widths are those of ankets.
struct TAnketaDirectory
{
    // Serves twice, as the field of the questionnaire and as the code column of the table.
    const char16_t *Field;
    const char16_t *Table;
    const char16_t *DialogCaption;
    const char16_t *NotFound;
    // The most characters that can be typed into the code edit.
    int Length;
};

constexpr TAnketaDirectory anketaDirectories[] = {
    {u"serv_place", u"serv_places", u"Места обслуживания депонента",
     u"Место обслуживания не найдено", 1},
    {u"client_typ", u"client_types", u"Типы юридических лиц", u"Тип юридического лица не найден",
     2},
    {u"docum_type", u"docum_types", u"Типы документов", u"Тип документа не найден", 1},
};

std::function<QDate()> &anketaClock()
{
    // One clock for the whole program. It stays empty until SetAnketaClock is called, and
    // AnketaToday then uses the system date.
    static std::function<QDate()> clock;
    return clock;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The common base

TfrmDirectoryItemAnketa::TfrmDirectoryItemAnketa(TAnketaVersion version, QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , m_version(version)
{
    // Only one of the two layouts is created, and the other pointer stays null. It has to exist
    // before the rules are applied, because the edits are found in it by object name.
    if (anketaIsLegal(version)) {
        m_legal = std::make_unique<Ui::TfrmAnketaLegal>();
        m_legal->setupUi(pnBody());
    } else {
        m_individual = std::make_unique<Ui::TfrmAnketaIndividual>();
        m_individual->setupUi(pnBody());
    }
    setWindowTitle(u"Анкета"_s);
    m_rules = AnketaRules(version);
    const QList<QFormLayout *> layouts = pnBody()->findChildren<QFormLayout *>();
    for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
        // The rules may name a field this layout does not have; such a rule is passed over.
        QLineEdit *edit = Control(rule.Field);
        if (!edit)
            continue;
        // A code edit shares its row with the name it shows: the label stands for the row.
        auto *label = pnBody()->findChild<QLabel *>(u"lb"_s + anketaEditName(rule.Field).mid(2));
        QWidget *rowWidget = label ? static_cast<QWidget *>(label) : edit;
        // The row is hidden in whichever form layout holds the widget; indexOf gives -1 for the
        // others.
        for (QFormLayout *layout : layouts)
            if (layout->indexOf(rowWidget) >= 0)
                layout->setRowVisible(rowWidget, rule.Shown);
        // An empty caption keeps the text of the layout. The label is changed before the hint is
        // set, as Caption reads the label back.
        if (label && !rule.Caption.isEmpty())
            label->setText(rule.Caption);
        // The checks name a field by its control's hint, which its label gives.
        edit->setToolTip(Caption(rule.Field));
    }
    // A group of which the version shows no field is not shown.
    for (QGroupBox *group : pnBody()->findChildren<QGroupBox *>()) {
        // Asked of the rules and not of the widgets: before the window is shown, the edits do not
        // count as visible.
        bool any = false;
        for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
            const QLineEdit *edit = Control(rule.Field);
            any = any || (rule.Shown && edit && group->isAncestorOf(edit));
        }
        group->setVisible(any);
    }
    // The bindings follow the rules, which decide what is shown; the lookups come after them.
    bindControls();
    setupLookups();
    // The captions are never squeezed below their own widths.
    for (QLabel *label : pnBody()->findChildren<QLabel *>())
        label->setMinimumWidth(label->sizeHint().width());
    // The fields the rules depend on are re-read as they are left.
    for (const char16_t *field :
         {u"country_c", u"region_c", u"inn", u"iin", u"client_typ", u"license_n", u"ogrn_code"})
        if (QLineEdit *edit = Control(QString::fromUtf16(field)))
            connect(edit, &QLineEdit::editingFinished, this, &TfrmDirectoryItemAnketa::UpdateRules);
}

TfrmDirectoryItemAnketa::~TfrmDirectoryItemAnketa() = default;

void TfrmDirectoryItemAnketa::bindControls()
{
    for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
        QLineEdit *edit = Control(rule.Field);
        // A hidden field keeps its edit but is not bound to the row.
        if (!edit || !rule.Shown)
            continue;
        // The person code may live in a column of another name, so its binding goes through
        // m_personCodeField, which BindPersonCode can change later.
        const QString field = rule.Field == u"person_code"_s ? m_personCodeField : rule.Field;
        // The date and code edits are tried first because they are line edits as well: the plain
        // Bind at the end would accept them without their own handling.
        if (auto *date = qobject_cast<TqvtDBDateEdit *>(edit))
            DataSource().BindControl(date, field);
        else if (auto *code = qobject_cast<TDBCodeEdit *>(edit))
            DataSource().BindControl(code, field);
        else
            DataSource().Bind(edit, field);
    }
}

void TfrmDirectoryItemAnketa::setupLookups()
{
    auto *country = qobject_cast<TDBCodeEdit *>(Control(u"country_c"_s));
    auto *region = qobject_cast<TDBCodeEdit *>(Control(u"region_c"_s));
    // Both edits are used without a test, so each layout must have country_c and region_c as code
    // edits. The directory edits below may be absent.
    SetupCountryLookup(*country, nameEditOf(u"country_c"_s));
    SetupRegionLookup(*region, nameEditOf(u"region_c"_s));
    country->setMaxLength(2);
    region->setMaxLength(4);
    QList<TDBCodeEdit *> codeEdits{country, region};
    for (const TAnketaDirectory &directory : anketaDirectories) {
        const QString field = QString::fromUtf16(directory.Field);
        auto *edit = qobject_cast<TDBCodeEdit *>(Control(field));
        if (!edit)
            continue;
        SetupCodeNameLookup(*edit, field, u"description"_s,
                            QString::fromUtf16(directory.DialogCaption), nameEditOf(field));
        edit->SetNameNotFoundStr(QString::fromUtf16(directory.NotFound));
        // For docum_type this reads "select docum_type, description from docum_types order by
        // docum_type"; the field name serves as the column name, so the two must agree.
        edit->SetSQLText(u"select %1, description from %2 order by %1"_s.arg(
            field, QString::fromUtf16(directory.Table)));
        edit->setMaxLength(directory.Length);
        codeEdits.append(edit);
    }
    // A code taken from the selection dialog counts as the field left: the rules that depend
    // on it run again.
    for (TDBCodeEdit *edit : std::as_const(codeEdits))
        connect(edit, &TCustomCodeEdit::codeChanged, this,
                [edit](TChangeCircumstances circumstances) {
                    // Leaving the edit after typing emits editingFinished anyway. Emitting it for
                    // the other circumstances too would run the rules twice.
                    if (circumstances == TChangeCircumstances::ccAfterDialog)
                        Q_EMIT edit->editingFinished();
                });

    m_orgLegalForm = pnBody()->findChild<TCodeEdit *>(u"edOrgLegalForm"_s);
    // A layout without this picker ends the set-up here, and the pointer stays null.
    if (!m_orgLegalForm)
        return;
    // Only the later legal versions pick the organisational form from the legal forms.
    const bool picks = m_version == TAnketaVersion::JV2 || m_version == TAnketaVersion::J3 ||
                       m_version == TAnketaVersion::J4;
    m_orgLegalForm->setVisible(picks);
    if (!picks) {
        // The null pointer is what switches the picker off: takeOrgLegalForm and
        // updateOrgLegalFormLookup both return on it.
        m_orgLegalForm = nullptr;
        return;
    }
    SetupOrgLegalFormLookup(*m_orgLegalForm, nullptr);
    connect(m_orgLegalForm, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccAfterDialog ||
                    circumstances == TChangeCircumstances::ccOnExit)
                    takeOrgLegalForm();
            });
    // Sets the first state; until SetDataSet supplies a row in edit, the picker is read-only.
    updateOrgLegalFormLookup();
}

QLineEdit *TfrmDirectoryItemAnketa::nameEditOf(const QString &field) const
{
    // "country_c" leads to "edCountryCName". The result is null where the layout shows no name
    // beside the code.
    return pnBody()->findChild<QLineEdit *>(anketaEditName(field) + u"Name"_s);
}

void TfrmDirectoryItemAnketa::takeOrgLegalForm()
{
    // Besides a code that was found, the row must already be in edit or insert state. An empty
    // picker returns at once, so clearing it below cannot start a second round.
    if (!m_orgLegalForm || m_orgLegalForm->text().trimmed().isEmpty() ||
        !m_orgLegalForm->Found() || !isRowEdited())
        return;
    SetValue(u"org_form"_s, m_orgLegalForm->NameText());
    // The picker only fills the form's name; what stays is the name.
    m_orgLegalForm->clear();
    if (QLineEdit *orgForm = Control(u"org_form"_s))
        orgForm->setFocus();
}

bool TfrmDirectoryItemAnketa::isRowEdited() const
{
    const TDataSet *dataSet = DataSource().DataSet();
    // Stricter than CanEdit: there an open, writable data set is enough, while here the editing
    // must have begun.
    return dataSet && dataSet->Active() && !dataSet->ReadOnly() &&
           (dataSet->State() == TDataSetState::Edit || dataSet->State() == TDataSetState::Insert);
}

void TfrmDirectoryItemAnketa::updateOrgLegalFormLookup()
{
    if (!m_orgLegalForm)
        return;
    const bool edited = isRowEdited();
    m_orgLegalForm->setReadOnly(!edited);
    m_orgLegalForm->SetTableReadOnly(!edited);
}

void TfrmDirectoryItemAnketa::BindPersonCode(const QString &fieldName)
{
    // The name is kept as well as bound, so a later bindControls would use the same column.
    m_personCodeField = fieldName;
    if (QLineEdit *edit = Control(u"person_code"_s))
        DataSource().Bind(edit, fieldName);
}

QLineEdit *TfrmDirectoryItemAnketa::Control(const QString &field) const
{
    // The edit is searched for on each call and is null when the layout lacks the field; callers
    // test for that unless their layout is sure to have it.
    return pnBody()->findChild<QLineEdit *>(anketaEditName(field));
}

QString TfrmDirectoryItemAnketa::Text(const QString &field) const
{
    const QLineEdit *edit = Control(field);
    // A missing edit reads as empty, so the rules can ask for a field that their version does not
    // have. The text comes from the control and may be ahead of the row.
    return edit ? edit->text().trimmed() : QString();
}

QString TfrmDirectoryItemAnketa::Caption(const QString &field) const
{
    const QLineEdit *edit = Control(field);
    // The label belongs to the edit by its buddy, not by its name. "ИНН:" comes back as "ИНН";
    // without such a label the field's own name is returned.
    for (const QLabel *label : pnBody()->findChildren<QLabel *>())
        if (edit && label->buddy() == edit) {
            QString text = label->text();
            while (text.endsWith(u':'))
                text.chop(1);
            return text;
        }
    return field;
}

void TfrmDirectoryItemAnketa::ShowCommonPage()
{
    if (auto *pages = pnBody()->findChild<QTabWidget *>(u"pcMain"_s))
        pages->setCurrentIndex(0);
}

QWidget *TfrmDirectoryItemAnketa::ButtonPanel() const
{
    return findChild<QWidget *>(u"pnBottom"_s);
}

void TfrmDirectoryItemAnketa::SetMode(int mode)
{
    m_mode = mode;
    // Each rule holds a separate required flag per mode, so a new mode changes the required set at
    // once.
    UpdateRules();
}

void TfrmDirectoryItemAnketa::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // The previous data set must no longer drive this form. Null is accepted and simply leaves the
    // form without a row, which is how EditRowInCurrentAnketa releases it.
    disconnect(m_stateConnection);
    if (dataSet)
        m_stateConnection = connect(dataSet, &TDataSet::stateChanged, this,
                                    &TfrmDirectoryItemAnketa::updateOrgLegalFormLookup);
    updateOrgLegalFormLookup();
    UpdateRules();
}

void TfrmDirectoryItemAnketa::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    // A form that marks by colour gets no length or digit checks from the rules; it relies on
    // CheckMarkedFields and its own tests.
    if (MarksByColour())
        return;
    TCheckCollection &checks = GetChecks();
    for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
        if (!rule.Shown || !Control(rule.Field))
            continue;
        if (rule.Length > 0)
            checks.AddLengthCheck(rule.Field, Caption(rule.Field), rule.Length);
        if (rule.Digits)
            checks.AddCheck(rule.Field, Caption(rule.Field), TCheckKind::ckDigits);
    }
}

void TfrmDirectoryItemAnketa::AdjustRequired(QSet<QString> &) {}

void TfrmDirectoryItemAnketa::UpdateRules()
{
    // ApplyRegionRule may write a value, and the guard ends any call that comes back here because
    // of it before the first has finished.
    if (m_updating)
        return;
    m_updating = true;
    QSet<QString> required;
    // The rules give the starting set. A mode outside 0-2 takes the nearest column: -1 reads as 0
    // and 5 as 2.
    for (const TAnketaFieldRule &rule : std::as_const(m_rules))
        if (rule.Shown && rule.Required[qBound(0, m_mode, 2)])
            required.insert(rule.Field);
    // The derived form has the last word and may add or remove fields. The result is stored before
    // the marking, which reads m_required.
    AdjustRequired(required);
    m_required = required;
    if (MarksByColour())
        markByColour();
    else
        rebuildRequiredChecks();
    ApplyRegionRule();
    m_updating = false;
}

bool TfrmDirectoryItemAnketa::CanEdit() const
{
    const TDataSet *dataSet = DataSource().DataSet();
    // True also while the row is only being browsed; SetValue then puts it into edit state itself.
    return dataSet && dataSet->Active() && !dataSet->ReadOnly();
}

void TfrmDirectoryItemAnketa::markByColour()
{
    const bool readOnly = !CanEdit();
    for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
        QLineEdit *edit = Control(rule.Field);
        if (!edit || !rule.Shown)
            continue;
        // Read-only comes before required: on a row that cannot be edited no field takes the
        // required look.
        SetControlLook(edit, readOnly                          ? TControlLook::ReadOnly
                             : m_required.contains(rule.Field) ? TControlLook::Required
                                                               : TControlLook::Editable);
    }
}

void TfrmDirectoryItemAnketa::rebuildRequiredChecks()
{
    TCheckCollection &checks = GetChecks();
    // Only the required checks are replaced. The length and digit checks added by SetupChecks do
    // not depend on the values and stay.
    checks.RemoveChecksOfKinds({TCheckKind::ckRequired});
    for (const TAnketaFieldRule &rule : std::as_const(m_rules)) {
        const QLineEdit *edit = Control(rule.Field);
        if (!edit || !m_required.contains(rule.Field))
            continue;
        // The check needs the bound column, which for person_code can differ from the name in the
        // rule. A required field that is not bound gets no check.
        const QString field = DataSource().DataField(edit);
        if (!field.isEmpty())
            checks.AddCheck(field, Caption(rule.Field), TCheckKind::ckRequired);
    }
    ApplyChecks();
}

void TfrmDirectoryItemAnketa::ApplyRegionRule()
{
    // The later legal versions leave the region to the user.
    if (anketaIsLegal(m_version) && m_version != TAnketaVersion::J)
        return;
    QLineEdit *region = Control(u"region_c"_s);
    if (!region)
        return;
    // A foreign client has no region of its own to choose: the code becomes 9999 and the edit is
    // disabled. An empty country counts as Russia in the forms that come this far.
    if (!IsRussia())
        SetValue(u"region_c"_s, u"9999"_s);
    region->setEnabled(IsRussia());
}

void TfrmDirectoryItemAnketa::SetValue(const QString &field, const QString &value)
{
    TDataSet *dataSet = DataSource().DataSet();
    const QLineEdit *edit = Control(field);
    // Without a row that can be edited nothing is written, so callers need not test for it.
    if (!edit || !CanEdit())
        return;
    TField *target = dataSet->FindField(DataSource().DataField(edit));
    // An equal value returns before EnsureEditState, so repeating a rule does not put an untouched
    // row into edit state.
    if (!target || target->AsString() == value || !EnsureEditState(*dataSet))
        return;
    target->SetValue(value);
}

void TfrmDirectoryItemAnketa::AddError(const QString &text, const QString &field, int page)
{
    SyntaxChecker().AddError(lvError, text, Control(field), page);
}

bool TfrmDirectoryItemAnketa::CheckMarkedFields(QString &text) const
{
    text.clear();
    QStringList names;
    for (QWidget *control : pnBody()->findChildren<QWidget *>()) {
        // Only enabled controls bound to this form's data source count. A region disabled by
        // ApplyRegionRule is therefore not reported.
        if (TFieldBinder::Of(control) != &DataSource() || !control->isEnabled())
            continue;
        const TField *field = DataSource().Field(control);
        // The colour set by markByColour tells what is required. The value is taken from the row
        // and not from the edit, which is why RunChecks and OkCloseQuery first write pending input
        // to the row.
        if (!field || ControlColor(control) != RequiredColor() || !field->AsString().isEmpty())
            continue;
        QString caption;
        for (const QLabel *label : pnBody()->findChildren<QLabel *>())
            if (label->buddy() == control) {
                caption = label->text();
                break;
            }
        names.append(caption);
    }
    if (names.isEmpty())
        return true;
    // Two fields A and B give "Не заполнены поля:" and then «A», and «B», each on a line of its
    // own after a tab.
    text = (names.size() == 1 ? u"Не заполнено поле: "_s : u"Не заполнены поля: "_s) + u"\r\t«"_s +
           names.join(u"»,\r\t«"_s) + u"»"_s;
    return false;
}

bool TfrmDirectoryItemAnketa::RunChecks()
{
    // Input still waiting in the focused edit is written to the row first, or the checks would
    // judge the old value.
    DataSource().UpdateRecord();
    // The list may hold earlier results, so success means that none was added and not that the
    // list is empty.
    const int before = SyntaxChecker().Results().Count();
    CheckData();
    return SyntaxChecker().Results().Count() == before;
}

bool TfrmDirectoryItemAnketa::Execute()
{
    m_confirmed = TfrmDirectoryItemBase::Execute();
    return m_confirmed;
}

void TfrmDirectoryItemAnketa::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    // Run again on showing, so that the marks match the values and the state the row has by now.
    UpdateRules();
    // Both columns of captions and fields show whole, whatever size the caller opened it at.
    resize(size().expandedTo(sizeHint()));
}

void TfrmDirectoryItemAnketa::UpdateData()
{
    TfrmDirectoryItemBase::UpdateData();
    // Passes what is still only in the edits on to the row.
    DataSource().UpdateRecord();
}

TfrmDirectoryItemAnketaV2::TfrmDirectoryItemAnketaV2(TAnketaVersion version, QWidget *parent)
    : TfrmDirectoryItemAnketa(version, parent)
{}

TfrmDirectoryItemAnketaV2::~TfrmDirectoryItemAnketaV2() = default;

// ---------------------------------------------------------------------------------------------
// Legal entity, version 1

TfrmDirectoryItemAnketaJ::TfrmDirectoryItemAnketaJ(QWidget *parent)
    : TfrmDirectoryItemAnketa(TAnketaVersion::J, parent)
{
    new TOneLineNameGuard(Control(u"name"_s));
    // A SWIFT code of eight characters names the head office: "XXX" completes it.
    QLineEdit *swift = Control(u"swift"_s);
    connect(swift, &QLineEdit::editingFinished, this, [this, swift] {
        // "AAAABBCC" becomes "AAAABBCCXXX". The result has eleven characters, so leaving the field
        // again adds nothing.
        if (swift->text().trimmed().size() == 8)
            SetValue(u"swift"_s, swift->text().trimmed() + u"XXX"_s);
    });
    // Comes last and in the concrete class: virtual calls made while a base constructor runs would
    // not reach the overrides of this class.
    FormCreate();
}

TfrmDirectoryItemAnketaJ::~TfrmDirectoryItemAnketaJ() = default;

bool TfrmDirectoryItemAnketaJ::IsRussia() const
{
    const QString country = Text(u"country_c"_s);
    // An empty country counts as Russia here, unlike in the second version's form.
    return country.isEmpty() || country == u"RU"_s;
}

void TfrmDirectoryItemAnketaJ::AdjustRequired(QSet<QString> &required)
{
    const bool russia = IsRussia();
    // The country settles num_reg and sector_c. What it says of inn holds only outside mode 1,
    // because the next block decides inn anew for that mode.
    if (russia) {
        required += {u"num_reg"_s, u"sector_c"_s, u"inn"_s};
    } else {
        required -= {u"num_reg"_s, u"sector_c"_s};
        if (Mode() == 1)
            required.remove(u"inn"_s);
        else
            required.insert(u"inn"_s);
    }
    if (Mode() == 1) {
        // In mode 1 exactly one of the two codes is required. It is iin when only iin is filled,
        // and inn when both are empty or both are filled.
        const bool onlyIin = !Text(u"iin"_s).isEmpty() && Text(u"inn"_s).isEmpty();
        required.insert(onlyIin ? u"iin"_s : u"inn"_s);
        required.remove(onlyIin ? u"inn"_s : u"iin"_s);
    } else if (russia) {
        // Outside mode 1 a Russian client is asked for inn alone and a foreign one for both inn
        // and iin.
        required.remove(u"iin"_s);
    } else {
        required.insert(u"iin"_s);
    }
    // Client type 01 makes own_bic required, which is why leaving client_typ runs the rules again.
    if (Text(u"client_typ"_s) == u"01"_s)
        required.insert(u"own_bic"_s);
    else
        required.remove(u"own_bic"_s);
}

QString TfrmDirectoryItemAnketaJ::digitsError() const
{
    // The five fields share one message, so the first wrong one ends the search. An empty result
    // means no error.
    for (const char16_t *field : {u"num_reg", u"sector_c", u"inn", u"iin", u"own_bic"})
        if (!StrCharsInList(Text(QString::fromUtf16(field)), u"0123456789"))
            return u"Значения полей \"КОД ОКПО\", \"КОД ОКОНХ\", \"КОД ИНН\", \"КОД ИИН\", "
                   "\"Бик кр.орг.\"\rдолжны содержать только цифры."_s;
    return {};
}

bool TfrmDirectoryItemAnketaJ::bothInnAndIin() const
{
    // Only mode 1 forbids having both; in the other modes a foreign client must fill both.
    return Mode() == 1 && !Text(u"inn"_s).isEmpty() && !Text(u"iin"_s).isEmpty();
}

bool TfrmDirectoryItemAnketaJ::FormCloseQuery(int &modalResult)
{
    // The base is asked first. If it refuses to close, the questions of keepOpenOnClosing are not
    // put at all.
    return TfrmDirectoryItemAnketa::FormCloseQuery(modalResult) &&
           !keepOpenOnClosing(modalResult == Accepted);
}

bool TfrmDirectoryItemAnketaJ::keepOpenOnClosing(bool accepted)
{
    // What is unfilled is asked only of an OK; the codes are asked of every other close.
    QString unfilled;
    // The answer here is final: Yes keeps the form open and No closes it without asking about the
    // codes. They are reached when nothing marked is empty or the close is not an OK.
    if (accepted && !CheckMarkedFields(unfilled))
        return AskYes(unfilled);
    const QString digits = digitsError();
    if (!digits.isEmpty()) {
        // The page with these fields is brought forward before the question, so the user sees what
        // it is about. No goes on to the INN and IIN test.
        ShowCommonPage();
        if (AskYes(digits + u" Исправить?"_s))
            return true;
    }
    return bothInnAndIin() &&
           AskYes(u"Значения полей \"КОД ИНН\" и \"КОД ИИН\" \rне могут быть заполнены "
                  "одновременно. \rИсправить?"_s);
}

bool TfrmDirectoryItemAnketaJ::RunChecks()
{
    DataSource().UpdateRecord();
    // Makes the same tests as closing does, but asks nothing: each finding goes into the list, and
    // one does not keep the next from being looked for.
    const int before = SyntaxChecker().Results().Count();
    QString unfilled;
    if (!CheckMarkedFields(unfilled))
        AddError(unfilled, u"name"_s, 0);
    const QString digits = digitsError();
    if (!digits.isEmpty())
        AddError(digits, u"num_reg"_s, 0);
    if (bothInnAndIin())
        AddError(u"Значения полей \"КОД ИНН\" и \"КОД ИИН\" не могут быть заполнены "
                 "одновременно."_s,
                 u"iin"_s, 0);
    return SyntaxChecker().Results().Count() == before;
}

// ---------------------------------------------------------------------------------------------
// Individual, versions 1 and 2

TfrmDirectoryItemAnketaI::TfrmDirectoryItemAnketaI(QWidget *parent)
    : TfrmDirectoryItemAnketa(TAnketaVersion::I, parent)
{
    // The handlers are shared with version 2, whose form comes through the other constructor. That
    // one leaves FormCreate to the derived class, so it runs once, on the finished object.
    init();
    FormCreate();
}

TfrmDirectoryItemAnketaI::TfrmDirectoryItemAnketaI(TAnketaVersion version, QWidget *parent)
    : TfrmDirectoryItemAnketa(version, parent)
{
    init();
}

TfrmDirectoryItemAnketaI::~TfrmDirectoryItemAnketaI() = default;

void TfrmDirectoryItemAnketaI::init()
{
    // A document series is typed in Latin letters without blanks; Cyrillic look-alikes are
    // what users type by mistake.
    QLineEdit *series = Control(u"docum_ser"_s);
    connect(series, &QLineEdit::editingFinished, this, [this, series] {
        QString text = LatinizeLookalikes(series->text());
        // Takes out inner blanks as well as outer ones: "AB 12 3" becomes "AB123".
        text.remove(u' ');
        SetValue(u"docum_ser"_s, text);
    });
    QLineEdit *region = Control(u"region_c"_s);
    connect(region, &QLineEdit::editingFinished, this, [this, region] {
        const QString code = region->text().trimmed();
        // A real region code implies Russia. The code 9999 stands for no region, so neither it nor
        // an empty field touches the country.
        if (!code.isEmpty() && code != u"9999"_s && Text(u"country_c"_s) != u"RU"_s) {
            SetValue(u"country_c"_s, u"RU"_s);
            // Writing the country from code does not emit its editingFinished, so the rules are
            // run here.
            UpdateRules();
        }
    });
}

bool TfrmDirectoryItemAnketaI::IsRussia() const
{
    const QString country = Text(u"country_c"_s);
    return country.isEmpty() || country == u"RU"_s;
}

void TfrmDirectoryItemAnketaI::AdjustRequired(QSet<QString> &required)
{
    // Abroad only inn is taken out; iin keeps what the rules of the version say.
    if (!IsRussia()) {
        // Abroad there is no INN to ask for.
        required.remove(u"inn"_s);
        return;
    }
    required.insert(u"inn"_s);
    // With iin filled and inn empty, iin is required and inn is not. In the other three cases it
    // is the other way round, so both empty asks for inn.
    const bool innEmpty = Text(u"inn"_s).isEmpty();
    const bool iinEmpty = Text(u"iin"_s).isEmpty();
    if (!iinEmpty && innEmpty)
        required.insert(u"iin"_s);
    else
        required.remove(u"iin"_s);
    if (iinEmpty || !innEmpty)
        required.insert(u"inn"_s);
    else
        required.remove(u"inn"_s);
}

bool TfrmDirectoryItemAnketaI::CheckData()
{
    const int before = SyntaxChecker().Results().Count();
    TfrmDirectoryItemAnketa::CheckData();
    // For individuals the two codes exclude each other in each mode, not just in mode 1 as in the
    // legal form.
    if (!Text(u"inn"_s).isEmpty() && !Text(u"iin"_s).isEmpty())
        AddError(u"Значения полей \"КОД ИНН\" и \"КОД ИИН\" не могут быть заполнены "
                 "одновременно."_s,
                 u"iin"_s, 0);
    const QString type = Text(u"docum_type"_s);
    // Mode 1 takes only "P", the others "P" or "L". The search inside "PL" works because the code
    // is a single character, the length its directory allows.
    const QString allowed = Mode() == 1 ? u"P"_s : u"PL"_s;
    if (!type.isEmpty() && !allowed.contains(type))
        AddError(u"Значением поля \"Тип документа\" может быть только \"Паспорт\" или "
                 "\"Удостоверение личности\""_s,
                 u"docum_type"_s, 0);
    return SyntaxChecker().Results().Count() == before;
}

TfrmDirectoryItemAnketaIV2::TfrmDirectoryItemAnketaIV2(QWidget *parent)
    : TfrmDirectoryItemAnketaI(TAnketaVersion::IV2, parent)
{
    FormCreate();
}

TfrmDirectoryItemAnketaIV2::~TfrmDirectoryItemAnketaIV2() = default;

bool TfrmDirectoryItemAnketaIV2::CheckData()
{
    const int before = SyntaxChecker().Results().Count();
    TfrmDirectoryItemAnketaI::CheckData();
    const QString account = Text(u"cor_rur"_s);
    // Two empty accounts are equal too but are no error, hence the first test.
    if (!account.isEmpty() && account == Text(u"corr_bank"_s))
        AddError(u"Значения \"%1\" и \"%2\" не должны совпадать"_s.arg(Caption(u"cor_rur"_s),
                                                                       Caption(u"corr_bank"_s)),
                 u"corr_bank"_s, 1);
    return SyntaxChecker().Results().Count() == before;
}

// ---------------------------------------------------------------------------------------------
// Legal entity, version 2

TfrmDirectoryItemAnketaJV2::TfrmDirectoryItemAnketaJV2(QWidget *parent)
    : TfrmDirectoryItemAnketaV2(TAnketaVersion::JV2, parent)
{
    // The second constructor does not call this, as the later versions derive from this class and
    // each finishes its own set-up.
    FormCreate();
}

TfrmDirectoryItemAnketaJV2::TfrmDirectoryItemAnketaJV2(TAnketaVersion version, QWidget *parent)
    : TfrmDirectoryItemAnketaV2(version, parent)
{}

TfrmDirectoryItemAnketaJV2::~TfrmDirectoryItemAnketaJV2() = default;

void TfrmDirectoryItemAnketaJV2::SetMode(int mode)
{
    // This version does not take an empty country for Russia, so it is filled in before the base
    // runs the rules for the new mode.
    if (Text(u"country_c"_s).isEmpty())
        SetValue(u"country_c"_s, u"RU"_s);
    TfrmDirectoryItemAnketaV2::SetMode(mode);
}

bool TfrmDirectoryItemAnketaJV2::IsRussia() const
{
    return Text(u"country_c"_s) == u"RU"_s;
}

void TfrmDirectoryItemAnketaJV2::AdjustRequired(QSet<QString> &required)
{
    const bool russia = IsRussia();
    // Sets a field both ways, so a field that no longer meets its condition is also taken out of
    // the set the rules started with.
    const auto setRequired = [&required](const QString &field, bool value) {
        if (value)
            required.insert(field);
        else
            required.remove(field);
    };
    // The country decides most in mode 0: Russia asks for the registration codes, other countries
    // for the full Latin name. Mode 2 looks only at ogrn_code, and mode 1 leaves the rules as they
    // are up to the last line.
    if (Mode() == 0) {
        for (const QString &field : {u"num_reg"_s, u"sector_c"_s, u"inn"_s, u"ogrn_code"_s})
            setRequired(field, russia);
        setRequired(u"full_latin_name"_s, !russia);
        setRequired(u"own_bic"_s, Text(u"client_typ"_s) == u"01"_s);
        // A licence number makes the date and the issuer required; without a number neither is
        // asked for.
        const bool licence = !Text(u"license_n"_s).isEmpty();
        setRequired(u"license_d"_s, licence);
        setRequired(u"license_o"_s, licence);
    } else if (Mode() == 2) {
        setRequired(u"ogrn_code"_s, russia);
    }
    // Holds in each mode: as soon as a code is entered, its date is required.
    setRequired(u"ogrn_date"_s, !Text(u"ogrn_code"_s).isEmpty());
}

void TfrmDirectoryItemAnketaJV2::CollectErrors(QString &text)
{
    // Zero length passes, since an empty code is a matter for the required marks. Lengths 8 and 10
    // are accepted and 9 is reported.
    const qsizetype okpo = Text(u"num_reg"_s).size();
    if (okpo != 0 && okpo != 8 && okpo != 10)
        text += u"Длина значения \"Кода ОКПО\" должна составлять ровно 8 или 10 символов\r"_s;
    const qsizetype ogrn = Text(u"ogrn_code"_s).size();
    if (ogrn != 0 && ogrn != 13)
        text += u"Длина значения \"ОГРН\" должна составлять ровно 13 символов\r"_s;
    // Each message ends with a line break to separate it from the next; the last one is taken off.
    // Callers pass an empty text, so the break is one added here.
    if (text.endsWith(u'\r'))
        text.chop(1);
    // The order's file keeps a name and a note on one line.
    for (const QString &field : {u"name"_s, u"add_info"_s}) {
        QString value = Text(field);
        // Besides collecting errors, this changes the row. The pair is replaced before the single
        // characters, so a Windows line break gives one space and not two.
        if (value.contains(u'\r') || value.contains(u'\n'))
            SetValue(field,
                     value.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' '));
    }
}

bool TfrmDirectoryItemAnketaJV2::OkCloseQuery()
{
    // The user decides: No keeps what was entered, errors and all, without the checks of the
    // dialog cycle (CheckBeforeSave would refuse the very errors just passed over).
    UpdateData();
    QString text;
    if (!CheckMarkedFields(text))
        text += u"\r"_s;
    QString errors;
    CollectErrors(errors);
    text += errors;
    // True lets the form close, which happens when there is nothing to report or when the user
    // answers No.
    return text.isEmpty() ||
           !AskYes(u"Найдены следующие ошибки:\r"_s + text + u"\rВернуться к редактированию ?"_s);
}

void TfrmDirectoryItemAnketaJV2::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemAnketaV2::CheckBeforeSave(errorText);
    // Looked at only when the base found nothing, so its message is shown on its own.
    if (errorText.isEmpty())
        CollectErrors(errorText);
}

bool TfrmDirectoryItemAnketaJV2::RunChecks()
{
    DataSource().UpdateRecord();
    const int before = SyntaxChecker().Results().Count();
    QString unfilled;
    // The findings of OkCloseQuery, listed as errors without a question, for callers that check
    // the form from outside.
    if (!CheckMarkedFields(unfilled))
        AddError(unfilled, u"name"_s, 0);
    QString errors;
    CollectErrors(errors);
    if (!errors.isEmpty())
        AddError(errors, u"num_reg"_s, 0);
    return SyntaxChecker().Results().Count() == before;
}

// ---------------------------------------------------------------------------------------------
// Legal entity, version 3 and version 3 from 01.06.2009

TfrmDirectoryItemAnketaJ3::TfrmDirectoryItemAnketaJ3(QWidget *parent)
    : TfrmDirectoryItemAnketaJ3(TAnketaVersion::J3, parent)
{
    // The public constructor delegates to the one below and finishes the form here. The fourth
    // version uses the one below directly and so does not run this for an unfinished object.
    FormCreate();
}

TfrmDirectoryItemAnketaJ3::TfrmDirectoryItemAnketaJ3(TAnketaVersion version, QWidget *parent)
    : TfrmDirectoryItemAnketaJV2(version, parent)
{}

TfrmDirectoryItemAnketaJ3::~TfrmDirectoryItemAnketaJ3() = default;

void TfrmDirectoryItemAnketaJ3::AdjustRequired(QSet<QString> &required)
{
    // The second version's rules run first; the lines after it only correct their result.
    TfrmDirectoryItemAnketaJV2::AdjustRequired(required);
    // Of the licence, this version asks only for its date.
    required.remove(u"license_o"_s);
    // The kpp follows the inn: required once an inn is entered, not before.
    if (Text(u"inn"_s).isEmpty())
        required.remove(u"kpp"_s);
    else
        required.insert(u"kpp"_s);
}

bool TfrmDirectoryItemAnketaJ3::OkCloseQuery()
{
    // Passes over the second version on purpose of the call: its question that lets errors through
    // is not asked here. CheckBeforeSave, CheckData and RunChecks go round it in the same way, so
    // the length tests of CollectErrors do not apply either.
    return TfrmDirectoryItemAnketaV2::OkCloseQuery();
}

void TfrmDirectoryItemAnketaJ3::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemAnketaV2::CheckBeforeSave(errorText);
}

bool TfrmDirectoryItemAnketaJ3::CheckData()
{
    return TfrmDirectoryItemAnketaV2::CheckData();
}

bool TfrmDirectoryItemAnketaJ3::RunChecks()
{
    return TfrmDirectoryItemAnketaV2::RunChecks();
}

TfrmDirectoryItemAnketaJ4::TfrmDirectoryItemAnketaJ4(QWidget *parent)
    : TfrmDirectoryItemAnketaJ3(TAnketaVersion::J4, parent)
{
    // The Latin names take no letters the code page writes above 159 (Cyrillic and the like).
    for (const char16_t *field : {u"full_latin_name", u"latin_name"}) {
        QLineEdit *edit = Control(QString::fromUtf16(field));
        // textEdited comes only from the user's input, so the setText below does not call this
        // again. The letter Ж is a byte above 159 in Windows-1251, so "AЖ1" is cut to "A1".
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
            QString kept;
            for (const QChar c : text)
                if (quint8(ToWin1251(QString(c)).at(0)) < 160)
                    kept += c;
            // Written back only when something was dropped, because setText moves the cursor to
            // the end.
            if (kept != text)
                edit->setText(kept);
        });
    }
    FormCreate();
}

TfrmDirectoryItemAnketaJ4::~TfrmDirectoryItemAnketaJ4() = default;

bool TfrmDirectoryItemAnketaJ4::CheckData()
{
    const int before = SyntaxChecker().Results().Count();
    TfrmDirectoryItemAnketaJ3::CheckData();
    for (const char16_t *name : {u"full_latin_name", u"latin_name"}) {
        const QString field = QString::fromUtf16(name);
        // Finds what the filter on typing cannot, such as a name already stored in the row. The
        // limit must match the constructor's: there bytes below 160 are kept, here those above 159
        // are reported.
        const QByteArray bytes = ToWin1251(Text(field));
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) > 159; }))
            AddError(u"Поле \"%1\" не может содержать русские символы."_s.arg(Caption(field)),
                     field, 0);
    }
    return SyntaxChecker().Results().Count() == before;
}

// ---------------------------------------------------------------------------------------------
// The choosers

QDate AnketaToday()
{
    const std::function<QDate()> &clock = anketaClock();
    // The choosers take the date from here and not from the system, so a clock that is set governs
    // which version they create.
    return clock ? clock() : QDate::currentDate();
}

void SetAnketaClock(std::function<QDate()> clock)
{
    // The clock holds for the whole program; an empty function brings the system date back.
    anketaClock() = std::move(clock);
}

std::unique_ptr<TfrmDirectoryItemAnketa> CreateCurrentAnketaForm(int kind)
{
    const QDate today = AnketaToday();
    if (kind == 1) {
        // Each date belongs to the newer form: 01.06.2009 gives version 2, the day before it
        // version 1.
        if (today >= QDate(2009, 6, 1))
            return std::make_unique<TfrmDirectoryItemAnketaIV2>();
        return std::make_unique<TfrmDirectoryItemAnketaI>();
    }
    if (kind != 0)
        return nullptr;
    // The newest date is tested first, so the first match is the form in force: 31.05.2009 gives
    // J3, 18.07.2004 gives JV2 and 27.07.2003 gives J.
    if (today >= QDate(2009, 6, 1))
        return std::make_unique<TfrmDirectoryItemAnketaJ4>();
    if (today >= QDate(2004, 7, 19))
        return std::make_unique<TfrmDirectoryItemAnketaJ3>();
    if (today >= QDate(2003, 7, 28))
        return std::make_unique<TfrmDirectoryItemAnketaJV2>();
    return std::make_unique<TfrmDirectoryItemAnketaJ>();
}

std::unique_ptr<TfrmDirectoryItemAnketa> CreateAnketaForm(int kind, int version)
{
    if (kind == 1) {
        // For individuals the version is only checked for its range; the form itself is chosen by
        // today's date.
        if (version < 1 || version > 3)
            throw Exception(u"Ошибочная версия анкеты (%1) физического лица"_s.arg(version));
        return CreateCurrentAnketaForm(1);
    }
    // An unknown kind gives null, while a wrong version of a known kind throws. Callers have to
    // expect both.
    if (kind != 0)
        return nullptr;
    switch (version) {
    case 1:
        return std::make_unique<TfrmDirectoryItemAnketaJ>();
    case 2:
        return std::make_unique<TfrmDirectoryItemAnketaJV2>();
    case 3:
        // Version 3 covers two forms, and the date tells them apart.
        if (AnketaToday() >= QDate(2009, 6, 1))
            return std::make_unique<TfrmDirectoryItemAnketaJ4>();
        return std::make_unique<TfrmDirectoryItemAnketaJ3>();
    default:
        throw Exception(u"Версия анкеты (%1) юридического лица не определена"_s.arg(version));
    }
}

namespace {

// The order pages' view of a questionnaire form.
class TAnketaFormAdapter final : public IAnketaForm
{
public:
    explicit TAnketaFormAdapter(std::unique_ptr<TfrmDirectoryItemAnketa> form)
        : m_form(std::move(form))
    {}

    // The adapter keeps owning the form, so the widget must not be deleted by the caller or used
    // after the adapter is gone.
    QWidget *Widget() override { return m_form.get(); }
    void SetDataSet(TDataSet *dataSet) override { m_form->SetDataSet(dataSet); }
    void SetMode(int mode) override { m_form->SetMode(mode); }
    void BindPersonCode(const QString &fieldName) override { m_form->BindPersonCode(fieldName); }
    // Leads to RunChecks and not to the form's own CheckData: pending input is written first, and
    // the result tells whether new errors were listed.
    bool CheckData() override { return m_form->RunChecks(); }
    QWidget *ButtonPanel() override { return m_form->ButtonPanel(); }
    bool ShowModal() override { return m_form->Execute(); }

private:
    std::unique_ptr<TfrmDirectoryItemAnketa> m_form;
};

} // namespace

std::unique_ptr<IAnketaForm> MakeAnketaFormAdapter(int kind, int version)
{
    std::unique_ptr<TfrmDirectoryItemAnketa> form = CreateAnketaForm(kind, version);
    // Turns the null of an unknown kind into an exception, so the adapter can use its form without
    // testing it.
    if (!form)
        throw Exception(u"Неизвестный тип анкеты (%1)"_s.arg(kind));
    return std::make_unique<TAnketaFormAdapter>(std::move(form));
}

bool EditRowInCurrentAnketa(TDataSet &rows, int kind)
{
    std::unique_ptr<TfrmDirectoryItemAnketa> anketa = CreateCurrentAnketaForm(kind);
    // Declared after the form and therefore run before the form is destroyed, on each way out,
    // including an exception. The kind must be 0 or 1, as the form is used without a test.
    const auto unbind = qScopeGuard([&anketa] { anketa->SetDataSet(nullptr); });
    anketa->SetDataSet(&rows);
    // Taken before the user can change anything; after a cancel the row gets these values back.
    // After OK the changes stay in the row, and posting them is left to the caller.
    const TRecordSnapshot saved = SaveRecordToVariant(rows);
    if (anketa->Execute())
        return true;
    RestoreRecordChanges(rows, saved);
    return false;
}

} // namespace tarn
