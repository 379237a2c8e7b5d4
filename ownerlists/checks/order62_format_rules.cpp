/*
 * Reads a notice's format rules from the database once and then answers from memory which fields a
 * kind of person must leave empty. LoadRules has to run first: until then the four lists are empty
 * and no field counts as not used. The lookups reduce person type and tax status to a kind and
 * filter that kind's list; the dataset variants only fetch and trim the two texts.
 */
#include "order62_format_rules.h"

#include <foundation/data/dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rule columns of the four kinds of person, in kind order (code constants).
static constexpr const char16_t *kFormatRuleColumns[] = {u"jury_res", u"pers_res", u"jury_nres",
                                                         u"pers_nres"};

// The match is exact, so a lower-case "m", an empty text and an unknown letter all give Optional.
// LoadRules trims the code before calling.
TFormatRuleCode TOrder62FormatRules::CodeOf(const QString &code)
{
    if (code == u"M"_s)
        return TFormatRuleCode::Required;
    if (code == u"B"_s)
        return TFormatRuleCode::RequiredInBlock;
    if (code == u"D"_s)
        return TFormatRuleCode::Recommended;
    if (code == u"N"_s)
        return TFormatRuleCode::NotUsed;
    return TFormatRuleCode::Optional;
}

void TOrder62FormatRules::LoadRules(int noticeDocId)
{
    if (noticeDocId == m_noticeDocId)
        return;
    for (auto &rules : m_rules)
        rules.clear();
    // Remembered once the rules are in: a failed read is tried again next time.
    m_noticeDocId = -1;
    if (noticeDocId != -1) {
        TQuerySlot slot;
        // The inner join drops a block that has no database field, and a block mapped to two
        // fields comes back as two rows, hence two rules with one caption.
        TQVTQuery &query = slot.Open(
            u"select af.block_name, af.reg_field_, xf.field_name, xf.table_name, af.jury_res, "
            "af.pers_res, af.jury_nres, af.pers_nres from ol_advice_fields af "
            "inner join xmlpath_rel_field xf on af.block_name = xf.xml_path "
            "where af.doc_id = :doc_id"_s,
            {{u"doc_id"_s, noticeDocId}});
        for (query.First(); !query.Eof(); query.Next()) {
            const QString field = query.GetStr(u"field_name"_s).trimmed();
            const QString caption = query.GetStr(u"reg_field_"_s).trimmed();
            // One row becomes four rules: codes M, O, N, N make the field required for kind 0,
            // optional for 1 and not used for 2 and 3.
            for (size_t kind = 0; kind < m_rules.size(); ++kind) {
                const QString code =
                    query.GetStr(QString::fromUtf16(kFormatRuleColumns[kind])).trimmed();
                m_rules[kind].append({field, caption, CodeOf(code)});
            }
        }
    }
    m_noticeDocId = noticeDocId;
}

// "INDV" with status "2" gives 3, while "LEGL" with an empty status gives 0.
int TOrder62FormatRules::GetPersonKind(const QString &personType, const QString &taxStatus)
{
    const bool resident = taxStatus != u"2"_s;
    if (personType == u"LEGL"_s)
        return resident ? 0 : 2;
    if (personType == u"INDV"_s)
        return resident ? 1 : 3;
    return kUndefinedKind;
}

const QList<TFormatRule> &TOrder62FormatRules::GetRules(int kind) const
{
    if (kind < 0 || kind >= kKinds)
        throw Exception(u"Формат неопределенного типа лица неопределен."_s);
    return m_rules[size_t(kind)];
}

QStringList TOrder62FormatRules::GetNotUsedFields(const QString &personType,
                                                  const QString &taxStatus) const
{
    const int kind = GetPersonKind(personType, taxStatus);
    QStringList fields;
    // Kind 4 has to leave here, because GetRules would throw for it.
    if (kind == kUndefinedKind)
        return fields;
    for (const TFormatRule &rule : GetRules(kind))
        if (rule.Code == TFormatRuleCode::NotUsed)
            fields << rule.FieldName;
    return fields;
}

QStringList TOrder62FormatRules::GetNotUsedFieldsOfOwner(const TDataSet &owner) const
{
    return GetNotUsedFields(owner.FieldByName(u"person_type"_s).AsString().trimmed(),
                            owner.FieldByName(u"tax_category"_s).AsString().trimmed());
}

QStringList TOrder62FormatRules::GetNotUsedFieldsOfShareholder(const TDataSet &shareholder) const
{
    return GetNotUsedFields(
        shareholder.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
        shareholder.FieldByName(u"tax_status_code"_s).AsString().trimmed());
}

bool TOrder62FormatRules::IsAddInfoNotUsed(const TDataSet &shareholder) const
{
    // Compares whole field names, ignoring case since their spelling comes from the database.
    return GetNotUsedFieldsOfShareholder(shareholder).contains(u"add_info"_s, Qt::CaseInsensitive);
}

} // namespace tarn
