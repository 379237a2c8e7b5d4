#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;

namespace tarn {

class TDataSet;
class TDBCodeEdit;
class TQVTADOClientDataSet;

// What both page versions' party frames of registrar instructions do with their row of
// pg_person_dtl_info: the person types they accept, how the row is read under the person
// type's prefixed column names, how a new one starts and how the contragents directory's data
// is taken over into it. GUI thread.

// Throws Exception "<frame>.Open: неизвестный тип лица '<type>'" unless personType is one of
// "S", "R", "D", "C": the type becomes part of column names.
void CheckPartyPersonType(const QString &frame, const QString &personType);

// Opens the party of personType of the transit document version (keyed by person_dtl_id,
// written to pg_person_dtl_info). Each column of prefixed is read as "<type>_<column>" (the
// page's rules tell the parties apart by these names), then the columns of plain as they are.
// personType must have passed CheckPartyPersonType.
void OpenPartyRow(TQVTADOClientDataSet &party, int tranzitDocId, const QString &personType,
                  const QStringList &prefixed, const QStringList &plain);

// Appends the party's row: its version, person type and a key drawn from the counter. The row
// is left in insert state.
void AppendPartyRow(TQVTADOClientDataSet &party, int tranzitDocId, const QString &personType);

// Takes the directory's data of a contragent over: reads columns (a select list over
// contragents "c" and its identity document kind "dt" of docum_types) of the contragent of
// the code, bound, and copies them into party by field name, except the fields of except.
// Answers the contragent's kind as stored (f_or_p, trimmed), or nullopt when the directory has
// no contragent of that code (party is left alone).
std::optional<QString> TakeOverContragent(TDataSet &party, const QString &columns,
                                          const QString &code, const QStringList &except = {});

// The person code box over the contragents directory and the account type box over the
// association's account types (with its name edit), as both frames show them.
void SetupPartyCodeLookup(TDBCodeEdit &code);
void SetupAccountTypeLookup(TDBCodeEdit &accountType, QLineEdit *nameEdit, const QString &caption);

} // namespace tarn
