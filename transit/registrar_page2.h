#pragma once

#include <orders/base_order_view.h>

#include <foundation/dm/index_list.h>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace tarn {

class TCustomCodeEdit;
class TDBBCDStringEdit;
class TDBCodeEdit;
class TOrderBodyTable;
class TfrmBasedInfo;
class TfrmPg_AuthorizationDoc2;

// The issuer, security, quantity and deal boxes both version-2 pages show, over the columns of
// the same names in either body table.
struct TRegistrarSecurityBoxes
{
    TDBCodeEdit *Issuer = nullptr;
    QLineEdit *IssuerName = nullptr;
    TDBCodeEdit *Security = nullptr;
    QLineEdit *SecurityName = nullptr;
    QPlainTextEdit *Description = nullptr;
    QCheckBox *BlockIndicator = nullptr;
    TDBBCDStringEdit *Quantity = nullptr;
    TDBBCDStringEdit *Numerator = nullptr;
    TDBBCDStringEdit *Denominator = nullptr;
    TDBBCDStringEdit *Amount = nullptr;
    TDBCodeEdit *Currency = nullptr;
    QPlainTextEdit *AddInfo = nullptr;
};

// The shared boxes of a version-2 page's form, whose .ui names them alike; the deal amount's
// box has a name of its own on each form.
template <class TForm>
TRegistrarSecurityBoxes RegistrarSecurityBoxesOf(const TForm &form, TDBBCDStringEdit *amount)
{
    return {.Issuer = form.ceIssuerCode,
            .IssuerName = form.edIssuerName,
            .Security = form.ceSecurity,
            .SecurityName = form.edSecurityName,
            .Description = form.mmSecurity,
            .BlockIndicator = form.cbBlockIndicator,
            .Quantity = form.edQuantityBCD,
            .Numerator = form.edNumerator,
            .Denominator = form.edDenominator,
            .Amount = amount,
            .Currency = form.edCurrency,
            .AddInfo = form.mAddInfo};
}

// What the version-2 pages of registrar instructions and requests share: the body row and the
// bases of the transit version the registration page "trz_stnd" published ("TranzitDocId"),
// opened by the page itself (a new row only on an editable document, not put into edit state
// until the user changes it) and written only when the document is saved; the issuer and
// security boxes with the security's description; the encumbrance check box ("Yes"/"No").
// GUI thread.
class TRegistrarPage2 : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRegistrarPage2)

public:
    ~TRegistrarPage2() override;

    static bool AppliesToDocType(TDocType docKind);

    void Cancel() override;
    void Save() override;
    bool IsModified() const override;
    void Close() override;
    void SaveCommitted() override;

    // The bases of the version, written with the document.
    TOrderBodyTable &BasisTable() const { return *m_bases; }
    int TranzitDocId() const { return m_tranzitDocId; }
    // The description of the security under its code, from the body row; the party frames
    // narrow their account lookups to the security.
    void ShowSecurityText();
    TfrmBasedInfo &BasisList() const { return *m_basisList; }

protected:
    // bodyTable: a code constant; oneIssuer: the security lookup asks for the securities of
    // the issuer alone (a request) rather than of the issuers of its code (an instruction).
    TRegistrarPage2(const QString &bodyTable, bool oneIssuer, QWidget *parent);

    // Sets the shared boxes up (lookups, digits, no minus key) and binds them; called once from
    // the page's constructor after setupUi.
    void SetupSecurityBoxes(const TRegistrarSecurityBoxes &boxes);
    // A party frame of the person type in the container (its layout), saved in the order
    // added; and the basis list in its container.
    TfrmPg_AuthorizationDoc2 *AddParty(QWidget *container, const QString &personType);
    void AddBasisList(QWidget *container);
    // The party's document list requires at least one identity document, with the message.
    static void RequireDocuments(TfrmPg_AuthorizationDoc2 &party, const QString &message);
    // Opens the body row, the parties and the bases; a new row gets the transit version and
    // block_indicator "No".
    void OpenRows(int docId);
    // The checks of the parties (all, or those given) and of the basis list.
    void CheckParties(std::initializer_list<TfrmPg_AuthorizationDoc2 *> parties);
    // The issuer's securities and name, the description and the check box, after OpenRows.
    void ShowRows();
    // Puts a browsing body row into edit state; false on a read-only page.
    bool EditBody();
    // The error of a version without any basis, on the basis panel.
    void CheckBasisPresent(QWidget *basisPanel);
    // The pair's boxes are required while either has text.
    static void CheckPair(QWidget *first, const QString &firstCaption, QWidget *second,
                          const QString &secondCaption);
    void CheckAddInfo(QPlainTextEdit *memo);

private:
    void issuerChanged();
    void securityChanged();
    void blockIndicatorClicked(bool checked);

    QString m_bodyTable;
    bool m_oneIssuer = false;
    TOrderBodyTable *m_bases = nullptr; // child
    TfrmBasedInfo *m_basisList = nullptr; // child of its container
    std::vector<std::pair<TfrmPg_AuthorizationDoc2 *, QString>> m_parties; // children
    TIndexList m_indexList;
    TCustomCodeEdit *m_issuer = nullptr;
    TCustomCodeEdit *m_security = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_blockIndicator = nullptr;
    int m_tranzitDocId = 0;
};

// Quantities and fractions are never negative: installed on their boxes, it swallows the
// minus key.
QObject *NoMinusKeyFilter(QObject *owner);

} // namespace tarn
