#pragma once

#include "registrar_doc_errors.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarn {

class TXMLDocHelper;

// The comparison of the party a received registrar document names (its account holder: name,
// OGRN, personal account, state registration documents) with the participant's entry in the
// transit participants directory (tranzit_contragents, its accounts and its registration
// documents, person_reg_docs of person_type 'DC'). The sender check (kind 0) compares the
// account too; the own-organisation check (kind 1) does not. Calling thread's data module;
// values bound.

// One state registration document; a null date is "none".
struct TRegDoc
{
    QString Code;
    QString Number;
    QString Part;
    QDate Date;

    // Whether this directory document describes the document's one: each filled field equal
    // (texts exactly), and the date equal when the directory has one.
    bool Matches(const TRegDoc &other) const;
};

// How the directory's documents must appear among the document's; the values in the order of
// their stored codes "1", "2", "3" and "0" (check_type_doc), as TNameCheckMode's (check_type_name).
enum class TDocCheckMode : quint8 { dcExactly, dcAllListed, dcAtLeastOne, dcNone };
// How the directory's name is compared with the document's.
enum class TNameCheckMode : quint8 { ncExact, ncIgnoreCase, ncPart, ncNone };

// Whether the document's documents satisfy the directory's ones in the mode: exactly them (one
// each, nothing more), at least all of them, at least one of them, or anything.
bool CompareRegDocs(const QList<TRegDoc> &directory, const QList<TRegDoc> &document,
                    TDocCheckMode mode);

// What the directory holds for one participant, read when made. An invalid check_type_name or
// check_type_doc throws Exception naming the field, its column, the value and the participant.
class TPersonCheckSettings final
{
public:
    TPersonCheckSettings(const QString &personCode, int checkKind, const QString &checkCaption);

    // Whether the directory holds anything to compare: a name with a name check, an OGRN,
    // documents with a document check, or accounts (see CheckPerson).
    bool CanCheck() const;
    // Exactly one result of kind 1: severity 0 when the party is the participant; a warning
    // when the directory holds nothing to compare or (own-organisation check) the party is
    // another one; an error naming the sender (and the account) otherwise.
    TRegistrarDocErrors CheckPerson(const QString &name, const QString &ogrn,
                                    const QString &accountId, const QList<TRegDoc> &regDocs) const;

    bool Found() const { return m_found; }

private:
    QString m_personCode;
    int m_checkKind = 0;
    QString m_checkCaption;
    bool m_found = false;
    TNameCheckMode m_nameMode = TNameCheckMode::ncNone;
    TDocCheckMode m_docMode = TDocCheckMode::dcNone;
    QString m_name;
    QString m_ogrn;
    QList<TRegDoc> m_regDocs;
    QStringList m_accounts;
};

// The party of a loaded registrar document (paths below its document element), checked against
// the participant personCode. An unreadable date_of_incorporation throws the XML helper's date
// error when made. doc stays the caller's and must outlive the checker.
class TRegistrarXmlDocChecker final
{
public:
    TRegistrarXmlDocChecker(const TXMLDocHelper &doc, const QString &personCode,
                            const QString &checkCaption, int checkKind);

    // The one result of the check.
    TRegistrarDocErrors Check() const;

    const QString &Name() const { return m_name; }
    const QString &Ogrn() const { return m_ogrn; }
    const QString &AccountId() const { return m_accountId; }
    const QList<TRegDoc> &RegDocs() const { return m_regDocs; }

private:
    QString m_personCode;
    QString m_checkCaption;
    int m_checkKind = 0;
    QString m_name;
    QString m_ogrn;
    QString m_accountId;
    QList<TRegDoc> m_regDocs;
};

} // namespace tarn
