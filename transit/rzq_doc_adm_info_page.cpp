/*
 * Builds the instruction page over depo_order_adm and its two variants, which differ in heading,
 * root name and hidden parts. The constructor binds the boxes and places the frames; Open then
 * lets the base load the header row, fills the lookups that depend on the centre and the form
 * code, and calls the variant's Customize. Later changes of the section code write the matching
 * name into the same header row. A loading flag keeps that reaction quiet while Open runs.
 */
#include "rzq_doc_adm_info_page.h"

#include "ui_rzq_doc_adm_info_page.h"

#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TRZQDocAdmInfo_page::TRZQDocAdmInfo_page(QWidget *parent)
    : TRZQDocBody_page(u"depo_order_adm"_s, parent)
    , ui(std::make_unique<Ui::TRZQDocAdmInfo_page>())
{
    ui->setupUi(RzPanel1());
    SetCommonControls({ui->_form_code, ui->_form_code_name, ui->_settlement_tran_type,
                       ui->_settlement_tran_type_name, ui->_message_function,
                       ui->_message_function_name, ui->__initiating_party_role,
                       ui->_initiating_party_role_name, ui->_add_info});
    SetupCodeNameLookup(*ui->_requested_form_code, u"code"_s, u"description"_s,
                        u"Код бумажной формы"_s, ui->_requested_form_name);
    SetupCodeNameLookup(*ui->_section_type_code, u"section_destination"_s, u"description"_s,
                        u"Назначение раздела"_s);
    ds->BindControl(ui->_requested_form_code, u"requested_form_code"_s);
    ds->BindControl(ui->_statement_date, u"statement_date"_s);
    ds->BindControl(ui->_statement_start_date, u"statement_start_date"_s);
    ds->BindControl(ui->_statement_end_date, u"statement_end_date"_s);
    ds->BindControl(ui->_section_type_code, u"section_type_code"_s);
    ds->Bind(ui->_section_type_name, u"section_type_name"_s);
    connect(ui->_section_type_code, &TCustomCodeEdit::codeChanged, this,
            [this] { SectionTypeChanged(); });

    // Set up and saved in this order.
    TPartyDtlsFrame *holder = AddPartyFrame(ui->pnAccountHolder, u"account_holder"_s, {});
    // The holder frame has to exist first, because the account frame is made to follow it.
    AddAccountFrame(ui->pnAccountHolder, u"account_dtls"_s, holder, false);
    AddSecurityFrame(ui->pnSecurityInfo);
    AddDocLinkFrame(ui->pnDocLink);
    AddPartyFrame(ui->pnInitiatingParty, u"initiating_party"_s, u"Инициатор операции"_s);
}

// Defined here, where the Ui class is complete, since unique_ptr cannot delete the type the header
// only declares.
TRZQDocAdmInfo_page::~TRZQDocAdmInfo_page() = default;

// One column for each frame placed with a key column. The security frame keeps no key in the
// header, so it is absent; a new frame with a key column belongs in this list too.
QStringList TRZQDocAdmInfo_page::ReferenceColumns() const
{
    return {u"account_dtls"_s, u"account_holder"_s, u"initiating_party"_s, u"doc_link"_s};
}

void TRZQDocAdmInfo_page::setLookups()
{
    // Offers the centre's forms that are tied to no order type: of forms A, B and C with only A
    // tied, B and C are listed.
    ui->_requested_form_code->SetSQLText(
        u"select * from dl_form_code where dc = :dc and code not in (select form_code from "
        "dl_form_code_order_code where dc = :dc) order by code"_s,
        {{u"dc"_s, DC()}});
    ui->_section_type_code->SetSQLText(
        u"select * from dl_section_destinations where dc = :dc order by section_destination"_s,
        {{u"dc"_s, DC()}});
    // The roles are narrowed by the form code in the header row, so the row must be open before
    // this runs.
    ui->__initiating_party_role->SetSQLText(
        u"select pr.* from depo_initiating_party_role pr inner join "
        "depo_initiating_party_role_form_code prfc on prfc.party_role_code = pr.code "
        "where prfc.dc = :dc and prfc.form_code = :f"_s,
        {{u"dc"_s, DC()}, {u"f"_s, FieldText(u"form_code"_s)}});
}

void TRZQDocAdmInfo_page::Open(int docId)
{
    // Binding the stored row can raise codeChanged; the flag makes SectionTypeChanged ignore it,
    // so the stored section name is not looked up again and overwritten.
    m_loading = true;
    TRZQDocBody_page::Open(docId);
    // Needs the centre and the header row, both of which the base Open has just loaded.
    setLookups();
    ui->_section_type_name->setReadOnly(true);
    Customize();
    m_loading = false;
    // Clears again after the lookups and Customize, so that preparing the page does not count as a
    // user's edit.
    ClearModified();
}

void TRZQDocAdmInfo_page::SectionTypeChanged()
{
    if (m_loading || !HeaderEditable())
        return;
    const QString code = FieldText(u"section_type_code"_s);
    // Without a code the name is emptied too, so no name of an earlier section stays in the row.
    if (code.isEmpty()) {
        SetHeaderValue(u"section_type_name"_s, QVariant());
        return;
    }
    const QString name =
        GetSQLValueFmt(u"select description from dl_section_destinations where dc = :dc and "
                       "section_destination = :c"_s,
                       {{u"dc"_s, DC()}, {u"c"_s, code}})
            .toString();
    // "-1" is the query's answer for no single match; it is stored as null and not shown as a
    // name.
    SetHeaderValue(u"section_type_name"_s, name == u"-1"_s ? QVariant() : QVariant(name));
}

TRZQDocAdm_page::TRZQDocAdm_page(QWidget *parent)
    : TRZQDocAdmInfo_page(parent)
{
    setObjectName(u"RZQ_OrderAdm"_s);
}

TRZQDocAdm_page::~TRZQDocAdm_page() = default;

void TRZQDocAdm_page::Customize()
{
    Form()._header->setText(u"Поручение депо на  административную операцию"_s);
    // The parts are only hidden: the security frame stays registered and is still set up with the
    // others. The casts give the braced list one element type.
    for (QWidget *part : {Form().pnSecurityInfo, static_cast<QWidget *>(Form()._requested_form),
                          static_cast<QWidget *>(Form()._statement)})
        part->hide();
    SetRootName(u"MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO"_s);
}

TRZQDocInfo_page::TRZQDocInfo_page(QWidget *parent)
    : TRZQDocAdmInfo_page(parent)
{
    setObjectName(u"RZQ_OrderInfo"_s);
}

TRZQDocInfo_page::~TRZQDocInfo_page() = default;

void TRZQDocInfo_page::Customize()
{
    Form()._header->setText(u"Поручение депо на  информационную операцию"_s);
    Form()._section_type->hide();
    SetRootName(u"REQUEST_FOR_STATEMENT_DEPO"_s);
}

} // namespace tarn
