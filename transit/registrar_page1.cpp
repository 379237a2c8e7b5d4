/*
 * Opens the body row of a document's current transit version and fills its issuer name and
 * security data from the directories. OpenBody resolves the version id first, because the row key,
 * a newly inserted row and the published parameter all take it. SetupIssuerBox stores the box that
 * issuerChanged later dereferences, so it must come before any issuer change. On a read-only page
 * the directory data is not written into the row.
 */
#include "registrar_page1.h"

#include "registrar_page_support.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/settings/param_store.h>
#include <ui/code_edit/code_edit.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TRegistrarPage1::TRegistrarPage1(const QString &bodyTable, QWidget *parent)
    : TfrmBaseOrderView(parent)
{
    tblOrder->SetTableName(bodyTable);
}

TRegistrarPage1::~TRegistrarPage1() = default;

bool TRegistrarPage1::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

void TRegistrarPage1::OpenBody(int docId)
{
    m_tranzitDocId = GetSQLValueFmt(u"select tranzit_doc_id from tranzit_docs "
                                    "where is_current = 'Y' and doc_id = :d"_s,
                                    {{u"d"_s, docId}})
                         .toInt();
    // The key has to be in place before the base class opens the row; a null query result converts
    // to 0.
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
    TfrmBaseOrderView::Open(docId);
    if (tblOrder->State() == TDataSetState::Insert)
        tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(m_tranzitDocId);
    if (Params())
        Params()->SetInt(u"TranzitDocID"_s, m_tranzitDocId);
}

void TRegistrarPage1::SetupIssuerBox(TCustomCodeEdit *issuer)
{
    m_issuer = issuer;
    issuer->SetNameNotFoundStr(u"Эмитент не найден"_s);
    SetupIssuersOfRegistrar(*issuer, QString());
    connect(issuer, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) { issuerChanged(int(circumstances)); });
}

void TRegistrarPage1::issuerChanged(int circumstances)
{
    // The receiver can differ from the one at the last change, so the lookup is refreshed first;
    // with the same receiver the call returns early.
    SetupIssuersOfRegistrar(*m_issuer, Receiver());
    if (State() != 1 || circumstances != int(TChangeCircumstances::ccDueToFastFind) ||
        !m_issuer->isVisible())
        return;
    TakeDirectoryName(*tblOrder, u"issuer_name"_s,
                      u"select name from issuers where person_code = :code"_s, m_issuer->text(),
                      ParamIsYes(u"ReadOnly"_s), u"Код не найден в справочнике"_s);
}

void TRegistrarPage1::CopySecurityData(const QString &sql, const QString &securityCode)
{
    if (ParamIsYes(u"ReadOnly"_s) || !tblOrder->Active() || tblOrder->IsEmpty())
        return;
    TQVTADOQuery directory;
    directory.SetConnectionName(DU()->Connection());
    directory.SetSQL(sql);
    directory.SetParam(u"code"_s, securityCode);
    directory.Open();
    if (directory.IsEmpty())
        return;
    // Only a browsing row needs Edit; one that is being inserted keeps its Insert state and takes
    // the data directly.
    if (tblOrder->State() == TDataSetState::Browse)
        tblOrder->Edit();
    CopyRecord(*tblOrder, directory);
}

} // namespace tarn
