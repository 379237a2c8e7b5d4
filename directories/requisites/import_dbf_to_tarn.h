#pragma once

#include "field_mapping.h"

#include <ownerlists/dbfimport/dbf_shareholder_import.h>

#include <QString>

namespace tarn {

class TDataSet;

// Turns one row of a file of owners' requisites (the source, read by column name without
// regard to case) into the workstation's rows: an owner of the owner directory with its
// phone, identity document, depo account and bank requisites, or a shareholder of an order-62
// owner list with its phone, document, bank requisites and tax exemption. The caller positions
// the source and the owner or shareholder row; the rows appended here get their keys from the
// counter list. Lives for one import; the thread of the data sets' connection.
//
// Each value of an owner's rows that does not go in as read (a text cut to its field, a date
// that does not read) is named in the action log (ShowLogLine) with the owner, the field and
// the value as read. Values of another type than their field's throw the data set's error.
class TImportDbfToTarn final
{
public:
    TImportDbfToTarn();

    // The payee of bank requisites is filled from the row's name (the owner-list import turns
    // it off by its check box).
    bool FillPayeeName = true;
    // The shareholders' bank requisites are currency requisites (a file of those).
    bool CurrencyRequisites = false;

    // The owner directory. ImportOwner edits and posts the owner row; the others append and
    // post their rows under the current owner.
    void ImportOwner(const TDataSet &source, TDataSet &owner);
    void ImportOwnerPhones(const TDataSet &source, TDataSet &phones, const TDataSet &owner);
    void ImportOwnerRegDocs(const TDataSet &source, TDataSet &regDocs, const TDataSet &owner);
    void ImportOwnerAccount(const TDataSet &source, TDataSet &accounts, const TDataSet &owner,
                            TDataSet &bankPropAccounts, TDataSet &bankProps);

    // An order-62 shareholder. ImportShareholder fills the row the caller holds in edit or
    // insert state and posts; ImportShareholderBankProps edits and posts the shareholder.
    void ImportShareholder(const TDataSet &source, TDataSet &shareholder);
    void ImportShareholderPhones(const TDataSet &source, TDataSet &phones,
                                 const TDataSet &shareholder);
    void ImportShareholderRegDocs(const TDataSet &source, TDataSet &regDocs,
                                  const TDataSet &shareholder);
    void ImportShareholderBankProps(const TDataSet &source, TDataSet &shareholder,
                                    TDataSet &bankProps);
    // False when the source has no tax_exempt and tax_doc columns (no exemption data); true
    // otherwise. With tax_exempt "Y" the shareholder's tax_exempt_indicator becomes "Yes" and a
    // non-empty tax_doc is appended to taxExempts as an "OTHR" document. The shareholder is in
    // edit or insert state and its caller posts it.
    bool ImportTaxExemptions(const TDataSet &source, TDataSet &taxExempts, TDataSet &shareholder);

private:
    void fillPayeeName(const TDataSet &source, TDataSet &target,
                       const TImportedValueNotes &notes) const;
    const TDbfShareholderImporter &shareholderImporter();

    TFieldMappingCollection m_ownerFields;
    TFieldMappingCollection m_ownerBankFields;
    TDbfShareholderImporter m_shareholders;
};

// The text of the source row's column (any letter case); empty when the column is missing or
// empty. Numbers read as their digits, dates as "dd.MM.yyyy".
QString RequisitesText(const TDataSet &source, const QString &column);
// The code of the owner's depo account: OwnerID and "_01".
QString RequisitesAccountCode(const TDataSet &source);
// The action-log line of a value of the owner's row (its code as read) that did not go in as
// read.
QString RequisitesValueNoteLine(const QString &owner, const TImportedValueNote &note);
// The country code of an alpha-3 code: "RUS" is "RU", others are looked up in countries on
// the calling thread's connection; empty when none.
QString RequisitesCountry(const QString &alpha3);

} // namespace tarn
