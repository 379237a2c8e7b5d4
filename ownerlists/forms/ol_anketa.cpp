/*
 * Shows one shareholder's questionnaire from the owner-list datasets and checks it. Bind remembers
 * the datasets and subscribes to the shareholders' signals, EnableData hands them to the child
 * frames, and dataChanged then shows the individual's or the legal entity's frame according to the
 * current row. CheckData runs the matching person's checks, then the lists', then the residency
 * rule, adding errors to the shared syntax checker. A dataset must be bound before the checks on
 * the shareholder have anything to read.
 */
#include "ol_anketa.h"

#include "ui_ol_anketa.h"
#include "ui_ol_anketa_fiz.h"
#include "ui_ol_anketa_ur.h"

#include <directories/lists/person_reg_docs.h>
#include <directories/lists/person_rows.h>
#include <foundation/data/client_dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/checks/order62_format_rules.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>

#include <QDate>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A closed dataset, an empty one and a missing field all give an empty string, so callers can
// compare codes without guarding, but cannot tell a missing field from a blank one.
QString anketaText(const TDataSet &set, const QString &name)
{
    const TField *field = set.Active() && !set.IsEmpty() ? set.FindField(name) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

// Binds every read-only edit of a questionnaire whose name follows "lb_<field>"'s buddy.
void bindBuddies(QWidget &frame, TFieldBinder &binder)
{
    for (QLabel *label : frame.findChildren<QLabel *>()) {
        if (!label->objectName().startsWith(u"lb_"_s))
            continue;
        // The field name is the label's name without its three-character prefix: "lb_birthday"
        // binds its buddy to "birthday". A label with no buddy, or with one that is not a line
        // edit, casts to null and is skipped.
        if (auto *edit = qobject_cast<QLineEdit *>(label->buddy()))
            binder.Bind(edit, label->objectName().mid(3));
    }
}

const QString kResidentIin =
    u"Для резидента (поле \"Статусу налогоплательщика\"=1) не допускается заполнение поля \"ИИН\""_s;

} // namespace

bool CheckShareholderResidency(const TDataSet &shareholder, QWidget *countryEdit)
{
    const bool individual = anketaText(shareholder, u"individual_or_entity"_s) == u"INDV"_s;
    const QString country =
        anketaText(shareholder, individual ? u"nationality"_s : u"country"_s);
    const QString status = anketaText(shareholder, u"tax_status_code"_s);
    // A blank status counts as resident here, so a row with neither a status nor a country fails
    // too, because an empty country is not "RU".
    if (status != u"2"_s) {
        if (country != u"RU"_s) {
            SyntaxChecker().AddError(lvError,
                                     u"Для налогового резидента указано гражданство / страна "
                                     "регистрации, отличная от RU"_s,
                                     countryEdit, -1);
            return false;
        }
    } else if (country == u"RU"_s && anketaText(shareholder, u"nonresident_type"_s) != u"00"_s) {
        SyntaxChecker().AddError(lvError,
                                 u"Для налогового нерезидента указано гражданство / страна "
                                 "регистрации RU"_s,
                                 countryEdit, -1);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The person's frames

TfrmOlAnketaFiz::TfrmOlAnketaFiz(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlAnketaFiz>())
{
    m_ui->setupUi(this);
    // Must follow setupUi, which creates the labels and buddies that the binding searches for.
    bindBuddies(*this, ds());
}

TfrmOlAnketaFiz::~TfrmOlAnketaFiz() = default;

QLineEdit *TfrmOlAnketaFiz::edNationality() const { return m_ui->edNationality; }

bool TfrmOlAnketaFiz::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    const TDataSet *set = ds().DataSet();
    if (!set)
        return ok;
    if (anketaText(*set, u"tax_status_code"_s) == u"1"_s && !anketaText(*set, u"iin"_s).isEmpty()) {
        SyntaxChecker().AddError(lvError, kResidentIin, m_ui->edIin, -1);
        ok = false;
    }
    // A missing or null birthday is not an error at this point; the age limits apply just to a
    // date that is present.
    const TField *birthday = set->Active() && !set->IsEmpty() ? set->FindField(u"birthday"_s) : nullptr;
    if (birthday && !birthday->IsNull()) {
        const QDate born = birthday->AsDateTime().date();
        const QDate today = QDate::currentDate();
        // Both limits are inclusive. If today is 10 March 2025, births from 10 March 1925 to 10
        // March 2025 pass; 9 March 1925 is reported as doubtful and 11 March 2025 as being in the
        // future. Either one fails the check.
        if (born > today) {
            SyntaxChecker().AddError(
                lvError, u"Значение поля \"Дата рождения\" не может быть больше текущей даты."_s,
                m_ui->edBirthday, -1);
            ok = false;
        } else if (born < today.addYears(-100)) {
            SyntaxChecker().AddError(lvError,
                                     u"Возможно, значение поля \"Дата рождения\" указано неверно."_s,
                                     m_ui->edBirthday, -1);
            ok = false;
        }
    }
    return ok;
}

TfrmOlAnketaUr::TfrmOlAnketaUr(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlAnketaUr>())
{
    m_ui->setupUi(this);
    bindBuddies(*this, ds());
}

TfrmOlAnketaUr::~TfrmOlAnketaUr() = default;

QLineEdit *TfrmOlAnketaUr::edCountry() const { return m_ui->edCountry; }

bool TfrmOlAnketaUr::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    const TDataSet *set = ds().DataSet();
    // Both rules below concern a status of exactly "1". A blank status leaves here, although
    // CheckShareholderResidency treats it as resident.
    if (!set || anketaText(*set, u"tax_status_code"_s) != u"1"_s)
        return ok;
    if (!anketaText(*set, u"nonresident_type"_s).isEmpty()) {
        SyntaxChecker().AddError(lvError,
                                 u"Для резидента (поле \"Статусу налогоплательщика\"=1) не "
                                 "допускается заполнение поля \"Тип нерезидента\""_s,
                                 m_ui->edNonresidentType, -1);
        ok = false;
    }
    if (!anketaText(*set, u"iin"_s).isEmpty()) {
        SyntaxChecker().AddError(lvError, kResidentIin, m_ui->edIin, -1);
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The questionnaire

TfrmOLAnketa::TfrmOLAnketa(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOLAnketa>())
{
    m_ui->setupUi(this);
    ds().Bind(m_ui->edManager, u"manager_info"_s);
    ds().Bind(m_ui->edAddress, u"address"_s);
    ds().Bind(m_ui->edPostAddress, u"post_address"_s);
    ds().Bind(m_ui->edEmail, u"email"_s);
    ds().Bind(m_ui->edAddInfo, u"add_info"_s);
    m_ui->frmPhones->PersonType = u"O2"_s;
    m_ui->frmDetails->PersonType = u"O2"_s;
    m_ui->frmRegDocs->SetPersonType(u"O2"_s);
    // The list type is spelled out because the three pointers have different classes, and a plain
    // braced list could not deduce a common one.
    for (TfrmCustomList *list :
         std::initializer_list<TfrmCustomList *>{m_ui->frmPhones, m_ui->frmRegDocs, m_ui->frmDetails})
        list->SetViewOnly(true);
    m_ui->frmPhones->SetMinCount(0);
    // The person's frame not shown leaves no room: frames keep theirs when hidden by default.
    for (QWidget *part : std::initializer_list<QWidget *>{m_ui->frmFiz, m_ui->frmUr, m_ui->pnlManager}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        part->setSizePolicy(policy);
    }
    // Nothing is bound yet, so the kind is empty: both persons' frames and the manager panel start
    // hidden, and the "undefined" panel is shown.
    dataChanged();
}

TfrmOLAnketa::~TfrmOLAnketa() = default;

TOrder62CheckFrames TfrmOLAnketa::CheckFrames()
{
    TOrder62CheckFrames frames;
    frames.Questionnaire = this;
    frames.Legal = m_ui->frmUr;
    frames.Individual = m_ui->frmFiz;
    return frames;
}

TfrmOlAnketaFiz *TfrmOLAnketa::frmFiz() const { return m_ui->frmFiz; }
TfrmOlAnketaUr *TfrmOLAnketa::frmUr() const { return m_ui->frmUr; }
QWidget *TfrmOLAnketa::pnlUndefined() const { return m_ui->pnlUndefined; }
QWidget *TfrmOLAnketa::pnlManager() const { return m_ui->pnlManager; }
TfrmPersonRegDocs *TfrmOLAnketa::frmRegDocs() const { return m_ui->frmRegDocs; }

void TfrmOLAnketa::Bind(TDBOrder62 *model)
{
    // With neither a model given nor a list open, this throws before the current binding is
    // touched, so the earlier datasets stay connected.
    TDBOrder62 *found = model ? model : OpenOrder62Model();
    if (!found)
        throw Exception(u"Список владельцев не открыт."_s);
    Bind(&found->GetDataSet(TDBOrder62::dsShareholders), &found->GetDataSet(TDBOrder62::dsRegDocs),
         &found->GetDataSet(TDBOrder62::dsCodes), &found->GetDataSet(TDBOrder62::dsPhones),
         &found->IndexList());
}

void TfrmOLAnketa::Bind(TDataSet *shareholders, TDataSet *regDocs, TDataSet *details,
                        TDataSet *phones, TIndexList *indexList)
{
    // Connections to the previous shareholders go first. Otherwise its signals would keep
    // refreshing this frame, and binding the same dataset twice would run dataChanged twice for
    // each signal.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_shareholders = shareholders;
    m_regDocs = regDocs;
    m_details = details;
    m_phones = phones;
    for (TfrmCustomList *list :
         std::initializer_list<TfrmCustomList *>{m_ui->frmPhones, m_ui->frmRegDocs, m_ui->frmDetails})
        list->SetIndexList(indexList);
    if (shareholders) {
        const auto changed = [this] { dataChanged(); };
        // The kind of person can change by moving to another row, by a reset of the dataset or by
        // an edit of the current row, so each of these signals leads to the same refresh.
        m_connections.push_back(connect(shareholders, &TDataSet::currentRowChanged, this, changed));
        m_connections.push_back(connect(shareholders, &TDataSet::layoutReset, this, changed));
        m_connections.push_back(connect(shareholders, &TDataSet::fieldChanged, this, changed));
    }
    EnableData();
}

// Hands out the datasets remembered by Bind, so it can follow DisableData without a new Bind. The
// members are QPointers: a dataset destroyed in the meantime is passed on as null.
void TfrmOLAnketa::EnableData()
{
    SetDataSet(m_shareholders);
    m_ui->frmFiz->SetDataSet(m_shareholders);
    m_ui->frmUr->SetDataSet(m_shareholders);
    m_ui->frmRegDocs->SetDataSet(m_regDocs);
    m_ui->frmDetails->SetDataSet(m_details);
    m_ui->frmPhones->SetDataSet(m_phones);
    dataChanged();
}

// Detaches the controls but keeps the remembered datasets and the signal connections, so
// dataChanged still follows the shareholders and CheckData still reads them.
void TfrmOLAnketa::DisableData()
{
    SetDataSet(nullptr);
    m_ui->frmFiz->SetDataSet(nullptr);
    m_ui->frmUr->SetDataSet(nullptr);
    m_ui->frmRegDocs->SetDataSet(nullptr);
    m_ui->frmDetails->SetDataSet(nullptr);
    m_ui->frmPhones->SetDataSet(nullptr);
}

void TfrmOLAnketa::ShowAddInfo(bool visible)
{
    m_ui->gbAddInfo->setVisible(visible);
}

QString TfrmOLAnketa::personKind() const
{
    return m_shareholders ? anketaText(*m_shareholders, u"individual_or_entity"_s) : QString();
}

// Exactly one of the individual, legal-entity and undefined parts is visible afterwards, and the
// manager panel goes with the legal entity. An unknown or blank kind leaves the documents list on
// the kind it had before.
void TfrmOLAnketa::dataChanged()
{
    const QString kind = personKind();
    const bool individual = kind == u"INDV"_s;
    const bool legal = kind == u"LEGL"_s;
    m_ui->frmFiz->setVisible(individual);
    m_ui->frmUr->setVisible(legal);
    m_ui->pnlManager->setVisible(legal);
    m_ui->pnlUndefined->setVisible(!individual && !legal);
    // The list is view-only, so a change of kind never deletes the shareholder's documents.
    if ((individual || legal) && m_ui->frmRegDocs->PersonKind() != kind)
        m_ui->frmRegDocs->SetPersonKind(kind);
}

bool TfrmOLAnketa::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    if (!m_shareholders)
        return ok;
    const QString kind = personKind();
    if (kind == u"INDV"_s)
        ok = m_ui->frmFiz->CheckData() && ok;
    else if (kind == u"LEGL"_s)
        ok = m_ui->frmUr->CheckData() && ok;
    // The documents are checked for the list's current kind, so it is brought into step before its
    // check rather than relying on an earlier refresh.
    if ((kind == u"INDV"_s || kind == u"LEGL"_s) && m_ui->frmRegDocs->PersonKind() != kind)
        m_ui->frmRegDocs->SetPersonKind(kind);
    // Set on every run, before the documents' check below, because the same list serves one
    // shareholder after another and would otherwise keep the previous one's setting.
    m_ui->frmRegDocs->CheckForOGRN =
        TOrder62FormatRules::GetPersonKind(kind, anketaText(*m_shareholders, u"tax_status_code"_s)) == 0;
    ok = m_ui->frmPhones->CheckData() && ok;
    ok = m_ui->frmRegDocs->CheckData() && ok;
    ok = m_ui->frmDetails->CheckData() && ok;
    // The choice mirrors CheckShareholderResidency, which reads nationality for "INDV" and country
    // for everything else, so the error lands on the edit of the field that was compared. The cast
    // gives both branches one pointer type.
    QWidget *country = kind == u"INDV"_s ? static_cast<QWidget *>(m_ui->frmFiz->edNationality())
                                         : m_ui->frmUr->edCountry();
    ok = CheckShareholderResidency(*m_shareholders, country) && ok;
    return ok;
}

} // namespace tarn
