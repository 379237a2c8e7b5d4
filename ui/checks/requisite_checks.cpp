/*
 * Checks bank requisites, SWIFT codes, depo accounts and whether a security, its income group and
 * its issuer agree. Some functions only answer with a result; the rest add errors to the shared
 * run of SyntaxChecker(), which they neither start nor end. An account's control key is computed
 * from BIK digits, so the combined checks take the BIK first and go no further when it is empty or
 * wrong. The account rules throw a local exception, which CheckAccountNumber turns into the error
 * text.
 */
#include "requisite_checks.h"

#include "check_kind.h"
#include "order_syntax_checker.h"

#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <ui/controls/control_access.h>

#include <QVariantMap>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A failed account check; its message is the error text. Never leaves this file.
class EValidateAccount final : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EValidateAccount"_s; }
};

} // namespace

static const QString &rqZeroAccount()
{
    static const QString zeros(20, u'0');
    return zeros;
}

// True for an empty text too, so callers test emptiness or length themselves. Only ASCII digits
// count; QChar::isDigit would also let digits of other scripts through.
static bool rqAllDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

static bool rqIsLatinCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// errorText is written only on failure. Digits are tested before length: "12a" is reported for its
// letter, not for being short.
bool CheckBIK(const QString &text, QString &errorText)
{
    if (text.isEmpty())
        return true;
    if (!rqAllDigits(text))
        errorText = u"БИК должен состоять из цифр"_s;
    else if (text.size() != 9)
        errorText = u"При заполнении БИК необходимо указать 9 цифр"_s;
    else
        return true;
    return false;
}

// The control key of account over the three key digits: weights 7, 1, 3 repeated, over the
// key digits and the account with its key position (digit 9) taken as 0.
static QChar rqAccountKey(const QString &keyDigits, const QString &account)
{
    // Both inputs must already be digits, three and twenty of them. With key digits 001 and an
    // account of 4 followed by zeros, the nonzero products are 1*3 = 3 and 4*7 = 28, cut to 8; the
    // sum 11 gives 1, times 3 is the key 3. So 40000000300000000000 passes as a settlement account
    // for a BIK ending in 001.
    const QString digits = keyDigits + account.left(8) + u'0' + account.mid(9);
    static constexpr int weights[] = {7, 1, 3};
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += (digits.at(i).digitValue() * weights[i % 3]) % 10;
    return QChar(u'0' + (sum % 10) * 3 % 10);
}

// Returns when the account passes and throws EValidateAccount when it does not. Length and digits
// come first because the key computation and at(8) rely on twenty digits. For BIK 123456789 the
// key digits are 789 for a settlement account and 056 for a correspondent one.
static void rqValidateAccount(const QString &bik, const QString &account, int accountKind,
                              bool checkLast3)
{
    if (account.size() != 20)
        throw EValidateAccount(FormatCheckMessage(
            u"При заполнении номера счета \"%s\" необходимо указать 20 цифр"_s, {account}));
    if (!rqAllDigits(account))
        throw EValidateAccount(
            FormatCheckMessage(u"Номер счета \"%s\" должен состоять из цифр"_s, {account}));
    QString keyDigits;
    if (accountKind == int(TAccountKind::Settlement)) {
        keyDigits = bik.mid(6, 3);
        if (keyDigits.size() < 3)
            return; // the BIK gives no key digits: nothing to compare the key with
    } else if (accountKind == int(TAccountKind::Correspondent)) {
        if (checkLast3 && bik.mid(6, 3) != account.right(3))
            throw EValidateAccount(FormatCheckMessage(
                u"Последние 3 цифры в поле БИК \"%s\" должны совпадать с последними 3 цифрами в "
                "счете \"%s\""_s,
                {bik.mid(6, 3), account.right(3)}));
        keyDigits = u'0' + bik.mid(4, 2);
    } else {
        // A plain Exception, not EValidateAccount, so it passes through the catch in
        // CheckAccountNumber instead of becoming an error text.
        throw Exception(u"неизвестный тип счета"_s);
    }
    // A short or malformed BIK leaves no key to compute: the account cannot pass.
    if (keyDigits.size() < 3 || !rqAllDigits(keyDigits))
        throw EValidateAccount(FormatCheckMessage(
            u"Невозможно проверить контрольный ключ в счете \"%s\": неверно указан БИК"_s,
            {account}));
    if (rqAccountKey(keyDigits, account) != account.at(8))
        throw EValidateAccount(
            FormatCheckMessage(u"Неверно указан контрольный ключ в счете \"%s\""_s, {account}));
}

bool CheckAccountNumber(const QString &bik, const QString &account, int accountKind,
                        bool checkLast3, QString &errorText)
{
    const QString trimmed = account.trimmed();
    if (trimmed.isEmpty() || trimmed == rqZeroAccount())
        return true;
    try {
        rqValidateAccount(bik, trimmed, accountKind, checkLast3);
    } catch (const EValidateAccount &e) {
        errorText = e.Message();
        return false;
    }
    return true;
}

// How the account itself is checked: like a correspondent account (without the last-three rule)
// when the correspondent account is all zeros and the account begins with "4".
static int rqOwnAccountKind(const QString &corrAccount, const QString &account)
{
    return corrAccount == rqZeroAccount() && account.startsWith(u'4')
               ? int(TAccountKind::Correspondent)
               : int(TAccountKind::Settlement);
}

bool CheckBankRequisites(const QString &bik, const QString &corrAccount, const QString &account,
                         int &failedField, QString &errorText)
{
    // The result is read from errorText at the end, so a text left by the caller would count as a
    // failure.
    errorText.clear();
    if (!corrAccount.isEmpty() && corrAccount == account) {
        errorText = u"Значение лицевого и корреспондентского счета не должны совпадать"_s;
        failedField = 1;
        return false;
    }
    if (!CheckBIK(bik, errorText)) {
        failedField = 2;
        return false;
    }
    // Without a BIK there is no key to compute, so both accounts go unchecked, their length and
    // digits included.
    if (!bik.isEmpty()) {
        if (!CheckAccountNumber(bik, corrAccount, int(TAccountKind::Correspondent), true,
                                errorText))
            failedField = 1;
        // A text of its own, because CheckAccountNumber overwrites its output and the
        // correspondent account's error has to stay; the two are joined by a carriage return.
        QString accountText;
        if (!CheckAccountNumber(bik, account, rqOwnAccountKind(corrAccount, account), false,
                                accountText)) {
            if (!errorText.isEmpty())
                errorText += u'\r';
            errorText += accountText;
            failedField = 3;
        }
    }
    return errorText.isEmpty();
}

// The result compares the number of errors before and after, so errors already in the run do not
// matter. The checks can share one text because a failing one writes it anew before it is added.
bool CheckBankRequisiteEdits(QWidget *bikEdit, QWidget *corrAccountEdit, QWidget *accountEdit)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const int before = checker.Results().Count();
    const QString bik = GetTextFromComponent(bikEdit).trimmed();
    const QString corr = GetTextFromComponent(corrAccountEdit).trimmed();
    const QString account = GetTextFromComponent(accountEdit).trimmed();
    QString text;
    if (!CheckBIK(bik, text)) {
        checker.AddError(lvError, text, bikEdit, -1);
    } else if (!bik.isEmpty()) {
        if (!CheckAccountNumber(bik, corr, int(TAccountKind::Correspondent), true, text))
            checker.AddError(lvError, text, corrAccountEdit, -1);
        if (!CheckAccountNumber(bik, account, rqOwnAccountKind(corr, account), false, text))
            checker.AddError(lvError, text, accountEdit, -1);
    }
    return checker.Results().Count() == before;
}

bool CheckSWIFT(const QString &text, QString &errorText)
{
    if (text.isEmpty())
        return true;
    if (text.size() != 8 && text.size() != 11) {
        errorText = u"Поле \"%s\" должно содержать 8 или 11 символов"_s;
        return false;
    }
    const bool valid = std::all_of(text.begin(), text.begin() + 6, rqIsLatinCapital) &&
                       std::all_of(text.begin() + 6, text.end(), [](QChar c) {
                           return rqIsLatinCapital(c) || (c >= u'0' && c <= u'9');
                       });
    if (!valid)
        errorText = u"В поле \"%s\" первые 6 символов должны быть заглавными латинскими буквами, "
                    "остальные заглавными латинскими буквами или цифрами."_s;
    return valid;
}

// The value when some security holds it in column (one of the fixed columns below), else ''.
static QString rqKnownSecurityValue(const char *column, const QString &value)
{
    if (value.isEmpty())
        return {};
    // The column name becomes part of the SQL text, so it has to be a constant of this file; the
    // value goes in as a parameter.
    const QString sql = u"select count(security_c) as cnt from securities where %1 = :value"_s.arg(
        QLatin1StringView(column));
    return GetSQLValueFmt(sql, {{u"value"_s, value}}).toInt() > 0 ? value : QString();
}

bool CheckSecurityGroupIssuer(const QString &securityCode, const QString &incomeGroup,
                              const QString &issuerCode, QWidget *groupControl,
                              QWidget *securityControl)
{
    const QString security = rqKnownSecurityValue("security_c", securityCode);
    const QString group = rqKnownSecurityValue("sec_type_07", incomeGroup);
    const QString issuer = rqKnownSecurityValue("issuer_code", issuerCode);
    // A comparison needs the group, or the security and the issuer together. A group known alone
    // also goes on, and passes at the query because the row that made it known matches again.
    if ((security.isEmpty() && group.isEmpty()) || (group.isEmpty() && issuer.isEmpty()))
        return true;

    QString sql = u"select count(*) as cnt from securities where 1=1"_s;
    QVariantMap args;
    const auto condition = [&sql, &args](const char *text, const QString &name,
                                         const QString &value) {
        if (value.isEmpty())
            return;
        sql += QLatin1StringView(text);
        args.insert(name, value);
    };
    condition(" and (security_c = :security)", u"security"_s, security);
    condition(" and (sec_type_07 = :grp)", u"grp"_s, group);
    condition(" and (issuer_code = :issuer)", u"issuer"_s, issuer);
    // One row has to meet the conditions together; each value existing on some row is not enough.
    if (GetSQLValueFmt(sql, args).toInt() > 0)
        return true;

    if (!security.isEmpty() && !group.isEmpty() && !issuer.isEmpty()) {
        SyntaxChecker().AddError(
            lvError,
            u"В полях \"Код ценной бумаги\", \"Группа ц/б для выплаты доходов\", \"Эмитент\" "
            "введены несоответствующие друг другу значения"_s,
            securityControl, -1);
    } else {
        // Two values are known here. Group and security, or group and issuer, put the error on the
        // group; security and issuer put it on the security.
        const bool hasGroup = !group.isEmpty();
        SyntaxChecker().AddError(
            lvError,
            FormatCheckMessage(
                u"\"%s\" не соответствует указанному \"%s\""_s,
                {hasGroup ? u"Группа ц/б для выплаты доходов"_s : u"Код ценной бумаги"_s,
                 issuer.isEmpty() ? u"Коду ценной бумаги"_s : u"Эмитенту"_s}),
            hasGroup ? groupControl : securityControl, -1);
    }
    return false;
}

bool CheckDepoAccount(const QString &text)
{
    if (text.size() != 12 || !rqIsLatinCapital(text.at(0)) || !rqIsLatinCapital(text.at(1)))
        return false;
    const QString number = text.mid(2, 9);
    if (!rqAllDigits(number))
        return false;
    // The remainder is 0 to 12, so it is one hexadecimal digit, 0 to C. For AB000000025C the
    // number is 25, 25 % 13 = 12 and the check character is C.
    const QChar check = QString::number(number.toLongLong() % 13, 16).toUpper().at(0);
    return text.at(11) == check;
}

bool CheckDepoAccountEdit(QWidget *edit)
{
    // An empty edit passes here although CheckDepoAccount refuses an empty text. The text is taken
    // untrimmed, so a space at either end fails.
    const QString text = GetTextFromComponent(edit);
    if (text.isEmpty() || CheckDepoAccount(text))
        return true;
    SyntaxChecker().AddError(
        lvError, FormatCheckMessage(u"Неверно указан счет депо \"%s\""_s, {text}), edit, 1);
    return false;
}

} // namespace tarn
