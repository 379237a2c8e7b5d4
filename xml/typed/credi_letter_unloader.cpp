/*
 * Carries the body of a credit letter between its table row, an XML file and the row of a copied
 * transit version. WriteBody and LoadBody use the same element names and columns in opposite
 * directions, and InitNewDocument copies those columns in SQL, so a new field has to be added to
 * all three. The operation reference is the exception: it is written out but made anew on loading
 * and copying.
 */
#include "credi_letter_unloader.h"

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TCrediLetterUnloader::TCrediLetterUnloader()
    : TCustomReestrDocUnloader(u"CREDI_LETTER"_s, u"1.0"_s, u"rc_credi_letter"_s, 311, false)
{}

void TCrediLetterUnloader::WriteBody(TReestrDocCall &call) const
{
    WriteHeader(call);
    const TQVTQuery &body = *call.BodyQuery;
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    AppendTextElement(call, root, u"operation_ref"_s, body.GetStr(u"reference"_s));
    AppendTextElement(call, root, u"letter_code"_s, body.GetStr(u"type"_s));
    const TXMLNode debtor = call.XMLDoc.AppendElement(root, u"debtor"_s);
    AppendTextElement(call, debtor, u"code"_s, body.GetStr(u"debtor_code"_s));
    AppendTextElement(call, debtor, u"account"_s, body.GetStr(u"account_code"_s));
    AppendTextElement(call, debtor, u"section"_s, body.GetStr(u"section_code"_s));
    const TXMLNode security = call.XMLDoc.AppendElement(root, u"credi_sec"_s);
    AppendTextElement(call, security, u"qvt_code"_s, body.GetStr(u"security_c"_s));
    const TField &quantity = body.FieldByName(u"quantity"_s);
    // An empty quantity becomes an empty text instead of a number; otherwise the decimal point is
    // passed explicitly, so 12.5 is written as "12.5".
    AppendTextElement(call, security, u"qty"_s,
                      quantity.IsNull() ? QString() : quantity.AsBcd().ToText(u'.'));
}

void TCrediLetterUnloader::LoadBody(TReestrDocCall &call) const
{
    // version, header and operation_ref of the file are the sender's: the reference is ours.
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    // The paths are the elements WriteBody creates, with a slash for each nesting step, and the
    // last argument is the column that receives the value.
    ReadText(call, root, u"letter_code"_s, 1, u"type"_s);
    ReadText(call, root, u"debtor/code"_s, 12, u"debtor_code"_s);
    ReadText(call, root, u"debtor/account"_s, 12, u"account_code"_s);
    ReadText(call, root, u"debtor/section"_s, 17, u"section_code"_s);
    ReadText(call, root, u"credi_sec/qvt_code"_s, 12, u"security_c"_s);
    ReadNumber(call, root, u"credi_sec/qty"_s, u"quantity"_s);
    WriteText(call, MakeOperationReference(call.DocId), u"reference"_s, 0);
}

void TCrediLetterUnloader::InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const
{
    // The select list must keep the order of the insert's columns, since SQL pairs them by
    // position. The reference is built from the target's document, and a source without a body row
    // inserts nothing.
    ExecSQLFmt(u"insert into rc_credi_letter (tranzit_doc_id, reference, type, debtor_code, "
               "account_code, section_code, security_c, quantity) "
               "select :target, :reference, type, debtor_code, account_code, section_code, "
               "security_c, quantity from rc_credi_letter where tranzit_doc_id = :source"_s,
               {{u"target"_s, targetTranzitDocId},
                {u"reference"_s, MakeOperationReference(GetTranzitDocDocId(targetTranzitDocId))},
                {u"source"_s, sourceTranzitDocId}});
}

} // namespace tarn
