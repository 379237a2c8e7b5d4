#pragma once

#include <QDate>
#include <QString>

namespace tarn {

// The translations of the codes of owners' requisites files (columns Type, TAX_TYPE, Depo_Type,
// docum) into the workstation's codes. Texts are compared exactly; an empty answer leaves the
// target empty. Pure functions; any thread.

// "LEGL" for Type "2", "INDV" otherwise.
QString RequisitesPersonType(const QString &type);
// The owner's tax category (the shareholder's tax status) from TAX_TYPE and Type.
QString RequisitesTaxCategory(const QString &taxType, const QString &type);
// The non-resident type from TAX_TYPE and Type.
QString RequisitesNonresidentType(const QString &taxType, const QString &type);
// The codes of the bank's owner list: owner status, payment type, tax type.
QString RequisitesOwnStatus(const QString &type);
QString RequisitesPayType(const QString &type);
QString RequisitesTaxType(const QString &type, const QString &taxType);
// The depo account type from Depo_Type ("01" when unknown).
QString RequisitesAccountType(const QString &depoType);

// The identity-document columns of a row.
struct TRequisitesDocument
{
    QString Docum;   // docum: the kind of the file's own list
    QString Country; // Country, alpha-3
    QString TaxType; // TAX_TYPE
    QString Series;  // Ser
    QString Number;  // NNDoc
    QString Type;    // Type
    QDate Issued;    // Where1; invalid when empty or unreadable
};

// The document kind (doc_type) of the row's document.
QString RequisitesDocKind(const TRequisitesDocument &document);
// The document's name (doc_type_name) for the kinds that carry one, else empty.
QString RequisitesDocKindName(const QString &docum, const QString &docKind);

} // namespace tarn
