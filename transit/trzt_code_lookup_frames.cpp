/*
 * Builds the labelled code lookups of the agreement pages: a base frame ties a code edit, its name
 * field and a caption together, and two subclasses configure it for securities and for currencies.
 * The base constructor creates the controls, so the subclasses can set them up in their own
 * constructors; a page then calls Bind to attach the code to its row.
 */
#include "trzt_code_lookup_frames.h"

#include "ui_trzt_code_lookup_frame.h"

#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTrztDBCodeEditFrame::TTrztDBCodeEditFrame(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTrztDBCodeEditFrame>())
{
    ui->setupUi(this);
    // Links the name field to the code edit.
    ui->ceCode->SetNameEdit(ui->edName);
}

// Defined where the Ui class is complete, as unique_ptr requires.
TTrztDBCodeEditFrame::~TTrztDBCodeEditFrame() = default;

void TTrztDBCodeEditFrame::Bind(TFieldBinder &binder, const QString &fieldName)
{
    binder.BindControl(ui->ceCode, fieldName);
}

void TTrztDBCodeEditFrame::SetCaption(const QString &caption)
{
    ui->lbCaption->setText(caption);
}

// Sets the behaviour and the look together, so they cannot disagree.
void TTrztDBCodeEditFrame::SetReadOnly(bool readOnly)
{
    ui->ceCode->SetReadOnly(readOnly);
    SetControlLook(ui->ceCode, readOnly ? TControlLook::ReadOnly : TControlLook::Editable);
}

QLabel *TTrztDBCodeEditFrame::Label() const
{
    return ui->lbCaption;
}

TDBCodeEdit *TTrztDBCodeEditFrame::CodeEdit() const
{
    return ui->ceCode;
}

QLineEdit *TTrztDBCodeEditFrame::NameEdit() const
{
    return ui->edName;
}

TFrame_SecurDBCodeEditF::TFrame_SecurDBCodeEditF(QWidget *parent)
    : TTrztDBCodeEditFrame(parent)
{
    SetupSecurityCodeEdit(*CodeEdit(), false, QString(), 0);
    CodeEdit()->SetCaptionDialog(u"Выбор кода ценной бумаги"_s);
    CodeEdit()->setMaxLength(12);
    // Default caption; a page may replace it through SetCaption.
    SetCaption(u"3.1 Депозитарный код ценных бумаг"_s);
}

TFrame_SecurDBCodeEditF::~TFrame_SecurDBCodeEditF() = default;

TFrame_CurrencyDBCodeEditF::TFrame_CurrencyDBCodeEditF(QWidget *parent)
    : TTrztDBCodeEditFrame(parent)
{
    SetupCodeNameLookup(*CodeEdit(), u"currency_code"_s, u"name"_s, u"Выбор кода валюты"_s,
                        NameEdit());
    CodeEdit()->SetSQLText(u"select currency_code, name from currencies"_s);
    CodeEdit()->setMaxLength(3);
    SetCaption(u"Код валюты"_s);
}

TFrame_CurrencyDBCodeEditF::~TFrame_CurrencyDBCodeEditF() = default;

} // namespace tarn
