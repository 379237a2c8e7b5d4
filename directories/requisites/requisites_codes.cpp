/*
 * Answers each code translation for requisites files by passing its arguments to the matching Dbf
 * function, so a change made there reaches both imports. RequisitesDocKind alone does some work
 * first: it packs the document struct into an import row, the form its counterpart reads.
 */
#include "requisites_codes.h"

#include <ownerlists/dbfimport/dbf_shareholder_import.h>
#include <ownerlists/dbfimport/owner_list_import_row.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The owner lists' DBF import translates the same columns of the same files: its translations
// serve both.

QString RequisitesPersonType(const QString &type)
{
    return DbfPersonType(type);
}

QString RequisitesTaxCategory(const QString &taxType, const QString &type)
{
    return DbfTaxCategory(taxType, type);
}

QString RequisitesNonresidentType(const QString &taxType, const QString &type)
{
    return DbfNonresidentType(taxType, type);
}

QString RequisitesOwnStatus(const QString &type)
{
    return DbfOwnerStatus(type);
}

QString RequisitesPayType(const QString &type)
{
    return DbfPayType(type);
}

// Takes type before taxType, the reverse of RequisitesTaxCategory and RequisitesNonresidentType;
// both are QString, so swapped arguments would still compile.
QString RequisitesTaxType(const QString &type, const QString &taxType)
{
    return DbfTmTaxType(type, taxType);
}

QString RequisitesAccountType(const QString &depoType)
{
    return DbfAccountType(depoType);
}

QString RequisitesDocKind(const TRequisitesDocument &document)
{
    TOwnerListImportRow row;
    row.Set(u"Docum"_s, document.Docum);
    row.Set(u"Country"_s, document.Country);
    row.Set(u"TAX_TYPE"_s, document.TaxType);
    row.Set(u"Ser"_s, document.Series);
    row.Set(u"NNDoc"_s, document.Number);
    row.Set(u"Type"_s, document.Type);
    // An invalid date leaves Where1 unset; a valid one is passed as text, the 5th of March
    // beginning with "05.03".
    if (document.Issued.isValid())
        row.Set(u"Where1"_s, document.Issued.toString(u"dd.MM.yyyy"_s));
    return DbfDocumentKind(row);
}

QString RequisitesDocKindName(const QString &docum, const QString &docKind)
{
    return DbfDocumentName(docum, docKind);
}

} // namespace tarn
