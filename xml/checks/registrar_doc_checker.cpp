/*
 * Decides whether the party named in a registrar's XML document is the expected transit
 * participant. TRegistrarXmlDocChecker copies the party's name, OGRN, account and registration
 * documents out of the XML when it is made. Its Check then builds a TPersonCheckSettings, which
 * reads the participant's directory entry through the calling thread's data module, and hands the
 * copied values to CheckPerson. Directory fields left blank are not compared, and a participant
 * with nothing to compare gets a warning, not a pass. Registration documents are compared by
 * CompareRegDocs, which pairs the two lists with TRegDoc::Matches according to the stored mode.
 */
#include "registrar_doc_checker.h"

#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Not symmetric: a blank field on this side accepts anything, but a blank field in other fails
// against a filled one here. A directory document with only Code "01" matches every document of
// that code, whatever its number, part or date.
bool TRegDoc::Matches(const TRegDoc &other) const
{
    if ((!Code.isEmpty() && Code != other.Code) || (!Number.isEmpty() && Number != other.Number) ||
        (!Part.isEmpty() && Part != other.Part))
        return false;
    return Date.isNull() || Date == other.Date;
}

bool CompareRegDocs(const QList<TRegDoc> &directory, const QList<TRegDoc> &document,
                    TDocCheckMode mode)
{
    switch (mode) {
    case TDocCheckMode::dcExactly: {
        // With equal sizes and one document taken per directory entry, nothing extra can remain in
        // the received list. Two empty lists count as equal.
        if (directory.size() != document.size())
            return false;
        // Each directory document takes the first document's one it matches that is still free.
        QList<bool> taken(document.size(), false);
        for (const TRegDoc &wanted : directory) {
            qsizetype found = -1;
            for (qsizetype i = 0; i < document.size() && found < 0; ++i) {
                if (!taken.at(i) && wanted.Matches(document.at(i)))
                    found = i;
            }
            if (found < 0)
                return false;
            // Marks the document as used, so two identical directory entries need two such
            // documents and cannot both be met by one.
            taken[found] = true;
        }
        return !taken.contains(false);
    }
    // Nothing is marked as taken here: one received document may satisfy several directory
    // entries, and extra documents are ignored. An empty directory list passes.
    case TDocCheckMode::dcAllListed:
        for (const TRegDoc &wanted : directory) {
            bool any = false;
            for (const TRegDoc &given : document)
                any = any || wanted.Matches(given);
            if (!any)
                return false;
        }
        return true;
    // Fails when either list is empty, since no pair exists; CheckPerson calls this only with a
    // directory list that has entries.
    case TDocCheckMode::dcAtLeastOne:
        for (const TRegDoc &wanted : directory) {
            for (const TRegDoc &given : document) {
                if (wanted.Matches(given))
                    return true;
            }
        }
        return false;
    case TDocCheckMode::dcNone:
        return true;
    }
    return true;
}

static QString regDocCheckInvalid(const QString &field, const QString &column, const QString &value,
                                  const QString &personCode)
{
    // The four-argument arg() replaces the places in one pass, so a percent sign inside the stored
    // value is not taken for another place.
    return u"Неверное значение поля \"%1\"\r\n(tranzit_contragents::%2) - \"%3\" для участника "
           "\"%4\""_s.arg(field, column, value, personCode);
}

TPersonCheckSettings::TPersonCheckSettings(const QString &personCode, int checkKind,
                                           const QString &checkCaption)
    : m_personCode(personCode)
    , m_checkKind(checkKind)
    , m_checkCaption(checkCaption)
{
    // Declared outside the block because the documents query needs the id after the first query's
    // slot has gone out of scope.
    int contragentId = 0;
    {
        TQuerySlot row;
        row.Open(u"select check_type_name, check_type_doc, name, ogrn, tranzit_contragent_id "
                 "from tranzit_contragents where person_code = :code"_s,
                 {{u"code"_s, personCode}});
        // An unknown participant keeps the defaults: m_found false, both modes "none" and empty
        // lists. The documents and accounts are not queried.
        if (IsEmptyDS(row.Query()))
            return;
        m_found = true;
        // Both modes are stored as "1", "2", "3" for the checks and "0" for none.
        const auto mode = [&row, &personCode](const QString &column, const QString &field) {
            const QString value = row->GetStr(column).trimmed();
            // The position in this list is the enum value, so its order must stay that of
            // TNameCheckMode and TDocCheckMode: "2" gives 1, which is ncIgnoreCase or dcAllListed,
            // and "0" gives 3, the "none" of both. Any other text, a blank one included, gives -1
            // and throws.
            const int index = QStringList{u"1"_s, u"2"_s, u"3"_s, u"0"_s}.indexOf(value);
            if (index < 0)
                throw Exception(regDocCheckInvalid(field, column, value, personCode));
            return index;
        };
        m_nameMode = TNameCheckMode(mode(u"check_type_name"_s,
                                         u"Способ проверки наименования участника транзита"_s));
        m_docMode = TDocCheckMode(
            mode(u"check_type_doc"_s, u"Варианты проверки информации о документах"_s));
        m_name = row->GetStr(u"name"_s).trimmed();
        m_ogrn = row->GetStr(u"ogrn"_s).trimmed();
        contragentId = row->GetInt(u"tranzit_contragent_id"_s);
    }
    {
        TQuerySlot docs;
        docs.Open(u"select doc_type, doc_num, doc_ser, doc_date from person_reg_docs "
                  "where person_id = :id and person_type = 'DC'"_s,
                  {{u"id"_s, contragentId}});
        PreScan(&docs.Query());
        while (Scan(docs.Query())) {
            const TField &date = docs->FieldByName(u"doc_date"_s);
            // Filled by position, so the doc_ser column becomes Part. A null date becomes a null
            // QDate, which Matches reads as "any date".
            m_regDocs << TRegDoc{docs->GetStr(u"doc_type"_s).trimmed(),
                                 docs->GetStr(u"doc_num"_s).trimmed(),
                                 docs->GetStr(u"doc_ser"_s).trimmed(),
                                 date.IsNull() ? QDate() : date.AsDateTime().date()};
        }
    }
    TQuerySlot accounts;
    accounts.Open(u"select tca.account_code from tranzit_contragents tc "
                  "inner join tranzit_contragent_accounts tca "
                  "on tc.tranzit_contragent_id = tca.tranzit_contragent_id "
                  "where tc.person_code = :code"_s,
                  {{u"code"_s, personCode}});
    PreScan(&accounts.Query());
    while (Scan(accounts.Query()))
        m_accounts << accounts->GetStr(u"account_code"_s).trimmed();
}

bool TPersonCheckSettings::CanCheck() const
{
    if (!m_found)
        return false;
    // The OGRN has no mode of its own, so a filled one is enough. A name or documents count only
    // while their check is switched on.
    if ((m_nameMode != TNameCheckMode::ncNone && !m_name.isEmpty()) || !m_ogrn.isEmpty() ||
        (m_docMode != TDocCheckMode::dcNone && !m_regDocs.isEmpty()))
        return true;
    // Accounts alone: the sender check compares them from one code on; the own-organisation
    // check compares none, so they give it nothing to check.
    return m_checkKind == 0 && !m_accounts.isEmpty();
}

TRegistrarDocErrors TPersonCheckSettings::CheckPerson(const QString &name, const QString &ogrn,
                                                      const QString &accountId,
                                                      const QList<TRegDoc> &regDocs) const
{
    // Starts as passed, and each filled directory field can only turn it to false. An entry with
    // nothing to compare therefore still holds true here, which is why CanCheck is asked before
    // passed below.
    bool passed = true;
    if (m_found) {
        if (!m_name.isEmpty()) {
            switch (m_nameMode) {
            case TNameCheckMode::ncExact:
                passed = passed && m_name == name;
                break;
            case TNameCheckMode::ncIgnoreCase:
                passed = passed && m_name.compare(name, Qt::CaseInsensitive) == 0;
                break;
            case TNameCheckMode::ncPart:
                // The directory's name has to occur inside the document's, not the other way
                // round: "North" accepts "NORTH Trade", while "North Trade" does not accept
                // "North".
                passed = passed && name.toLower().contains(m_name.toLower());
                break;
            case TNameCheckMode::ncNone:
                break;
            }
        }
        if (!m_ogrn.isEmpty())
            passed = passed && m_ogrn == ogrn;
        // With the mode dcNone this returns true, so stored documents have no effect on the
        // result.
        if (!m_regDocs.isEmpty())
            passed = passed && CompareRegDocs(m_regDocs, regDocs, m_docMode);
        // One account equal to the document's, ignoring case, is enough. A document without an
        // account fails against a list of filled ones.
        if (m_checkKind == 0 && !m_accounts.isEmpty()) {
            bool known = false;
            for (const QString &account : m_accounts)
                known = known || account.compare(accountId, Qt::CaseInsensitive) == 0;
            passed = passed && known;
        }
    }
    TRegistrarDocErrors result;
    // Only logs and goes on: CanCheck is false for an unknown participant, so the caller also gets
    // the warning below.
    if (!m_found) {
        WriteLog(u"Участник транзита «%1» не найден в справочнике «Участники транзита»: "
                 "проверка «%2» не выполнялась, отправитель документа не проверен"_s.arg(
                     m_personCode, m_checkCaption));
    }
    if (!CanCheck()) {
        // The numbers are the severity and then the kind: 1 is a warning here, 0 below is a pass
        // and 2 is the error for an unrecognised sender. The kind is 1 in every branch.
        result.AddError(u"Для «%1» не заполнены поля справочника «Участники транзита», "
                        "участвующие в проверке «%2». Проверка правильности предоставленной "
                        "информации о «%1» не производилась"_s.arg(m_personCode, m_checkCaption),
                        1, 1);
    } else if (passed) {
        result.AddError({}, 0, 1);
    } else if (m_checkKind != 0) {
        result.AddError(u"Получен документ, не относящийся к Вашей организации"_s, 1, 1);
    } else {
        QString text = u"Отправитель «%1» не является зарегистрированным лицом"_s.arg(m_personCode);
        if (!accountId.isEmpty())
            text += u" по счету «"_s + accountId + u'»';
        result.AddError(text, 2, 1);
    }
    return result;
}

TRegistrarXmlDocChecker::TRegistrarXmlDocChecker(const TXMLDocHelper &doc,
                                                 const QString &personCode,
                                                 const QString &checkCaption, int checkKind)
    : m_personCode(personCode)
    , m_checkCaption(checkCaption)
    , m_checkKind(checkKind)
{
    // Documents are gathered from every account_holder under the root, while the name and OGRN
    // below come from a single lookup each.
    const TXMLNode root = doc.GetDocumentElement();
    // The registration documents are those of the account holders right under the root.
    for (TXMLNode holder = root.FirstChildElement(); holder; holder = holder.NextSiblingElement()) {
        if (holder.NodeName() != u"account_holder"_s)
            continue;
        for (TXMLNode reg = holder.FirstChildElement(); reg; reg = reg.NextSiblingElement()) {
            if (reg.NodeName() != u"entity_reg_dtls"_s)
                continue;
            const TXMLNode date = doc.SelectNode(reg, u"date_of_incorporation"_s, false, 1);
            // Format "2" names the document's type entity_reg_doc_code, the later formats
            // entity_reg_doc_type_code: a document of either is compared by its type.
            QString code = doc.GetNodeValue(reg, u"reg_doc_type/entity_reg_doc_code"_s, false);
            if (code.isEmpty())
                code = doc.GetNodeValue(reg, u"reg_doc_type/entity_reg_doc_type_code"_s, false);
            // A missing date is stored as a null QDate; it fails only against a directory document
            // that has a date.
            m_regDocs << TRegDoc{code, doc.GetNodeValue(reg, u"reg_num"_s, false),
                                 doc.GetNodeValue(reg, u"reg_doc_part"_s, false),
                                 date ? TXMLDocHelper::GetNodeDate(date) : QDate()};
        }
    }
    // A missing element gives an empty text instead of an error, which then fails against a filled
    // directory field.
    const auto text = [&doc, &root](const QString &path) {
        const TXMLNode node = doc.FindNode(root, path);
        return node ? node.Text() : QString();
    };
    m_name = text(u"account_holder/name"_s);
    m_ogrn = text(u"account_holder/ogrn"_s);
    m_accountId = text(u"account_dtls/account_id/id"_s);
}

TRegistrarDocErrors TRegistrarXmlDocChecker::Check() const
{
    // The directory is read anew at each call, so a changed entry takes effect without making a
    // new checker. An invalid stored mode throws from here.
    const TPersonCheckSettings settings(m_personCode, m_checkKind, m_checkCaption);
    return settings.CheckPerson(m_name, m_ogrn, m_accountId, m_regDocs);
}

} // namespace tarn
