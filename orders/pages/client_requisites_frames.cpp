/*
 * Drives the party block of a transfer order: the code edit looks a contragent up and its data
 * goes into the bound row. Leaving the edit or picking in the dialog leads to ApplyContragent,
 * which asks through HasRequisites whether anything would be lost and then calls
 * FillFromContragent. Both are virtual, so the extended frame adds the person kind and documents
 * to the same path. Lookup results are written to the dataset fields through SetBoundField, not to
 * the edits, so a dataset has to be set first. LastClientCode carries the last accepted code
 * between these steps.
 */
#include "client_requisites_frames.h"

#include "ui_client_requisites_ex_frame.h"
#include "ui_client_requisites_frame.h"

#include "db_radio_group.h"
#include "list_frame_host.h"
#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/forms/directory_services.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TframeClientRequisitions::TframeClientRequisitions(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TframeClientRequisitions>())
{
    ui->setupUi(this);
    SetupCodeLookup(*ui->edClientCode, u"select * from contragents"_s, u"person_code"_s,
                    u"name"_s, QString(), ui->edClientName);
    ui->edClientCode->SetCaptionName(u"Полное наименование"_s);
    // The lookup is handed this edit for the name, but the name the user sees is edFullName,
    // filled by FillFromContragent.
    ui->edClientName->hide();
    for (QLineEdit *edit : {ui->edBic, ui->edAccount})
        edit->setValidator(nullptr);
    ui->edFullName->setMinimumWidth(280);
    // Default columns; an embedding page that uses other columns calls Bind again.
    Bind(TClientRequisitesBindings());
    // The codeChanged handler below covers only leaving the edit and the dialog, so entering it is
    // caught as a FocusIn event.
    ui->edClientCode->installEventFilter(this);
    connect(ui->edClientCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                // Other circumstances are ignored, so no lookup runs for them.
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edClientCodeExit();
                else if (circumstances == TChangeCircumstances::ccAfterDialog)
                    edClientCodeCodeChange();
            });
    // The BIC and the account are kept in upper case.
    for (QLineEdit *edit : {ui->edBic, ui->edAccount})
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            // setText does not emit textEdited, so this handler does not call itself. It does move
            // the cursor to the end, which would disturb typing in the middle of the text, hence
            // the saved position.
            if (text != text.toUpper()) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            }
        });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TframeClientRequisitions::~TframeClientRequisitions() = default;

TDBCodeEdit *TframeClientRequisitions::edClientCode() const { return ui->edClientCode; }
QLineEdit *TframeClientRequisitions::edFullName() const { return ui->edFullName; }
QLineEdit *TframeClientRequisitions::edBic() const { return ui->edBic; }
QLineEdit *TframeClientRequisitions::edAccount() const { return ui->edAccount; }
QLabel *TframeClientRequisitions::Label1() const { return ui->Label1; }
QLabel *TframeClientRequisitions::Label35() const { return ui->Label35; }

// The binder finds a field by its control, so SetBoundField and the fill methods work unchanged
// over whichever columns are given here.
void TframeClientRequisitions::Bind(const TClientRequisitesBindings &bindings)
{
    ds().BindControl(ui->edClientCode, bindings.Code);
    ds().Bind(ui->edFullName, bindings.FullName);
    ds().Bind(ui->edBic, bindings.Bic);
    ds().Bind(ui->edAccount, bindings.Account);
    ui->lbClientCode->setText(bindings.CodeCaption);
    ui->Label1->setText(bindings.FullNameCaption);
    ui->lbBic->setText(bindings.BicCaption);
    ui->Label35->setText(bindings.AccountCaption);
    ui->edClientCode->SetCaptionDialog(bindings.DialogCaption);
}

// Needs the top-level layout of the base form, so it may be called only after the base constructor
// has run setupUi.
void TframeClientRequisitions::AddExtension(QWidget *part)
{
    layout()->addWidget(part);
}

void TframeClientRequisitions::SetDataSet(TDataSet *dataSet)
{
    // The base call comes first so that the code remembered below is the one of the new row. With
    // the old row's code, merely leaving the edit could look like a change and start a lookup.
    TFrameBaseTypeF::SetDataSet(dataSet);
    LastClientCode = ui->edClientCode->text();
}

bool TframeClientRequisitions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edClientCode && event->type() == QEvent::FocusIn)
        edClientCodeEnter();
    // The event is only observed; the base still gets it, so focus handling goes on as usual.
    return TFrameBaseTypeF::eventFilter(watched, event);
}

void TframeClientRequisitions::edClientCodeEnter()
{
    LastClientCode = ui->edClientCode->text();
}

void TframeClientRequisitions::edClientCodeExit()
{
    const QString code = ui->edClientCode->text();
    // Entered with "A1" and left with "A1", nothing happens; left with "B2", the lookup runs.
    // Clearing the code keeps the name and BIC as they are.
    if (code != LastClientCode && !code.isEmpty())
        ApplyContragent();
}

// Unlike leaving the edit, a pick in the dialog is not compared with LastClientCode, so picking
// the same code again reloads its data.
void TframeClientRequisitions::edClientCodeCodeChange()
{
    ApplyContragent();
}

// Gives false for a control without a field, for no dataset and for a read-only one. A row in
// Browse is switched to Edit first; a row already in Edit or Insert is written directly.
bool TframeClientRequisitions::SetBoundField(QWidget *control, const QVariant &value)
{
    TField *field = ds().Field(control);
    TDataSet *dataSet = ds().DataSet();
    if (!field || !dataSet || dataSet->ReadOnly())
        return false;
    if (dataSet->State() == TDataSetState::Browse)
        dataSet->Edit();
    field->SetValue(value);
    return true;
}

void TframeClientRequisitions::ApplyContragent()
{
    TDataSet *dataSet = ds().DataSet();
    const QString code = ui->edClientCode->text();
    // Works only on a row already being edited or inserted; a code that merely shows in a browsed
    // row must not trigger a fill.
    if (!dataSet || code.isEmpty() ||
        (dataSet->State() != TDataSetState::Edit && dataSet->State() != TDataSetState::Insert))
        return;
    TQuerySlot slot;
    TQVTQuery &contragent = slot.Open(
        u"select * from contragents where person_code = :person_code"_s, {{u"person_code"_s, code}});
    // An unknown code is only reported: the requisites and LastClientCode stay as they were.
    if (contragent.IsEmpty()) {
        ShowInfo(u"В справочнике \"Конктрагенты в реестрах/депозитариях\" не найдена "
                 "информация по коду [%1]"_s.arg(code),
                 ui->edClientCode);
        return;
    }
    // The question is asked only if there is something to overwrite; with empty requisites the
    // fill runs at once.
    if (!HasRequisites() ||
        AskYes(u"При выборе реквизитов из справочника ранее введенные данные не сохранятся.\r"
               "Подставить данные из справочника?"_s,
               ui->edClientCode)) {
        FillFromContragent(contragent);
        // The accepted code becomes the new reference, so leaving the edit afterwards does not
        // look it up and ask a second time.
        LastClientCode = code;
    } else {
        // On refusal the former code returns to the row, keeping it in line with the requisites
        // that stay; an empty one is stored as null.
        SetBoundField(ui->edClientCode, LastClientCode.isEmpty() ? QVariant() : LastClientCode);
    }
}

void TframeClientRequisitions::FillFromContragent(const TDataSet &contragent)
{
    // Empty text becomes null, so a contragent without a BIC clears the one left from the previous
    // choice. The account is not touched.
    const auto value = [&contragent](const QString &name) {
        const QString text = contragent.FieldByName(name).AsString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    SetBoundField(ui->edFullName, value(u"name"_s));
    SetBoundField(ui->edBic, value(u"bic"_s));
}

// The account does not count, since a fill leaves it alone. The text is not trimmed here: a single
// space counts as entered, while CheckData treats it as empty.
bool TframeClientRequisitions::HasRequisites() const
{
    return !ui->edFullName->text().isEmpty() || !ui->edBic->text().isEmpty();
}

bool TframeClientRequisitions::CheckData()
{
    // The base check runs first and its failure is kept; the checks below can only turn the result
    // to false.
    bool result = TFrameBaseTypeF::CheckData();
    const bool hasName = !ui->edFullName->text().trimmed().isEmpty();
    const bool hasBic = !ui->edBic->text().trimmed().isEmpty();
    if (hasName && hasBic) {
        SyntaxChecker().AddError(2,
                                 u"Должно быть заполнено только одно из полей \"Полное "
                                 "наименование юр.лица/ФИО физ.лица\" или \"BIC\""_s,
                                 ui->edFullName, -1);
        result = false;
    }
    // Together with the check above this demands exactly one of the two. Without NameOrBicRequired
    // both may be empty, but never both filled.
    if (NameOrBicRequired && !hasName && !hasBic) {
        SyntaxChecker().AddError(2,
                                 u"Должно быть заполнено хотя бы одно из полей \"Полное "
                                 "наименование юр.лица/ФИО физ.лица\" или \"BIC\""_s,
                                 ui->edFullName, -1);
        result = false;
    }
    return result;
}

TframeClientRequisitionsEx::TframeClientRequisitionsEx(QWidget *parent)
    : TframeClientRequisitions(parent)
    , ui(std::make_unique<Ui::TframeClientRequisitionsEx>())
{
    // The base form already occupies this widget's layout, so the second form is built on a child
    // widget and appended to it.
    auto *part = new QWidget(this);
    ui->setupUi(part);
    AddExtension(part);
    ui->rgReceiverType->SetItems({{u"J"_s, u"Юридическое лицо"_s}, {u"I"_s, u"Физическое лицо"_s}});
    SetupCodeLookup(*ui->edACC_TYPE,
                    u"select partad_code, display_value from v_partad_dicts "
                    "where partad_dict_id='ACCT' order by display_order"_s,
                    u"partad_code"_s, u"display_value"_s, u"Тип счета"_s, ui->edAccTypeName);
    ui->edACC_TYPE->SetNameNotFoundStr(u"Тип не найден"_s);
    ds().BindControl(ui->rgReceiverType, u"pr_jur_or_ind"_s);
    ds().BindControl(ui->edACC_TYPE, u"acc_type"_s);
    // May be null when no documents list is available, so each later use tests it.
    m_documents = CreatePersonRegDocsFrameIn(*ui->pnPersonRegDocs);
    if (m_documents)
        m_documents->Widget()->setObjectName(u"frmPersonRegDocs"_s);
    // The documents list can veto a user's click here. The valueChanged connection below also
    // fires when another row shows, so the list follows rows as well as clicks.
    ui->rgReceiverType->BeforeClick = [this] { return rgReceiverTypeClick(); };
    connect(ui->rgReceiverType, &TDBRadioGroup::valueChanged, this,
            &TframeClientRequisitionsEx::rgReceiverTypeChange);
}

TframeClientRequisitionsEx::~TframeClientRequisitionsEx() = default;

TDBRadioGroup *TframeClientRequisitionsEx::rgReceiverType() const { return ui->rgReceiverType; }
TDBCodeEdit *TframeClientRequisitionsEx::edACC_TYPE() const { return ui->edACC_TYPE; }

// Translates the row's codes into those of the documents list: "I" gives "INDV", "J" gives "LEGL",
// anything else an empty string.
QString TframeClientRequisitionsEx::ClientType() const
{
    const QString value = ui->rgReceiverType->Value();
    if (value == u"I"_s)
        return u"INDV"_s;
    if (value == u"J"_s)
        return u"LEGL"_s;
    return QString();
}

void TframeClientRequisitionsEx::BindToOrder(TDataSet *table, TDataSet *documents)
{
    SetDataSet(table);
    // Tested after SetDataSet, so the value is that of the new row. Writing the default switches a
    // browsed row to Edit.
    if (table && table->Active() && ui->rgReceiverType->Value().isEmpty() &&
        !table->ReadOnly())
        SetBoundField(ui->rgReceiverType, u"J"_s);
    if (!m_documents)
        return;
    m_documents->SetPersonType(u"O"_s);
    m_documents->SetKeyFieldName(u"doc_id"_s, QString());
    m_documents->SetMode(2);
    m_documents->SetDataSet(documents);
    // The kind is passed last, once the list has its type, key, mode and dataset; here an empty
    // kind is passed on too.
    if (table && table->Active())
        m_documents->SetPersonKind(ClientType());
}

bool TframeClientRequisitionsEx::rgReceiverTypeClick()
{
    // Without a documents list there is nothing to confirm, and the click goes through.
    return !m_documents || m_documents->ConfirmPersonKindChange();
}

void TframeClientRequisitionsEx::rgReceiverTypeChange()
{
    TDataSet *dataSet = ds().DataSet();
    // An empty kind is not passed on, so the list keeps its former one while no button is checked.
    if (m_documents && dataSet && dataSet->Active() && !ClientType().isEmpty())
        m_documents->SetPersonKind(ClientType());
}

void TframeClientRequisitionsEx::FillFromContragent(const TDataSet &contragent)
{
    TframeClientRequisitions::FillFromContragent(contragent);
    const QString kind = contragent.FieldByName(u"f_or_p"_s).AsString();
    // An unknown kind leaves the present one. Writing the field does not go through BeforeClick,
    // so no confirmation is asked here.
    if (kind == u"LEGL"_s)
        SetBoundField(ui->rgReceiverType, u"J"_s);
    else if (kind == u"INDV"_s)
        SetBoundField(ui->rgReceiverType, u"I"_s);
    if (!m_documents)
        return;
    TQuerySlot slot;
    // The directory keeps a contragent's documents under person type 'DR', while BindToOrder sets
    // the order's own list to "O".
    TQVTQuery &documents =
        slot.Open(u"select * from person_reg_docs where person_id = :person_id and "
                  "person_type = 'DR'"_s,
                  {{u"person_id"_s, contragent.FieldByName(u"contragent_id"_s).AsInteger()}});
    m_documents->LoadFromDataSet(documents);
    // Repeated after loading, because valueChanged stays silent when the kind did not change.
    m_documents->SetPersonKind(ClientType());
}

bool TframeClientRequisitionsEx::HasRequisites() const
{
    if (TframeClientRequisitions::HasRequisites())
        return true;
    // Documents alone, without name or BIC, are enough to make ApplyContragent ask.
    return m_documents && m_documents->DataSet() && m_documents->DataSet()->Active() &&
           !m_documents->DataSet()->IsEmpty();
}

bool TframeClientRequisitionsEx::CheckData()
{
    bool listChecked = true;
    if (m_documents) {
        m_documents->SetMinCount(0);
        listChecked = m_documents->CheckData();
    }
    const bool checked = TframeClientRequisitions::CheckData();
    // Both checks have run by now, so errors in the documents do not hide those in the name and
    // BIC.
    return listChecked && checked;
}

} // namespace tarn
