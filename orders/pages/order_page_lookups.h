#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tarn {

class TCustomCodeEdit;

// Lookups the order pages set on their code edits at design.

// A directory lookup over sql with the code and name columns "Код" (20 %) and "Наименование"
// (80 %); the name shows in nameEdit or nameMemo when given.
void SetupCodeLookup(TCustomCodeEdit &edit, const QString &sql, const QString &codeField,
                     const QString &nameField, const QString &dialogCaption,
                     QWidget *nameDisplay = nullptr);

// The basis of an order picked from the directory of bases ("Основания").
void SetupBaseLookup(TCustomCodeEdit &edit);

// A code typed in upper case that no directory holds (an agreement number, a new section):
// the edit looks nothing up and shows no selection button.
void SetupTypedCode(TCustomCodeEdit &edit);

// A lookup narrowed to one person (and account) with bound values: the person's depo accounts,
// the sections of the person's account; only the code column shows.
void SetupAccountsOf(TCustomCodeEdit &edit, const QString &person, const QString &caption);
void SetupSectionsOf(TCustomCodeEdit &edit, const QString &person, const QString &account,
                     const QString &caption);

} // namespace tarn
