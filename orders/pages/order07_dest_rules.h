#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace tarn {

class TDataSet;

// The one-corporate-action rule of a destination: every line of every requisite checked since
// the last Reset names the same issuer, security group and security. The first key seen stays
// until Reset, and a mismatch is reported once. A plain value; GUI thread.
class TCheckerRegisterSpecif final
{
public:
    bool Enabled = false;

    // False the first time a line of lines differs from the first key (the current line of
    // lines becomes that key when there is none yet); true otherwise, also once a mismatch has
    // been reported. The cursor of lines is moved.
    bool Check(TDataSet &lines);
    void Reset();

    static QString LineKey(const TDataSet &lines);

private:
    QString m_firstKey;
    bool m_hasFirst = false;
    bool m_mismatch = false;
};

// The rules a payment destination (o_dest_types) sets for the fields of an order 07, its
// requisites and their security lines, read for one destination at a time, with the checks
// that report against them into the syntax checker (level 2), the clearing of forbidden
// values, the uniqueness check and the one-corporate-action rule. A destination that has no
// used row lets every field be filled. Rule letters are kept as read: fields "Y" may, "M" must,
// "N" must not be filled; the issuer also "O" (only with a security group). One instance lives
// from its first use (GetCheckerToDest) until the order-07 page of version 2 closes. GUI thread.
class TCheckerToDest final
{
public:
    TCheckerToDest();
    ~TCheckerToDest();
    Q_DISABLE_COPY_MOVE(TCheckerToDest)

    // Reads the destination's rules when code differs from the current one. A rule letter
    // outside its table throws EInfoException ("Неизвестное значение настройки проверки...");
    // the destination then stays what it was.
    void SetDestination(const QString &code);
    const QString &Destination() const { return m_destination; }
    // Makes group the current security group and reads its rules for the destination (no
    // row: both "Y"); an empty group has none.
    void SetSecurityKind(const QString &group);
    const QString &SecurityKind() const { return m_kind; }
    const QString &SecurityKindName() const { return m_kindName; }

    // The rule letter of a column: the destination's, the effective issuer ("O" read as "Y")
    // and security-code rules, "Y" for any other column.
    QString RuleOfField(const QString &column) const;
    // As RuleOfField, but issuer_code and security_c by the destination's own rules.
    QString HeaderRuleOfField(const QString &column) const;
    QChar EffectiveIssuerRule() const;
    QChar EffectiveSecurityRule() const;
    QChar CodeWordRule() const { return m_codeWord; }
    QChar UniquenessRule() const { return m_unique; }

    // Every check returns false when it reported something; control and page go with the
    // result (null / -1: none).
    bool CheckFieldRule(QChar rule, const QString &value, int pageIndex, QWidget *control,
                        const QString &caption);
    bool CheckFixingDate(const QString &value, QWidget *control);
    bool CheckCorporateCode(const QString &value, QWidget *control);
    bool CheckDepoAccount(const QString &value, QWidget *control);
    bool CheckSection(const QString &value, QWidget *control);
    bool CheckAddInfo(const QString &value, QWidget *control);
    bool CheckSecurity(const QString &value, QWidget *control);
    bool CheckIssuer(const QString &value, QWidget *control);
    bool CheckSecurityKind(const QString &value, QWidget *control);
    bool CheckCodeWord(const QString &depoAccount, QWidget *control);
    // The order's receiver (the editor's parameter "Receiver").
    bool CheckReceiver(const QString &receiver, QWidget *control);
    // One requisite (requisite's current row) and its lines (filtered to it).
    bool CheckRequisiteLines(TDataSet &requisite, TDataSet &lines, QWidget *control);
    // Every requisite with its lines; the lines' filter is put back.
    bool CheckAllRequisites(TDataSet &requisites, TDataSet &lines, QWidget *control);
    bool CheckUniqueness(TDataSet &requisites, TDataSet &lines, QWidget *control);
    // The whole order: clears the forbidden-value flag first.
    bool CheckOrder(TDataSet &order, TDataSet &requisites, TDataSet &lines);
    // Clears what the rules forbid; each line by the rules of its own security group.
    void ClearForbiddenValues(TDataSet &order, TDataSet &requisites, TDataSet &lines);
    // The line's issuer and security code where the effective rules forbid them.
    void ClearForbiddenOfKind(TDataSet &line);

    QString RequiredMessage(const QString &caption) const;
    QString ForbiddenMessage(const QString &caption) const;

    bool ForbiddenFound() const { return m_forbiddenFound; }
    void ResetRegisterSpecif() { m_registerSpecif.Reset(); }
    TCheckerRegisterSpecif &RegisterSpecif() { return m_registerSpecif; }

private:
    struct TRules;
    bool report(const QString &text, QWidget *control, int pageIndex);
    bool checkSecurityDirectory(TDataSet &lines, QWidget *control);
    static QString keyOfLine(const TDataSet &requisite, const TDataSet &lines, QChar unique);

    QString m_destination = QStringLiteral("Не определен");
    // fixing date, corporate code, issuer, group, security, depo account, section, add info
    QChar m_fixDate = u'Y', m_korpCode = u'Y', m_issuer = u'Y', m_issType = u'Y';
    QChar m_iss = u'Y', m_depoAcc = u'Y', m_section = u'Y', m_addInfo = u'Y';
    QChar m_codeWord = u'P', m_unique = u'N';
    QString m_kind;
    QString m_kindName;
    QChar m_kindIssuer = u'Y', m_kindIss = u'Y';
    bool m_forbiddenFound = false;
    TCheckerRegisterSpecif m_registerSpecif;
};

// The program's instance switched to code; made on first use.
TCheckerToDest &GetCheckerToDest(const QString &code);
// The instance, made for an empty destination when there is none.
TCheckerToDest &CheckerToDest();
void FreeCheckerToDest();

// The destination's only in-use security group, else empty.
QString DefaultSecurityKind(const QString &destination);
// Whether the destination admits the group; otherwise description is the group in quotes
// and its name.
bool IsSecurityKindAllowed(const QString &destination, const QString &group,
                           QString &description);
// Rouble requisites: "RUB" admitted; currency requisites: the currency (any but "RUB" when
// currency is empty) admitted.
bool IsCurrencyAllowed(const QString &destination, bool rouble, const QString &currency);
bool IsBalanceAccountAllowed(const QString &prefix);

// Paints control by the rule of column: "M" required, "N" read-only, else editable.
void MarkControl(QWidget *control, const QString &column);
// Issuer rule "O" with group rule "Y": the group edit required exactly when an issuer is given.
void RefreshSecTypeRequired(QWidget *groupEdit, const QString &issuer);

} // namespace tarn
