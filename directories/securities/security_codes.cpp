/*
 * Finds free codes and writes the directory rows that a new security needs around it.
 * NewIssuerCode collects the issuer codes in use and DrawFreeCode looks for a gap among them;
 * InsertIssuer stores an issuer under the result, and DeleteIssuers removes issuers again by code.
 * EnsureOwnDistributionCentre can be called repeatedly, since it inserts only when the centre is
 * absent.
 */
#include "security_codes.h"

#include <documents/lookups/system_params.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

#include <QRandomGenerator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString DrawFreeCode(const QString &prefix, const QSet<QString> &taken, const TCodeNumberDraw &draw)
{
    static constexpr int codeCount = 10000;
    int number = draw ? draw() : int(QRandomGenerator::global()->bounded(codeCount));
    for (int tried = 0; tried < codeCount; ++tried) {
        const QString candidate = prefix + u"%1"_s.arg(number, 4, 10, QChar(u'0'));
        // The set holds upper case, so the candidate is raised for the comparison only; the code
        // returned keeps the prefix as it was given.
        if (!taken.contains(candidate.toUpper()))
            return candidate;
        // A draw of 9998 tries 9998, 9999, 0001, 0002 and so on; 0000 is tried only when it is the
        // number drawn.
        number = number >= codeCount - 1 ? 1 : number + 1;
    }
    return {};
}

QString NewIssuerCode(const TCodeNumberDraw &draw)
{
    // One query for the codes taken rather than one per candidate.
    QSet<QString> taken;
    TQuerySlot slot;
    TQVTQuery &codes =
        slot.Open(u"select person_code from issuers where upper(person_code) like 'ISSR%'"_s);
    for (codes.First(); !codes.Eof(); codes.Next())
        taken.insert(codes.FieldByName(u"person_code"_s).AsString().trimmed().toUpper());
    codes.Close();
    return DrawFreeCode(u"ISSR"_s, taken, draw);
}

QString InsertIssuer(const QString &name, const TCodeNumberDraw &draw)
{
    if (name.trimmed().isEmpty())
        return {};
    const QString code = NewIssuerCode(draw);
    if (code.isEmpty())
        return {};
    ExecSQLFmt(u"insert into issuers (person_code, short_name) values (:code, :name)"_s,
               {{u"code"_s, code}, {u"name"_s, name}});
    return code;
}

void DeleteIssuers(const QStringList &codes)
{
    for (const QString &code : codes)
        ExecSQLFmt(u"delete from issuers where person_code = :code"_s, {{u"code"_s, code}});
}

void EnsureOwnDistributionCentre()
{
    TQuerySlot slot;
    TQVTQuery &centre = slot.Open(
        u"select distribution_center from distribution_centers where distribution_center = 'SLF'"_s);
    const bool exists = !centre.IsEmpty();
    centre.Close();
    if (exists)
        return;
    const QString own = GetOwnCode();
    const QVariant name = GetSQLValueFmt(
        u"select short_name from q_deponents where person_code = :code"_s, {{u"code"_s, own}});
    // A result that is not a string, such as an invalid QVariant, gives an empty name, and the
    // centre is entered all the same.
    const QString shortName = name.typeId() == QMetaType::QString ? name.toString() : QString();
    ExecSQLFmt(u"insert into distribution_centers (distribution_center, person_code, name) "
               "values ('SLF', :code, :name)"_s,
               {{u"code"_s, own}, {u"name"_s, shortName}});
}

} // namespace tarn
