/*
 * Runs the pages of orders 05 and 06 from one base class, driven by a table with a row per page.
 * The row decides the body table, the person lookup, the form version, the choices of change and
 * whether the hidden check runs. Open fills the choices, Activate picks one if none is set, and a
 * changed choice switches the query of the questionnaire code. The same choice sets the mode in
 * which the questionnaire form is opened and checked. The registered classes at the end only
 * supply their page value.
 */
#include "order05_06_views.h"

#include "ui_order05_base_view.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/forms/directory_services.h>

#include <QAbstractButton>
#include <QVariantMap>

#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row per TAnketaOrderPage, in its order.
struct TAnketaOrderVersion
{
    int Kind;                // 0 a legal entity (order05), 1 an individual (order06)
    int FormVersion;         // of the questionnaire form
    bool KindsOfChange;      // CHANGE offers the kinds of questionnaire change
    bool CheckQuestionnaire; // the questionnaire of the first kind is checked hidden
};

constexpr TAnketaOrderVersion kAnketaOrderVersions[] = {
    {0, 1, false, false}, // "05_1"
    {1, 1, false, false}, // "06_1"
    {0, 1, true, false},  // "05_2"
    {1, 1, true, true},   // "06_2"
    {0, 2, true, false},  // "05_3"
    {0, 3, true, true},   // "05_4"
};
// Order05_4 is 5, so six rows are required. This catches a missing or extra row but not two rows
// swapped, and a page added after Order05_4 has to be named here instead.
static_assert(std::size(kAnketaOrderVersions) == std::size_t(TAnketaOrderPage::Order05_4) + 1);

// Plain char16_t pointers let the tables be constexpr; they become QString only where the choices
// are built.
struct TAnketaChangeItem
{
    const char16_t *Value;
    const char16_t *Caption;
};

// The kinds of questionnaire change, in the order offered.
constexpr TAnketaChangeItem kAnketaChangesLegal[] = {
    {u"2", u"Новая дополнительная анкета"}, {u"0", u"Изменение анкеты инициатора"},
    {u"5", u"Новая анкета клиента"},        {u"3", u"Изменение анкеты клиента"},
    {u"1", u"Новая анкета депонента"},      {u"4", u"Изменение анкеты лица"},
};
constexpr TAnketaChangeItem kAnketaChangesIndividual[] = {
    {u"0", u"Изменение анкеты инициатора"}, {u"5", u"Новая анкета клиента"},
    {u"3", u"Изменение анкеты клиента"},    {u"1", u"Новая анкета депонента"},
    {u"4", u"Изменение анкеты лица"},
};
// The choices of the version 1 pages. The constructor gives them to every page, and Open replaces
// them where KindsOfChange is set.
constexpr TAnketaChangeItem kAnketaChangesFirst[] = {{u"1", u"Новая"}, {u"0", u"Существующая"}};

// The persons the questionnaire code looks up for each kind of change. The initiator's own
// questionnaire is found by the initiator's code, bound. Order 06 has no "2"; its "1" and "4"
// look up depositors as order 05's do.
struct TAnketaChangeLookup
{
    // A set of one-character values, not one value: "53" stands for "5" or "3".
    const char16_t *Values;
    const char16_t *Sql;
    const char16_t *Caption;
    // When true the query has a :person_code parameter, which rgChangeChange binds to the
    // initiator's code.
    bool OfInitiator;
};

// Together the rows cover the values "0" to "5", each once, so the order of the rows does not
// affect the match.
constexpr TAnketaChangeLookup kAnketaChangeLookups[] = {
    {u"0", u"select person_code, short_name from persons where person_code = :person_code",
     u"Инициатор", true},
    {u"2", u"select person_code, short_name from q_entrustors", u"Доверители", false},
    {u"53", u"select person_code, short_name from q_clients", u"Клиенты и инвесторы", false},
    {u"14", u"select person_code, short_name from q_deponents", u"Депоненты", false},
};

} // namespace

static const TAnketaOrderVersion &anketaOrderVersion(TAnketaOrderPage page)
{
    return kAnketaOrderVersions[std::size_t(page)];
}

template <std::size_t N>
static QList<TDBRadioGroup::TItem> anketaChangeItems(const TAnketaChangeItem (&items)[N],
                                                     const QString &dropped)
{
    QList<TDBRadioGroup::TItem> list;
    for (const TAnketaChangeItem &item : items) {
        const QString value = QString::fromUtf16(item.Value);
        // This is a substring search, which works because each value is a single character. With
        // "124" dropped, the six legal choices shrink to "0", "5" and "3"; an empty string drops
        // nothing.
        if (!dropped.contains(value))
            list.append({value, QString::fromUtf16(item.Caption)});
    }
    return list;
}

TfrmOrder05BaseView::TfrmOrder05BaseView(QWidget *parent, TAnketaOrderPage page)
    : TfrmOrderAnketBaseView(parent)
    , ui(std::make_unique<Ui::TfrmOrder05BaseView>())
    , m_page(page)
{
    ui->setupUi(RzPanel1());
    // The kind alone decides the table and the person lookup here. The other columns of the row
    // come into play from Open on.
    const TAnketaOrderVersion &version = anketaOrderVersion(page);
    const bool legal = version.Kind == 0;
    tblOrder->SetTableName(legal ? u"order05"_s : u"order06"_s);
    ui->rgChange->SetItems(anketaChangeItems(kAnketaChangesFirst, QString()));
    SetupCodeLookup(*ui->CEAnketaCode,
                    legal ? u"SELECT * FROM q_CTOSD_contr\nwhere f_or_p = 'J'"_s
                          : u"select * from q_clients\nwhere f_or_p  = 'I'"_s,
                    u"person_code"_s, u"short_name"_s,
                    legal ? u"Депозитарный код"_s : u"Клиенты и инвесторы"_s, ui->edAnketaName);
    ds->BindControl(ui->rgChange, u"CHANGE"_s);
    ds->BindControl(ui->CEAnketaCode, u"PERSON_C"_s);
    connect(ui->rgChange, &TDBRadioGroup::valueChanged, this,
            &TfrmOrder05BaseView::rgChangeChange);
    connect(ui->btAnketa, &QAbstractButton::clicked, this,
            &TfrmOrder05BaseView::BitBtnAnketaClick);
}

TfrmOrder05BaseView::~TfrmOrder05BaseView()
{
    // The controls outlive this part of the page (QWidget frees them): no reaction from them.
    ui->rgChange->disconnect(this);
    ui->btAnketa->disconnect(this);
}

TDBRadioGroup *TfrmOrder05BaseView::rgChange() const
{
    return ui->rgChange;
}

TDBCodeEdit *TfrmOrder05BaseView::CEAnketaCode() const
{
    return ui->CEAnketaCode;
}

QAbstractButton *TfrmOrder05BaseView::btAnketa() const
{
    return ui->btAnketa;
}

void TfrmOrder05BaseView::Open(int docId)
{
    const TAnketaOrderVersion &version = anketaOrderVersion(m_page);
    if (version.KindsOfChange) {
        // The depository's own workstation alone offers the questionnaires of depositors and
        // entrustors.
        const bool own = SettingsStore() && SettingsStore()->GetBool(u"QVT"_s);
        const QString dropped = own ? QString() : version.Kind == 0 ? u"124"_s : u"14"_s;
        ui->rgChange->SetItems(version.Kind == 0
                                   ? anketaChangeItems(kAnketaChangesLegal, dropped)
                                   : anketaChangeItems(kAnketaChangesIndividual, dropped));
    }
    TfrmOrderAnketBaseView::Open(docId);
    SetFormVersion(version.FormVersion);
}

void TfrmOrder05BaseView::Activate()
{
    TfrmOrderAnketBaseView::Activate();
    const QList<TDBRadioGroup::TItem> &items = ui->rgChange->Items();
    // With nothing chosen, the second item becomes the default, so the result depends on what Open
    // left in the list. Version 1 gets "0". An order 05 page with kinds of change gets "0" from
    // the full list but "5" from the shortened one, and "06_2" gets "5" either way.
    if (ui->rgChange->ItemIndex() < 0 && items.size() > 1)
        ui->rgChange->SetValue(items.at(1).Value);
}

bool TfrmOrder05BaseView::IsClientAnketa() const
{
    const QString value = ui->rgChange->Value();
    // The empty test is needed because every string contains the empty one; without it, no choice
    // at all would count as a client's questionnaire.
    return anketaOrderVersion(m_page).KindsOfChange && !value.isEmpty() &&
           u"53"_s.contains(value);
}

void TfrmOrder05BaseView::rgChangeChange()
{
    if (!anketaOrderVersion(m_page).KindsOfChange)
        return;
    const QString value = ui->rgChange->Value();
    // An empty value would match the first row of the lookup table and offer the initiator.
    if (value.isEmpty())
        return;
    for (const TAnketaChangeLookup &lookup : kAnketaChangeLookups) {
        if (!QString::fromUtf16(lookup.Values).contains(value))
            continue;
        ui->CEAnketaCode->SetSQLText(QString::fromUtf16(lookup.Sql),
                                     lookup.OfInitiator
                                         ? QVariantMap{{u"person_code"_s, Initiator()}}
                                         : QVariantMap());
        ui->CEAnketaCode->SetCaptionDialog(QString::fromUtf16(lookup.Caption));
        return;
    }
}

void TfrmOrder05BaseView::BitBtnAnketaClick()
{
    const int kind = anketaOrderVersion(m_page).Kind;
    const QString code = ui->CEAnketaCode->text();
    // Only a legal entity needs a code before the questionnaire opens; for an individual an empty
    // code is passed on.
    if (kind == 0 && code.isEmpty()) {
        ShowWarning(u"Поле \"Код акеты\" должно быть заполнено"_s, ui->CEAnketaCode);
        return;
    }
    EditAnketa(code, kind, AnketaMode(), false);
}

IAnketaForm *TfrmOrder05BaseView::QuestionnaireForm()
{
    // The form is made for the kind and mode in force at the first call and reused afterwards. The
    // page keeps ownership, so callers must not delete the pointer or use it after the page is
    // gone.
    if (!m_questionnaireForm && DirectoryServices().CreateAnketaForm)
        m_questionnaireForm = NewAnketaForm(anketaOrderVersion(m_page).Kind, AnketaMode());
    return m_questionnaireForm.get();
}

void TfrmOrder05BaseView::Save()
{
    // A code typed in the Cyrillic keyboard layout still names the person.
    if (EnsureEditMode()) {
        TField &person = tblOrder->FieldByName(u"PERSON_C"_s);
        // Compared first, so the field is written only when a letter really changes. This comes
        // before the base Save, which then works with the Latin code.
        const QString latin = LatinizeLookalikes(person.AsString());
        if (latin != person.AsString())
            person.SetValue(latin);
    }
    TfrmOrderAnketBaseView::Save();
}

bool TfrmOrder05BaseView::CanSave(QString &reason)
{
    // Version 1 pages skip the code check and go straight to the base. On the others a failed
    // check stops the save without asking the base.
    if (!anketaOrderVersion(m_page).KindsOfChange || CheckAnketaCode(ui->CEAnketaCode))
        return TfrmOrderAnketBaseView::CanSave(reason);
    // The warning told the user why.
    reason.clear();
    return false;
}

quint8 TfrmOrder05BaseView::SyntaxCheck(int docId)
{
    const TAnketaOrderVersion &version = anketaOrderVersion(m_page);
    // The test is on the position, not on the value. The first item is "0" on "06_2"; on "05_4" it
    // is "2" with the full list and "0" with the shortened one. The value returned is the base's.
    if (version.CheckQuestionnaire && ui->rgChange->ItemIndex() == 0 && !dsAnkets->IsEmpty())
        CheckAnketaAsOneError(ui->CEAnketaCode->text(), version.Kind, AnketaMode(),
                              ui->btAnketa);
    return TfrmOrderAnketBaseView::SyntaxCheck(docId);
}

// ---------------------------------------------------------------------------------------------
// The registered versions

TfrmOrder05View::TfrmOrder05View(QWidget *parent)
    : TfrmOrder05View(parent, TAnketaOrderPage::Order05_1)
{}

// Takes the page so that later versions can pass their own through it. "05_4" goes up through
// versions 3 and 2 to here, and m_page is set once, in the shared base.
TfrmOrder05View::TfrmOrder05View(QWidget *parent, TAnketaOrderPage page)
    : TfrmOrder05BaseView(parent, page)
{}

TfrmOrder05View::~TfrmOrder05View() = default;

TfrmOrder05View2::TfrmOrder05View2(QWidget *parent)
    : TfrmOrder05View2(parent, TAnketaOrderPage::Order05_2)
{}

TfrmOrder05View2::TfrmOrder05View2(QWidget *parent, TAnketaOrderPage page)
    : TfrmOrder05View(parent, page)
{}

TfrmOrder05View2::~TfrmOrder05View2() = default;

TfrmOrder05View3::TfrmOrder05View3(QWidget *parent)
    : TfrmOrder05View3(parent, TAnketaOrderPage::Order05_3)
{}

TfrmOrder05View3::TfrmOrder05View3(QWidget *parent, TAnketaOrderPage page)
    : TfrmOrder05View2(parent, page)
{}

TfrmOrder05View3::~TfrmOrder05View3() = default;

TfrmOrder05View4::TfrmOrder05View4(QWidget *parent)
    : TfrmOrder05View3(parent, TAnketaOrderPage::Order05_4)
{}

TfrmOrder05View4::~TfrmOrder05View4() = default;

TfrmOrder06View::TfrmOrder06View(QWidget *parent)
    : TfrmOrder06View(parent, TAnketaOrderPage::Order06_1)
{}

TfrmOrder06View::TfrmOrder06View(QWidget *parent, TAnketaOrderPage page)
    : TfrmOrder05BaseView(parent, page)
{}

TfrmOrder06View::~TfrmOrder06View() = default;

// Order06_2 selects the row with kind 1 and form version 1, so against "06_1" only the kinds of
// change and the hidden check are new.
TfrmOrder06View2::TfrmOrder06View2(QWidget *parent)
    : TfrmOrder06View(parent, TAnketaOrderPage::Order06_2)
{}

TfrmOrder06View2::~TfrmOrder06View2() = default;

} // namespace tarn
