/*
 * The questionnaire of a securities owner: a common form with addresses, correspondence recipient
 * and child lists, and two descendants that add the fields of a legal entity or an individual. A
 * descendant's constructor puts its controls into pnPerson, calls PersonFieldsAdded, connects the
 * tax category and short name rules and ends with FormCreate. InitData then opens the owner
 * directory, whose current owner record the methods read and edit. SetupChecks and CheckData run
 * the common part first and the descendant's after it. The tax category drives most conditional
 * checks, which are redone when its code changes.
 */
#include "owner_anket_items.h"

#include "owner_directory_access.h"
#include "ui_custom_owner_anket_item.h"
#include "ui_owner_anket_i_item.h"
#include "ui_owner_anket_j_item.h"

#include <directories/lists/person_reg_docs.h>
#include <directories/lists/person_rows.h>

#include <documents/lookups/text_helpers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/widgets/codes/owner_collection_validator.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/control_access.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/edits/date_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QDate>
#include <QEvent>
#include <QScrollBar>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by both questionnaires. The query from GetHolderSQL has to return columns named
// holder_code and holder_name, since the lookup finds its values by those names.
void setupHolderLookup(TDBCodeEdit &edit, QLineEdit *nameEdit)
{
    SetupCodeNameLookup(edit, u"holder_code"_s, u"holder_name"_s, u"Номинальные держатели"_s,
                        nameEdit, u"Наименование клиента"_s);
    edit.SetCaptionCode(u"Код клиента"_s);
    edit.SetSQLText(TOwnerCollection::GetHolderSQL());
}

} // namespace

// Keeps a short name in step with the full name until the user gives it a text of its own. It
// decides when the name edit gains focus and writes when the edit loses it. Being a child of the
// name edit, it lives no longer than that edit.
TShortNameFollower::TShortNameFollower(QLineEdit *name, QLineEdit *shortName,
                                       std::function<QString(const QString &)> shortOf,
                                       std::function<void(const QString &)> write)
    : QObject(name)
    , m_name(name)
    , m_shortName(shortName)
    , m_shortOf(std::move(shortOf))
    , m_write(std::move(write))
{
    name->installEventFilter(this);
}

void TShortNameFollower::NameEntered()
{
    const QString current = m_shortName->text();
    // Decided on entry, while the old name is still there to compare with. Where the short form is
    // the name itself, "Alpha" with short name "Alpha" or none follows, so changing the name to
    // "Beta" gives "Beta"; a short name "Al" is left alone.
    m_follows = current.isEmpty() || current == m_shortOf(m_name->text());
}

void TShortNameFollower::NameLeft()
{
    // Takes the text from the edit, which holds what was typed whether or not it has reached the
    // field. The write goes through the callback, so this class needs no knowledge of the data
    // set.
    if (m_follows)
        m_write(m_shortOf(m_name->text()));
}

bool TShortNameFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        NameEntered();
    else if (event->type() == QEvent::FocusOut)
        NameLeft();
    // The event is only observed: the base returns false, so the edit still handles its own focus
    // change.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The common questionnaire

TfrmCustomOwnerAnketItem::TfrmCustomOwnerAnketItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmCustomOwnerAnketItem>())
{
    // FormCreate is not called here; the descendants call it once their own fields are in place
    // and bound.
    ui->setupUi(pnBody());
    setWindowTitle(u"Анкета владельца ценных бумаг"_s);
    setSizeGripEnabled(true);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edReceiver, u"receiver"_s);
    source.BindControl(ui->edPostCountry, u"post_country"_s);
    source.Bind(ui->edPostalIndex, u"post_index"_s);
    source.Bind(ui->edPostAddress, u"post_address"_s);
    source.BindControl(ui->edRegCountry, u"reg_country"_s);
    source.Bind(ui->edRegIndex, u"reg_index"_s);
    source.Bind(ui->edRegAddress, u"reg_address"_s);
    source.Bind(ui->edEMail, u"e_mail"_s);
    source.Bind(ui->edAddInfo, u"add_info"_s);
    SetupCountryLookup(*ui->edPostCountry, ui->edPostCountryName);
    SetupCountryLookup(*ui->edRegCountry, ui->edRegCountryName);
    // These are the edits UpdateReceiverChecks looks at; the postal index alone does not bring a
    // recipient into use. Signals sent before InitData are ignored by receiverChanged, as there is
    // no directory yet.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->edReceiver),
                            static_cast<QLineEdit *>(ui->edPostCountry),
                            static_cast<QLineEdit *>(ui->edPostAddress)})
        connect(edit, &QLineEdit::textChanged, this, &TfrmCustomOwnerAnketItem::receiverChanged);
}

TfrmCustomOwnerAnketItem::~TfrmCustomOwnerAnketItem()
{
    // The edits are destroyed after the descendant: their signals and focus changes must not
    // reach its rules.
    m_owners = nullptr;
    // The follower belongs to the name edit and would outlive this destructor. Its callbacks use
    // this form and the descendant's ShortNameOf, so it goes now; deleting it also removes its
    // event filter and takes it off the edit's list of children.
    delete m_shortName;
}

QWidget *TfrmCustomOwnerAnketItem::pnPerson() const { return ui->pnPerson; }

// Called by a descendant right after its setupUi has filled pnPerson; the minimum height is worked
// out from the layout as it stands at that moment.
void TfrmCustomOwnerAnketItem::PersonFieldsAdded()
{
    // The panel was laid out empty; the scroll box's contents take its new height now.
    ui->pnPerson->setMinimumHeight(ui->pnPerson->layout()->minimumSize().height());
    ui->sbMainContents->layout()->activate();
}
TfrmPersonRegDocs *TfrmCustomOwnerAnketItem::frmPersonRegDocs() const
{
    return ui->frmPersonRegDocs;
}
TfrmPhones *TfrmCustomOwnerAnketItem::frmPhones() const { return ui->frmPhones; }
TfrmShareholderDtls *TfrmCustomOwnerAnketItem::frmShareholderDtls() const
{
    return ui->frmShareholderDtls;
}
TFrameTolMirAddInfoF *TfrmCustomOwnerAnketItem::FrameTolMir() const { return ui->FrameTolMir; }
TDBCodeEdit *TfrmCustomOwnerAnketItem::edRegCountry() const { return ui->edRegCountry; }
TDBCodeEdit *TfrmCustomOwnerAnketItem::edPostCountry() const { return ui->edPostCountry; }
QLineEdit *TfrmCustomOwnerAnketItem::edReceiver() const { return ui->edReceiver; }
QLineEdit *TfrmCustomOwnerAnketItem::edPostAddress() const { return ui->edPostAddress; }

QString TfrmCustomOwnerAnketItem::FieldText(const QString &name) const
{
    // Null, blank and a missing directory all come out as an empty string, so callers need a
    // single test for "not given".
    return m_owners ? m_owners->Owners().FieldByName(name).AsString().trimmed() : QString();
}

void TfrmCustomOwnerAnketItem::ClearField(const QString &name)
{
    TDataSet &owners = m_owners->Owners();
    TField &field = owners.FieldByName(name);
    // An already empty field is skipped, so clearing does not put the record into edit for
    // nothing. The value becomes null rather than an empty string.
    if (!field.AsString().isEmpty() && !IsReadOnly() && EnsureEditState(owners))
        field.SetValue(QVariant());
}

bool TfrmCustomOwnerAnketItem::IsResident() const
{
    // Only "2" means a non-resident; an empty or unknown category counts as a resident. This reads
    // the field, whereas ApplyTaxCategoryRule reads the edit, which may be ahead of it.
    return FieldText(u"tax_category"_s) != u"2"_s;
}

void TfrmCustomOwnerAnketItem::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_owners = OpenOwnerDirectory();
    // Stops here because most methods below use m_owners without testing it.
    if (!m_owners)
        throw Exception(u"TfrmCustomOwnerAnketItem.InitData: справочник владельцев не открыт"_s);
    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    docs.SetIndexList(&m_owners->IndexList());
    docs.SetPersonType(u"DO"_s);
    docs.SetMode(int(TPersonEditMode::ForShareholder));
    docs.SetDataSet(&m_owners->GetDataSet(TDBOwnerList::dsRegDocs));
    // The casts give the list one element type, so both lists can be prepared in a single loop.
    for (TfrmPersonRowList *rows :
         {static_cast<TfrmPersonRowList *>(ui->frmPhones),
          static_cast<TfrmPersonRowList *>(ui->frmShareholderDtls)}) {
        rows->SetIndexList(&m_owners->IndexList());
        // Set before the data sets are attached below, so that a row stamped from then on gets
        // "DO" and not an empty type.
        rows->PersonType = u"DO"_s;
        // Overrides the minimum of one phone that TfrmPhones sets for itself; an owner may have
        // none.
        rows->SetMinCount(0);
    }
    ui->frmPhones->SetDataSet(&m_owners->GetDataSet(TDBOwnerList::dsPhones));
    ui->frmShareholderDtls->SetDataSet(&m_owners->GetDataSet(TDBOwnerList::dsCodes));
    // The frame works on the owner record itself, not on a child table as the three lists do.
    ui->FrameTolMir->SetDataSet(&m_owners->Owners());
}

void TfrmCustomOwnerAnketItem::ConnectShortName(QLineEdit *name, QLineEdit *shortName)
{
    // ShortNameOf is called when the focus moves, not here, so it reaches the descendant's version
    // although this runs inside a constructor. Call it once for a form: m_shortName keeps one
    // follower, the one the destructor deletes.
    m_shortName = new TShortNameFollower(
        name, shortName, [this](const QString &text) { return ShortNameOf(text); },
        [this](const QString &value) {
            TDataSet &owners = m_owners->Owners();
            // The value goes to the field, not to the edit, and not at all in a check run, on a
            // read-only form or when the record cannot be edited.
            if (!CheckMode() && !IsReadOnly() && EnsureEditState(owners))
                owners.FieldByName(u"short_name"_s).SetValue(value);
        });
}

bool TfrmCustomOwnerAnketItem::ShortNameFollows() const
{
    return m_shortName && m_shortName->Follows();
}

void TfrmCustomOwnerAnketItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"reg_country"_s, u"Код страны"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"reg_address"_s, u"Адрес"_s, TCheckKind::ckRequired);
    // Puts the recipient's required checks in line with the current texts. The returned flag is of
    // use only to receiverChanged, which has to reapply the checks.
    UpdateReceiverChecks();
    checks.AddDirectoryCheck(ui->edRegCountry, u"Адрес регистрации: Код страны"_s);
    checks.AddDirectoryCheck(ui->edPostCountry, u"Получатель корреспонденции: Код страны"_s);
}

bool TfrmCustomOwnerAnketItem::UpdateReceiverChecks()
{
    TCheckCollection &checks = GetChecks();
    const bool inUse = !GetTextFromComponent(ui->edReceiver).isEmpty() ||
                       !GetTextFromComponent(ui->edPostCountry).isEmpty() ||
                       !GetTextFromComponent(ui->edPostAddress).isEmpty();
    // The check on receiver stands for all three, so they must be added and removed together. The
    // first letter typed into any of the edits finds it missing and adds three checks; the next
    // letter finds it present and changes nothing.
    const bool has = checks.HasCheck(u"receiver"_s, TCheckKind::ckRequired);
    if (inUse == has)
        return false;
    if (inUse) {
        checks.AddCheck(u"receiver"_s, u"Наименование получателя корреспонденции"_s,
                        TCheckKind::ckRequired);
        checks.AddCheck(u"post_country"_s, u"Код страны"_s, TCheckKind::ckRequired);
        checks.AddCheck(u"post_address"_s, u"Адрес"_s, TCheckKind::ckRequired);
    } else {
        // Removes only the required kind, so the directory check on the country of the recipient
        // stays.
        for (const QString &field : {u"receiver"_s, u"post_country"_s, u"post_address"_s})
            checks.RemoveCheck(field, TCheckKind::ckRequired);
    }
    return true;
}

void TfrmCustomOwnerAnketItem::receiverChanged()
{
    // Reapplies the checks only when the set has changed, not on every keystroke.
    if (!CheckMode() && m_owners && UpdateReceiverChecks())
        ApplyChecks();
}

void TfrmCustomOwnerAnketItem::SetPersonKindFields(int kind)
{
    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    if (!docs.IsEmpty())
        docs.SetPersonKind(kind == 1 ? u"INDV"_s : u"LEGL"_s);
    TDataSet &owners = m_owners->Owners();
    if (kind == 1) {
        // Kind 1 is an individual and any other value a legal entity. Fields that belong only to
        // the other kind are emptied so that no stale values stay in the record.
        for (const QString &field : {u"kpp"_s, u"okpo"_s, u"okved"_s, u"ogrn"_s,
                                     u"nonresident_type"_s, u"director_name"_s})
            ClearField(field);
        // A default for an empty status only; a status already given is kept.
        if (FieldText(u"tm_own_status"_s).isEmpty() && !IsReadOnly() && EnsureEditState(owners))
            owners.FieldByName(u"tm_own_status"_s).SetValue(u"1"_s);
        SetTaxType(true, FieldText(u"tax_category"_s));
        // The nationality is taken from the country of registration and replaces a different one:
        // with reg_country "RU" it becomes "RU", and with no country it becomes null.
        const QString country = FieldText(u"reg_country"_s);
        if (FieldText(u"nationality"_s) != country && !IsReadOnly() && EnsureEditState(owners))
            owners.FieldByName(u"nationality"_s)
                .SetValue(country.isEmpty() ? QVariant() : QVariant(country));
    } else {
        for (const QString &field :
             {u"nationality"_s, u"gps"_s, u"birthday"_s, u"tm_own_status"_s})
            ClearField(field);
        SetTaxType(true, FieldText(u"tax_category"_s));
    }
}

void TfrmCustomOwnerAnketItem::SetTaxType(bool force, const QString &taxCategory)
{
    // The category is a parameter because a caller may hold a newer text than the field does, as
    // when the user leaves the edit.
    const bool resident = taxCategory.trimmed() != u"2"_s;
    const QString current = FieldText(u"tm_tax_type"_s);
    QString wanted;
    // Forced, category "2" gives "6" and anything else "5". Otherwise a non-resident gets "2", and
    // a resident keeps "1" or "7" but has any other type, such as "5" or none, replaced by "1".
    if (force)
        wanted = resident ? u"5"_s : u"6"_s;
    else if (resident && (current == u"1"_s || current == u"7"_s))
        wanted = current;
    else
        wanted = resident ? u"1"_s : u"2"_s;
    TDataSet &owners = m_owners->Owners();
    // Writes only on a difference, so a type that already fits does not put the record into edit.
    if (wanted != current && !IsReadOnly() && EnsureEditState(owners))
        owners.FieldByName(u"tm_tax_type"_s).SetValue(wanted);
}

bool TfrmCustomOwnerAnketItem::CheckTaxResidence(QWidget *control)
{
    // An individual is judged by nationality, any other owner by the country of registration. The
    // caller passes the matching control, which is used only to place the error.
    const bool individual = FieldText(u"person_type"_s) == u"INDV"_s;
    const QString country = FieldText(individual ? u"nationality"_s : u"reg_country"_s);
    // No country is not a foreign one; the required checks report what is missing.
    if (country.isEmpty())
        return true;
    QString text;
    // A resident with "DE" is reported, as is a non-resident with "RU" unless the non-resident
    // type is "00". A category left empty counts as a resident, so a foreign country is reported
    // there too.
    if (IsResident() && country != u"RU"_s)
        text = u"Для налогового резидента указано гражданство / страна регистрации, отличная "
               "от RU"_s;
    else if (!IsResident() && country == u"RU"_s && FieldText(u"nonresident_type"_s) != u"00"_s)
        text = u"Для налогового нерезидента указано гражданство / страна регистрации RU"_s;
    if (text.isEmpty())
        return true;
    SyntaxChecker().AddError(lvError, text, control, -1);
    return false;
}

bool TfrmCustomOwnerAnketItem::CheckData()
{
    // Every check is called before its result is combined with the earlier ones; written the other
    // way round, the first failure would hide the errors of the parts after it.
    bool result = ui->frmPersonRegDocs->CheckData();
    result = TfrmDirectoryItemBase::CheckData() && result;
    result = ui->frmPhones->CheckData() && result;
    result = ui->FrameTolMir->CheckData() && result;
    result = ui->frmShareholderDtls->CheckData() && result;
    return result;
}

void TfrmCustomOwnerAnketItem::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    // The person's own fields come first; the base focused the first control it found, which
    // may lie further down the scroll box.
    const QList<QLineEdit *> edits =
        ui->pnPerson->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
    // Only direct children of pnPerson are searched, in the order they were created, so an edit
    // nested in an inner panel is not picked.
    if (!edits.isEmpty())
        edits.front()->setFocus();
    // Done after the focus is set, so the form opens at the top even if focusing has scrolled the
    // box.
    ui->sbMain->verticalScrollBar()->setValue(0);
}

void TfrmCustomOwnerAnketItem::ConnectTaxCategory(TDBCodeEdit *edit)
{
    // The checks follow each change of the code, while the tax type is written only when editing
    // ends, so an intermediate code does not alter the record.
    connect(edit, &TCustomCodeEdit::codeChanged, this, [this] {
        if (!CheckMode() && m_owners) {
            ApplyTaxCategoryRule();
            ApplyChecks();
        }
    });
    // Leaving the edit: the legal entity keeps a resident's "1" or "7", the individual's
    // type follows the category.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        // The category comes from the edit, whose text may not have reached the field yet.
        // editingFinished also comes when the edit merely loses focus, and then SetTaxType writes
        // nothing if the type already fits.
        if (!CheckMode() && m_owners && !IsReadOnly())
            SetTaxType(TaxTypeForced(), GetTextFromComponent(edit));
    });
}

bool TfrmCustomOwnerAnketItem::CheckDuplicates(TPersonType personType, QWidget *inn,
                                               QWidget *ogrn, QWidget *iin)
{
    // The collection takes the owner as it is being edited.
    m_owners->RefreshOwnerItem();
    // The collection is searched together with the owner_list_id of the owner being edited, which
    // tells the validator which entry is this one. An individual's form passes null for ogrn,
    // having no such edit.
    const TOwnerCollectionValidator duplicates(
        m_owners->OwnerItems(), m_owners->Owners().FieldByName(u"owner_list_id"_s).AsInteger());
    return duplicates.CheckDuplicates(personType, inn, ui->frmPersonRegDocs->grid(), ogrn, iin);
}

bool TfrmCustomOwnerAnketItem::IsDataModified() const
{
    // The three lists keep their rows in data sets of their own, so their changes are asked for
    // separately from those of the owner record.
    return TfrmDirectoryItemBase::IsDataModified() || ui->frmPersonRegDocs->Modified() ||
           ui->frmPhones->Modified() || ui->frmShareholderDtls->Modified();
}

void TfrmCustomOwnerAnketItem::UpdateData()
{
    TfrmDirectoryItemBase::UpdateData();
    // Runs after the base has written its data, so the collection used for finding duplicates
    // takes the new values.
    m_owners->RefreshOwnerItem();
}

// ---------------------------------------------------------------------------------------------
// A legal entity

TfrmOwnerAnketJItem::TfrmOwnerAnketJItem(QWidget *parent)
    : TfrmCustomOwnerAnketItem(parent)
    , uj(std::make_unique<Ui::TfrmOwnerAnketJItem>())
{
    uj->setupUi(pnPerson());
    PersonFieldsAdded();
    setWindowTitle(u"Анкета клиента - юридическое лицо"_s);
    TFieldBinder &source = DataSource();
    source.Bind(uj->edPersonCode, u"person_code"_s);
    source.Bind(uj->edName, u"name"_s);
    source.Bind(uj->edShortName, u"short_name"_s);
    source.BindControl(uj->edTaxCategory, u"tax_category"_s);
    source.Bind(uj->edINN, u"inn"_s);
    source.Bind(uj->edIIN, u"iin"_s);
    source.Bind(uj->edOGRN, u"ogrn"_s);
    source.BindControl(uj->edNonResidentType, u"nonresident_type"_s);
    source.Bind(uj->edKPP, u"kpp"_s);
    source.Bind(uj->edOKPO, u"okpo"_s);
    source.Bind(uj->edOKVED, u"okved"_s);
    source.Bind(uj->edDirectorName, u"director_name"_s);
    source.BindControl(uj->edHolderCode, u"holder_code"_s);
    // The binder takes the fields' sizes; the form's own limits are narrower.
    uj->edName->setMaxLength(254);
    // These limits agree with the length checks in SetupChecks: 10 characters for the INN and 8
    // for the OKPO.
    uj->edINN->setMaxLength(10);
    uj->edOKPO->setMaxLength(8);
    // The lookup and the two rules need the controls made by setupUi above; FormCreate closes the
    // sequence.
    setupHolderLookup(*uj->edHolderCode, uj->edHolderCodeName);
    ConnectTaxCategory(uj->edTaxCategory);
    ConnectShortName(uj->edName, uj->edShortName);
    FormCreate();
}

TfrmOwnerAnketJItem::~TfrmOwnerAnketJItem() = default;

QLineEdit *TfrmOwnerAnketJItem::edName() const { return uj->edName; }
QLineEdit *TfrmOwnerAnketJItem::edShortName() const { return uj->edShortName; }
QLineEdit *TfrmOwnerAnketJItem::edINN() const { return uj->edINN; }
TDBCodeEdit *TfrmOwnerAnketJItem::edTaxCategory() const { return uj->edTaxCategory; }

void TfrmOwnerAnketJItem::InitData()
{
    TfrmCustomOwnerAnketItem::InitData();
    // The documents list gets its data set in the common InitData, so the kind of person is set
    // after it.
    frmPersonRegDocs()->SetPersonKind(u"LEGL"_s);
}

QString TfrmOwnerAnketJItem::ShortNameOf(const QString &name) const
{
    // The follower compares against this abbreviated form, so a short name typed as the full name
    // stops following wherever abbreviation changes the text.
    return AbbreviateLegalForms(name);
}

void TfrmOwnerAnketJItem::SetupChecks(TDataSet *dataSet)
{
    TfrmCustomOwnerAnketItem::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"person_code"_s, u"Код клиента"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"name"_s, u"Полное наименование"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"tax_category"_s, u"Статус налогоплательщика"_s, TCheckKind::ckRequired);
    checks.AddLengthCheck(u"inn"_s, u"ИНН"_s, 10);
    checks.AddCheck(u"inn"_s, u"ИНН"_s, TCheckKind::ckDigits);
    checks.AddLengthCheck(u"okpo"_s, u"ОКПО"_s, 8);
    checks.AddLengthCheck(u"ogrn"_s, u"ОГРН"_s, 13);
    checks.AddLengthCheck(u"kpp"_s, u"КПП"_s, 9);
    checks.AddCheck(u"kpp"_s, u"КПП"_s, TCheckKind::ckDigits);
    // The holder code is looked up in its directory only on a visible form; a hidden editor made
    // for a check run goes without it.
    if (isVisible())
        checks.AddDirectoryCheck(uj->edHolderCode, u"Код номинального держателя"_s);
    CodeEditUtil().SetupPartadCodeEdit(checks, *uj->edTaxCategory, u"Статус налогоплательщика"_s,
                                       u"TAXS"_s, u"Статусы налогоплательщика"_s,
                                       uj->edTaxCategoryName, nullptr);
    // Adds the checks that depend on the category. They have a method of their own because
    // ConnectTaxCategory reruns just that part when the code changes.
    ApplyTaxCategoryRule();
}

void TfrmOwnerAnketJItem::ApplyTaxCategoryRule()
{
    TCheckCollection &checks = GetChecks();
    // Cleared first, since the method runs again on each change of category and the checks for the
    // two cases contradict each other: a resident's IIN must be empty, a non-resident's is
    // required.
    checks.RemoveChecks(u"iin"_s);
    checks.RemoveChecks(u"nonresident_type"_s);
    // Read from the edit and trimmed, so "2 " is a non-resident too and a code just entered counts
    // before it is stored.
    const bool resident = GetTextFromComponent(uj->edTaxCategory).trimmed() != u"2"_s;
    if (resident) {
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckMustBeEmpty);
        checks.AddCheck(u"nonresident_type"_s, u"Тип нерезидента"_s, TCheckKind::ckMustBeEmpty);
    } else {
        // For category "2" the IIN must be present, of digits and 6 long, and the type of
        // non-resident must be given from the dictionary NTRP.
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckDigits);
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckRequired);
        checks.AddLengthCheck(u"iin"_s, u"ИИН"_s, 6);
        checks.AddCheck(u"nonresident_type"_s, u"Тип нерезидента"_s, TCheckKind::ckRequired);
        CodeEditUtil().SetupPartadCodeEdit(checks, *uj->edNonResidentType, u"Тип нерезидента"_s,
                                           u"NTRP"_s, u"Типы нерезидентов"_s,
                                           uj->edNonResidentTypeName, nullptr);
    }
    // The documents list has a rule of its own for the OGRN, switched on for residents and off for
    // non-residents.
    frmPersonRegDocs()->CheckForOGRN = resident;
}

bool TfrmOwnerAnketJItem::CheckData()
{
    bool result = TfrmCustomOwnerAnketItem::CheckData();
    // The error is placed on the registration country, the field by which CheckTaxResidence judges
    // a legal entity. The calls stand before the && so that both run whatever has failed earlier.
    result = CheckTaxResidence(edRegCountry()) && result;
    result = CheckDuplicates(TPersonType::Legal, uj->edINN, uj->edOGRN, uj->edIIN) && result;
    return result;
}

// ---------------------------------------------------------------------------------------------
// An individual

TfrmOwnerAnketIItem::TfrmOwnerAnketIItem(QWidget *parent)
    : TfrmCustomOwnerAnketItem(parent)
    , ui_(std::make_unique<Ui::TfrmOwnerAnketIItem>())
{
    ui_->setupUi(pnPerson());
    PersonFieldsAdded();
    setWindowTitle(u"Анкета клиента - физическое лицо / ПБОЮЛ"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui_->edPersonCode, u"person_code"_s);
    source.Bind(ui_->edName, u"name"_s);
    source.Bind(ui_->edShortName, u"short_name"_s);
    source.BindControl(ui_->edNationality, u"nationality"_s);
    source.BindControl(ui_->edBirthday, u"birthday"_s);
    source.BindControl(ui_->edTaxCategory, u"tax_category"_s);
    source.Bind(ui_->edINN, u"inn"_s);
    source.Bind(ui_->edIIN, u"iin"_s);
    source.Bind(ui_->edGPS, u"gps"_s);
    source.BindControl(ui_->edHolderCode, u"holder_code"_s);
    // Set after Bind, which would otherwise replace it with the size of the field.
    ui_->edName->setMaxLength(254);
    SetupCountryLookup(*ui_->edNationality, ui_->edNationalityName);
    setupHolderLookup(*ui_->edHolderCode, ui_->edHolderCodeName);
    ConnectTaxCategory(ui_->edTaxCategory);
    ConnectShortName(ui_->edName, ui_->edShortName);
    FormCreate();
}

TfrmOwnerAnketIItem::~TfrmOwnerAnketIItem() = default;

QLineEdit *TfrmOwnerAnketIItem::edName() const { return ui_->edName; }
TDBCodeEdit *TfrmOwnerAnketIItem::edNationality() const { return ui_->edNationality; }
TqvtDBDateEdit *TfrmOwnerAnketIItem::edBirthday() const { return ui_->edBirthday; }

void TfrmOwnerAnketIItem::InitData()
{
    TfrmCustomOwnerAnketItem::InitData();
    // Follows the common InitData for the same reason as in the legal entity's form: the list is
    // set up there first.
    frmPersonRegDocs()->SetPersonKind(u"INDV"_s);
}

// The short name of an individual is the whole name, so it follows as long as the two texts are
// equal or the short one is empty.
QString TfrmOwnerAnketIItem::ShortNameOf(const QString &name) const { return name; }

void TfrmOwnerAnketIItem::SetupChecks(TDataSet *dataSet)
{
    TfrmCustomOwnerAnketItem::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"person_code"_s, u"Код клиента"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"name"_s, u"ФИО"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"tax_category"_s, u"Статус налогоплательщика"_s, TCheckKind::ckRequired);
    if (isVisible())
        checks.AddDirectoryCheck(ui_->edHolderCode, u"Код номинального держателя"_s);
    checks.AddDirectoryCheck(ui_->edNationality, u"Гражданство"_s);
    CodeEditUtil().SetupPartadCodeEdit(checks, *ui_->edTaxCategory, u"Статус налогоплательщика"_s,
                                       u"TAXS"_s, u"Статусы налогоплательщика"_s,
                                       ui_->edTaxCategoryName, nullptr);
    // Finishes the set with the IIN, INN and GPS rules, the part that is rerun alone when the
    // category changes.
    ApplyTaxCategoryRule();
}

void TfrmOwnerAnketIItem::ApplyTaxCategoryRule()
{
    TCheckCollection &checks = GetChecks();
    const bool resident = GetTextFromComponent(ui_->edTaxCategory).trimmed() != u"2"_s;
    checks.RemoveChecks(u"iin"_s);
    // The digits rule for the INN holds in both cases and is never removed here, so the test keeps
    // repeated runs from adding it again.
    if (!checks.HasCheck(u"inn"_s, TCheckKind::ckDigits))
        checks.AddCheck(u"inn"_s, u"ИНН"_s, TCheckKind::ckDigits);
    if (resident) {
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckMustBeEmpty);
    } else {
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckDigits);
        checks.AddCheck(u"iin"_s, u"ИИН"_s, TCheckKind::ckRequired);
        checks.AddLengthCheck(u"iin"_s, u"ИИН"_s, 6);
    }
    // The insurance number mirrors the IIN: a resident must give 11 digits, a non-resident must
    // leave it empty. The old checks go first, because a change of category swaps one rule for the
    // other.
    checks.RemoveChecks(u"gps"_s);
    if (resident) {
        const QString caption = u"Номер страхового свидетельства ГПС"_s;
        checks.AddCheck(u"gps"_s, caption, TCheckKind::ckRequired);
        checks.AddLengthCheck(u"gps"_s, caption, 11);
        checks.AddCheck(u"gps"_s, caption, TCheckKind::ckDigits);
    } else {
        checks.AddCheck(u"gps"_s, u"Номер страхового свидетельства ГПС"_s,
                        TCheckKind::ckMustBeEmpty);
    }
}

bool TfrmOwnerAnketIItem::CheckData()
{
    bool result = TfrmCustomOwnerAnketItem::CheckData();
    // The error goes to the nationality edit, as nationality is what CheckTaxResidence reads for
    // an individual.
    result = CheckTaxResidence(ui_->edNationality) && result;
    result = CheckDuplicates(TPersonType::Individual, ui_->edINN, nullptr, ui_->edIIN) && result;
    const TField &birthday = Owners().Owners().FieldByName(u"birthday"_s);
    // A birthday left empty is not an error here; the limits apply only to a date that is given.
    if (!birthday.IsNull()) {
        const QDate date = birthday.AsDateTime().date();
        const QDate today = QDate::currentDate();
        QString text;
        // The time of day is dropped, so today's date passes. If today were 10 May 2020, 11 May
        // 2020 would be refused as future, 9 May 1920 as too old, and 10 May 1920 would still
        // pass. Both messages are errors and fail the check.
        if (date > today)
            text = u"Значение поля \"Дата рождения\" не может быть больше текущей даты."_s;
        else if (date < today.addYears(-100))
            text = u"Возможно, значение поля \"Дата рождения\" указано неверно."_s;
        if (!text.isEmpty()) {
            SyntaxChecker().AddError(lvError, text, ui_->edBirthday, -1);
            result = false;
        }
    }
    return result;
}

} // namespace tarn
