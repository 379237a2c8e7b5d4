#pragma once

#include <QString>

#include <initializer_list>

class QWidget;

namespace tarn {

class TCustomCodeEdit;
class TDataSet;
struct TRegistrarSecurity;

// What the four pages of registrar instructions and requests share: their issuer and security
// lookups, the copy of a security's data into the body row, the description shown under the
// security code, the colour of optional pairs of boxes and the height of a page's panels. GUI
// thread.

// The issuers of the version-2 pages: those with securities at the receiving registrar when it
// is known, else every issuer; the code shown is the issuer's registration code (fcsm_code).
void SetupRegistrarIssuerLookup(TCustomCodeEdit &edit, const QString &receiver);
// The securities of the version-2 pages, narrowed to the issuer whose registration code is
// given (empty: not narrowed); oneIssuer asks for that issuer's securities only (a request),
// otherwise the issuers of that code (an instruction).
void SetupRegistrarSecurityLookup(TCustomCodeEdit &edit, const QString &issuerFcsmCode,
                                  bool oneIssuer);

// The body row's nameField takes the directory's name of the code (sql gives it for the bound
// ":code") when it differs; unknownText, when given, stands for a code the directory lacks.
// Nothing on a read-only page or a closed row.
void TakeDirectoryName(TDataSet &body, const QString &nameField, const QString &sql,
                       const QString &code, bool readOnly, const QString &unknownText = {});
// The issuer's name under its registration code (version 2) into issuer_name.
void TakeIssuerName(TDataSet &body, const QString &issuerFcsmCode, bool readOnly);

// Version 1: the issuers of the receiving registrar's securities (every issuer when it is not
// known), by their depository code.
void SetupIssuersOfRegistrar(TCustomCodeEdit &edit, const QString &receiver);

// The body row takes the directory's data of the security (registration, nominal, kind,
// category, ISIN, the kind's name) when they differ, as texts, from the stored ones, so that
// opening a document whose security did not change marks nothing. table is the body table
// (a code constant); true when the row was written.
bool CopyRegistrarSecurityData(TDataSet &body, const QString &table, int tranzitDocId,
                               const QString &securityCode);
// The security as the body row of a version-2 page holds it.
TRegistrarSecurity RegistrarSecurityOfRow(const TDataSet &body);

// Version 1: the kind and registration of the security (with the nominal on an instruction).
QString InstructionSecurityText(const TDataSet &body);
QString RequestSecurityText(const TDataSet &body);

// Boxes that are filled together (an amount and its currency, a fraction's two parts): all
// in the required colour while any of them has text, else in the window colour.
void PaintFilledTogether(std::initializer_list<QWidget *> boxes);
// Whether any of the boxes has text.
bool AnyHasText(std::initializer_list<QWidget *> boxes);

// The height of the visible widgets lying directly in panel's layout, with the layout's
// spacing and margins: what the page needs to show them.
int VisibleContentHeight(const QWidget &panel);

// The caption of a request's counterparty and the message of its missing documents, by the
// operation confirmed ("DELI" the securities are credited to it, "RECE" debited from it).
struct TCounterpartyTexts
{
    QString Caption;
    QString MinCountMessage;
};
TCounterpartyTexts CounterpartyTexts(const QString &operation);

// The warning of an additional information text with angle brackets that is no well-formed
// XML fragment; empty when the text passes.
QString AddInfoWarning(const QString &addInfo);

} // namespace tarn
