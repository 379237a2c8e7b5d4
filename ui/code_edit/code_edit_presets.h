#pragma once

#include <QString>
#include <QVariantMap>

class QLineEdit;
class QWidget;

namespace tarn {

class TCheckCollection;
class TCodeEdit;
class TCustomCodeEdit;
class TDBCodeEdit;

// Ready-made lookups of the code edits for the directories many forms share: securities, the
// dictionaries of the registrars' and depositories' association, and counterparties. Each sets
// the edit's SQL (values bound), dialog title, not-found text and columns, so every form shows
// these lookups alike. GUI thread only.

// A securities lookup: columns, captions and SetSecuritiesSQL with the same arguments.
// extraCondition is an SQL fragment of the caller's code ("and ..."); values it needs go in
// extraArgs as ":name" parameters.
void SetupSecurityCodeEdit(TCustomCodeEdit &edit, bool limitToGroup07,
                           const QString &extraCondition, int settlPlaceId,
                           const QVariantMap &extraArgs = {});
// Only the securities SQL: those in use at the settlement place when it has any, otherwise
// all securities; then the current code is looked up again.
void SetSecuritiesSQL(TCustomCodeEdit &edit, bool limitToGroup07, const QString &extraCondition,
                      int settlPlaceId, const QVariantMap &extraArgs = {});

// A lookup of a code and its name: the two columns, their captions ("Код" and captionName) and
// the dialog's title; the name of the chosen code is shown in nameEdit when one is given.
void SetupCodeNameLookup(TCustomCodeEdit &edit, const QString &fieldCode,
                         const QString &fieldName, const QString &dialogCaption,
                         QLineEdit *nameEdit = nullptr,
                         const QString &captionName = QStringLiteral("Наименование"));

// A lookup of depositors by code with their short names ("Депонент не найден" when unknown);
// the chosen one's name is shown in nameEdit.
void SetupDepositorLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit,
                          const QString &dialogCaption);

// The countries (code and Russian name), looked up in their directory.
void SetupCountryLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit);
// The regions (code and name), looked up in their directory.
void SetupRegionLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit);
// The organisational legal forms of a legal entity: the display values of 'org_legal_form'.
void SetupOrgLegalFormLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit);

// Makes the edit wide enough for a code of its full length ("QVT000000000" at 12 characters)
// beside its button, so that no code shows scrolled with its first characters out of sight.
void FitCodeEditToItsCodes(TCustomCodeEdit &edit);

// The counterparties a depositor works with: the depository itself ("QVT000000000") sees its
// branches and entrustors, any other depositor the investors too.
void SetupContragentCodeEdit(TCodeEdit &edit, const QString &depositorCode);
void SetupContragentDBCodeEdit(TDBCodeEdit &edit, const QString &depositorCode);

// Lookups of the association's dictionaries over a view of their values in use.
class TCodeEditUtilBase
{
public:
    virtual ~TCodeEditUtilBase() = default;
    // The view of the dictionary values; a code constant.
    virtual QString DictViewName() const = 0;
};

// The association dictionaries' lookups over v_partad_dicts. Stateless; the data module's
// cache keeps IsNameRequired's answers.
class TCodeEditUtil : public TCodeEditUtilBase
{
public:
    QString DictViewName() const override;

    // Makes edit a lookup of dictionary dictId (its values in display order), nameEdit the edit
    // that shows the value's name, and adds the directory check of edit to checks. With
    // nameFieldEdit, the control of the name in words beside it, UpdateNameEdit runs for it.
    // Each call configures the edit anew.
    void SetupPartadCodeEdit(TCheckCollection &checks, TDBCodeEdit &edit,
                             const QString &checkCaption, const QString &dictId,
                             const QString &dialogCaption, QLineEdit *nameEdit,
                             QWidget *nameFieldEdit) const;
    // Ties the name field to the code edit's value (the forms run it whenever the code changes):
    // a value whose name is not fixed requires the name in words; any other value leaves the
    // name field disabled and empty. Nothing while the edit is bound to no dataset.
    void UpdateNameEdit(TCheckCollection &checks, TDBCodeEdit &edit, const QString &dictId,
                        QWidget *nameFieldEdit) const;

    // The value of the dictionary is not fixed: the user must give its name in words. The
    // answer for a dictionary and code is read once per connection and kept for the run.
    bool IsNameRequired(const QString &dictId, const QString &code) const;
    // The name of the value; empty for an empty code, an unknown one or an ambiguous one.
    QString GetDisplayValue(const QString &dictId, const QString &code) const;
};

// The program's one TCodeEditUtil.
TCodeEditUtil &CodeEditUtil();

} // namespace tarn
