#pragma once

#include <ownerlists/dbfimport/owner_list_import_row.h>

#include <memory>

namespace tarn {

class TDataSet;

// Copies one row of an owner-list file into a shareholder of an owner list and its documents,
// phones, bank requisites and tax exemptions: the columns of the file onto the list's fields,
// with the file's codes (person type, country, tax category, account and document kinds)
// translated. Fields the dataset does not have are skipped. The caller positions the rows.
// The fields it writes are looked up by name once per set of fields of each dataset it is
// given (a file's every row goes into the same few datasets). One thread.
class TDbfShareholderImporter final
{
public:
    TDbfShareholderImporter();
    ~TDbfShareholderImporter();
    Q_DISABLE_COPY_MOVE(TDbfShareholderImporter)

    // When the payee is empty, the owner's name (and the bank branch) is put in.
    bool FillPayeeName = true;
    // The list wants currency requisites (a bank_props row) instead of rouble ones.
    bool CurrencyRequisites = false;

    // The person data into the shareholder, which the caller has in edit or insert and posts.
    void ImportShareholder(const TOwnerListImportRow &row, TDataSet &shareholder) const;
    // The bank requisites: rouble ones into the shareholder row, currency ones as a new row of
    // bankProps; a payment to the depository itself only marks the shareholder. The shareholder
    // is posted.
    void ImportShareholderBankProps(const TOwnerListImportRow &row, TDataSet &shareholder,
                                    TDataSet &bankProps) const;
    // The same for a caller that goes on filling the shareholder: it stays in its edit state
    // unless currency requisites were written (their row follows the posted shareholder).
    void PutShareholderBankProps(const TOwnerListImportRow &row, TDataSet &shareholder,
                                 TDataSet &bankProps) const;
    // The identity document, when the row names one.
    void ImportShareholderRegDocs(const TOwnerListImportRow &row, TDataSet &docs,
                                  const TDataSet &shareholder) const;
    void ImportShareholderPhones(const TOwnerListImportRow &row, TDataSet &phones,
                                 const TDataSet &shareholder) const;
    // False when the file has no tax-exemption columns. The shareholder is in edit.
    bool ImportTaxExemptions(const TOwnerListImportRow &row, TDataSet &exempts,
                             TDataSet &shareholder) const;

private:
    struct TFields;
    // A cache, so filled in const calls.
    std::unique_ptr<TFields> m_fields;
};

// The current row of a data set read as the import reads a file's row: each column's text,
// dates as "yyyy-MM-dd", a null value empty.
TOwnerListImportRow OwnerListImportRowOf(const TDataSet &source);

// The file's codes translated (empty: leave the field empty).
QString DbfPersonType(const QString &type);
QString DbfCountryCode(const QString &alpha3);
QString DbfTaxCategory(const QString &taxType, const QString &type);
QString DbfNonresidentType(const QString &taxType, const QString &type);
QString DbfOwnerStatus(const QString &type);
QString DbfPayType(const QString &type);
QString DbfTmTaxType(const QString &type, const QString &taxType);
QString DbfAccountType(const QString &depoType);
QString DbfDocumentKind(const TOwnerListImportRow &row);
QString DbfDocumentName(const QString &docum, const QString &kind);

} // namespace tarn
