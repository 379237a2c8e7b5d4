/*
 * Answers questions about transit participants from their stored certificates XML and from SQL
 * tables. The certificate lookups share one path: LoadCerts reads and parses the text, then
 * ForEachCert walks its elements until the visitor has what it wants. Certificates are matched by
 * their exact name, and the first match counts. The account lookup and the certificate subjects
 * use the database alone.
 */
#include "tranzit_contragent_lookups.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCertsDeclaration = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"_s;

// The stored certificates XML parsed; false when the participant has none.
bool LoadCerts(const QString &personCode, TXMLDocHelper &doc)
{
    QString text = GetParticipantCertificatesXML(personCode);
    if (text.trimmed().isEmpty())
        return false;
    // A text stored without the declaration gets it in front before parsing; one that contains it
    // is left as it is.
    if (!text.contains(kCertsDeclaration))
        text.prepend(kCertsDeclaration);
    doc.LoadFromString(text);
    return true;
}

// Calls visit on every "cert" element below the root, in document order, until it says stop.
template <class F> void ForEachCert(const TXMLDocHelper &doc, F visit)
{
    for (TXMLNode cert = doc.GetDocumentElement().FirstChildElement(); cert;
         cert = cert.NextSiblingElement()) {
        // Elements with another name are passed over without asking the visitor, so they cannot
        // end the walk.
        if (cert.NodeName() == u"cert"_s && !visit(cert))
            return;
    }
}

bool DoverInForce(const TXMLDocHelper &doc, TXMLNode dover, const QDate &today)
{
    const QDate issued = DoverTextToDate(doc.GetNodeValue(dover, u"dover_date"_s, false));
    const QDate ends = DoverTextToDate(doc.GetNodeValue(dover, u"dover_end_date"_s, false));
    // A missing date leaves its side open: issued 01.02.2026 without an end date, it is in force
    // on 01.02.2026 and on every later day.
    return (!issued.isValid() || issued <= today) && (!ends.isValid() || ends >= today);
}

} // namespace

QString GetParticipantCertificatesXML(const QString &personCode)
{
    TQuerySlot slot;
    TQVTQuery &rows =
        slot.Open(u"select certificates from tranzit_contragents where person_code = :code"_s,
                  {{u"code"_s, personCode}});
    return rows.Eof() ? QString() : rows.GetValue(u"certificates"_s).toString();
}

QString GetParticipantCertNames(const QString &personCode)
{
    TXMLDocHelper doc;
    if (!LoadCerts(personCode, doc))
        return {};
    QStringList names;
    ForEachCert(doc, [&](TXMLNode cert) {
        names << doc.GetNodeValue(cert, u"name"_s, false);
        return true;
    });
    return names.join(u"\r\n"_s);
}

QString GetParticipantCertKeyId(const QString &personCode, const QString &certName)
{
    TXMLDocHelper doc;
    if (!LoadCerts(personCode, doc))
        return {};
    QString keyId;
    ForEachCert(doc, [&](TXMLNode cert) {
        if (doc.GetNodeValue(cert, u"name"_s, false) != certName)
            return true;
        keyId = doc.GetNodeValue(cert, u"key_id"_s, false).trimmed();
        // Stops at the first certificate of that name, even when its key_id is empty.
        return false;
    });
    return keyId;
}

bool HasValidDover(const QString &personCode, const QString &certName, bool &hasDovers,
                   const QDate &today)
{
    TXMLDocHelper doc;
    if (!LoadCerts(personCode, doc))
        return false;
    TXMLNode found;
    ForEachCert(doc, [&](TXMLNode cert) {
        if (doc.GetNodeValue(cert, u"name"_s, false) == certName)
            found = cert;
        return !found;
    });
    if (!found)
        return false;
    // Set only from here on; the returns above leave the caller's value as it was.
    hasDovers = false;
    bool inForce = false;
    for (TXMLNode child = found.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (child.NodeName() != u"dover"_s)
            continue;
        hasDovers = true;
        // One power in force is enough: of two, one ended 31.12.2025 and one running through 2026,
        // the certificate may sign in March 2026.
        inForce = inForce || DoverInForce(doc, child, today);
    }
    return !hasDovers || inForce;
}

bool FindParticipantByAccount(const QString &accountCode, const QString &reestrCode,
                              QString &errorText, QString &personCode)
{
    errorText.clear();
    QString sql = u"select tc.person_code from tranzit_contragents tc "
                  "inner join tranzit_contragent_accounts tca "
                  "on tc.tranzit_contragent_id = tca.tranzit_contragent_id "
                  "where tca.account_code = :account and "_s;
    QVariantMap binds{{u"account"_s, accountCode}};
    // An account without registry code may hold an empty text or null, and SQL equality does not
    // match null, so both are asked for.
    if (reestrCode.isEmpty()) {
        sql += u"((tca.reestr_code = '') or (tca.reestr_code is null))"_s;
    } else {
        sql += u"tca.reestr_code = :reestr"_s;
        binds.insert(u"reestr"_s, reestrCode);
    }
    QStringList found;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(sql, binds);
        PreScan(&rows);
        while (Scan(rows))
            found << rows.GetValue(u"person_code"_s).toString();
    }
    // Rows are counted, and personCode is written only when there is exactly one. On failure the
    // caller's value stays.
    if (found.size() == 1) {
        personCode = found.first();
        return true;
    }
    errorText = found.isEmpty()
                    ? u"Невозможно определить получателя, не найден участник транзита"_s
                    : u"Невозможно определить получателя, найдено несколько участников транзита"_s;
    // Account 123 with registry AB ends the message with "[123] и кодом реестра [AB]"; without a
    // registry code the second part is empty.
    errorText += u" с указанным лицевым счетом [%1] %2"_s.arg(
        accountCode, reestrCode.isEmpty() ? QString() : u"и кодом реестра ["_s + reestrCode + u']');
    return false;
}

QString GetParticipantValidCertSubjects(const QString &personCode)
{
    QStringList subjects;
    TQuerySlot slot;
    // The current date is joined in as an SQL expression of the database in use, so it cannot be
    // bound as the person code is.
    TQVTQuery &rows = slot.Open(u"select subj from certificates where person_code = :code and "_s +
                                    GetCurrentDateForSQLStatement() +
                                    u" between not_before_private and not_after_private"_s,
                                {{u"code"_s, personCode}});
    PreScan(&rows);
    while (Scan(rows))
        subjects << rows.GetValue(u"subj"_s).toString();
    return subjects.join(u"\r\n"_s);
}

QDate DoverTextToDate(const QString &text)
{
    // Takes "05.03.2026" with blanks around it; a text of another form gives an invalid date.
    return text.trimmed().isEmpty() ? QDate() : QDate::fromString(text.trimmed(), u"dd.MM.yyyy"_s);
}

QString DoverDateToText(const QDate &date)
{
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : QString();
}

} // namespace tarn
