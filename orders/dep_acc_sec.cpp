/*
 * Narrows a choice in three steps: a person, one of that person's accounts, then a section of that
 * account. SetMode decides which view the person lookup reads. The other two queries are built
 * when focus enters their fields, from the codes standing in the earlier fields at that moment, so
 * the fields need no change signals between them.
 */
#include "dep_acc_sec.h"

#include "ui_dep_acc_sec.h"

#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>

#include <QEvent>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The person lookup of a mode: the view it reads and the selection dialog's caption.
struct TDepAccSecPersons
{
    // Pasted as it is after "from", so it may bring its own where clause, as the second entry
    // does.
    const char16_t *Source;
    const char16_t *Caption;
};

} // namespace

// The position is the mode number that SetMode takes, so reordering the entries changes what
// callers get.
static constexpr std::array<TDepAccSecPersons, 4> kDepAccSecPersons{{
    {u"q_deponents", u"Депоненты"},
    {u"q_clients where PERSON_CODE is not null", u"Клиенты и инвесторы"},
    {u"q_contrag", u"Филиалы и доверители"},
    {u"q_deposit", u"ЖВТ и депонент"},
}};

static void depAccSecColumns(TCustomCodeEdit &edit, const QString &codeField,
                             const QString &nameField, const QString &codeCaption,
                             const QString &nameCaption, int codeWidth)
{
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    // The two widths add up to -100: a codeWidth of 20 gives -20 and -80, and 70 gives -70 and
    // -30.
    columns.Add({codeField, codeCaption, -codeWidth});
    columns.Add({nameField, nameCaption, codeWidth - 100});
}

TfrmDepAccSec::TfrmDepAccSec(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmDepAccSec>())
{
    ui->setupUi(this);
    MarkAsFrame(this);
    SetControlLook(ui->Edit3, TControlLook::ReadOnly);
    ui->ceDeponent->SetNameEdit(ui->Edit3);
    depAccSecColumns(*ui->ceDeponent, u"PERSON_CODE"_s, u"SHORT_NAME"_s, u"Код"_s,
                     u"Наименование"_s, 20);
    depAccSecColumns(*ui->ceAccount, u"ACCOUNT_CODE"_s, u"account_type"_s, u"Счет"_s,
                     u"Тип счета"_s, 70);
    depAccSecColumns(*ui->ceSection, u"SECTION_CODE"_s, u"section_type"_s, u"Раздел"_s,
                     u"Тип раздела"_s, 70);
    // Hands the labels their own texts back, so the form's captions stay and only the person
    // lookup is set up.
    SetMode(0, ui->lbDep->text(), ui->lbAcc->text(), ui->lbSec->text());
    ui->ceAccount->installEventFilter(this);
    ui->ceSection->installEventFilter(this);
}

TfrmDepAccSec::~TfrmDepAccSec() = default;

TDBCodeEdit *TfrmDepAccSec::ceDeponent() const
{
    return ui->ceDeponent;
}

TDBCodeEdit *TfrmDepAccSec::ceAccount() const
{
    return ui->ceAccount;
}

TDBCodeEdit *TfrmDepAccSec::ceSection() const
{
    return ui->ceSection;
}

bool TfrmDepAccSec::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the field handles the focus event, so the query is ready by then. The
    // event is passed on to the base and not swallowed.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->ceAccount)
            ceAccountEnter();
        else if (watched == ui->ceSection)
            ceSectionEnter();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmDepAccSec::SetMode(int mode, const QString &deponentCaption, const QString &accountCaption,
                            const QString &sectionCaption)
{
    ui->lbDep->setText(deponentCaption);
    ui->lbAcc->setText(accountCaption);
    ui->lbSec->setText(sectionCaption);
    // A mode outside 0 to 3 still changes the three captions but leaves the person lookup as it
    // was.
    if (mode < 0 || mode >= int(kDepAccSecPersons.size()))
        return;
    const TDepAccSecPersons &persons = kDepAccSecPersons[size_t(mode)];
    ui->ceDeponent->SetSQLText(u"select PERSON_CODE, SHORT_NAME from "_s +
                               QString::fromUtf16(persons.Source));
    ui->ceDeponent->SetCaptionDialog(QString::fromUtf16(persons.Caption));
}

void TfrmDepAccSec::ceAccountEnter()
{
    // Read on each entry, so a person changed since the last visit is picked up. The code travels
    // as a bound parameter, not as part of the SQL text.
    const QString person = ui->ceDeponent->text();
    ui->ceAccount->SetSQLText(u"select * from accounts where person_code = :person_code"_s,
                              {{u"person_code"_s, person}});
    ui->ceAccount->SetCaptionDialog(u"Счета депонента %1"_s.arg(person));
}

void TfrmDepAccSec::ceSectionEnter()
{
    const QString person = ui->ceDeponent->text();
    const QString account = ui->ceAccount->text();
    ui->ceSection->SetSQLText(u"select * from sections where person_code = :person_code and "
                              "account_code = :account_code"_s,
                              {{u"person_code"_s, person}, {u"account_code"_s, account}});
    // Both values go into one arg call, so a %2 inside the person's code would not be taken for a
    // placeholder.
    ui->ceSection->SetCaptionDialog(u"Разделы депонента %1, на счете %2"_s.arg(person, account));
}

} // namespace tarn
