/*
 * Answers which fields a person of a given kind must leave empty under the format rules of one
 * notice. LoadRules reads the rules into one collection per kind of person, and the queries turn a
 * person's type and tax status into a kind and pick out the matching collection's must-be-empty
 * fields. LoadRules has to run first, because the queries use whatever is loaded and an empty
 * collection yields no fields.
 */
#include "order62_format_check.h"

#include <foundation/data/dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rule columns of the four kinds of person, in kind order (code constants).
static constexpr const char16_t *kFormatRuleColumns[] = {u"jury_res", u"pers_res", u"jury_nres",
                                                         u"pers_nres"};

// The match is exact and case-sensitive. An empty or unknown code becomes optional, so it places
// no demand on the field.
static TCheckKind formatRuleKind(const QString &code)
{
    if (code == u"M"_s)
        return TCheckKind::ckRequired;
    if (code == u"B"_s)
        return TCheckKind::ckRequiredInBlock;
    if (code == u"D"_s)
        return TCheckKind::ckRecommended;
    if (code == u"N"_s)
        return TCheckKind::ckMustBeEmpty;
    return TCheckKind::ckOptional;
}

TXMLOrder62FormatCheck::TXMLOrder62FormatCheck()
{
    for (auto &rules : m_rules)
        rules = std::make_unique<TCheckCollection>();
}

TXMLOrder62FormatCheck::~TXMLOrder62FormatCheck() = default;

// Calling it again with the same notice costs nothing, so edits to that notice's rules are not
// picked up until another notice has been loaded. The id -1 means no notice and leaves all
// collections empty.
void TXMLOrder62FormatCheck::LoadRules(int noticeDocId)
{
    if (noticeDocId == m_noticeDocId)
        return;
    for (auto &rules : m_rules)
        rules->Clear();
    // Remembered once the rules are in: a failed read is tried again next time.
    m_noticeDocId = -1;
    if (noticeDocId != -1) {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select af.block_name, af.reg_field_, xf.field_name, xf.table_name, af.jury_res, "
            "af.pers_res, af.jury_nres, af.pers_nres from ol_advice_fields af "
            "inner join xmlpath_rel_field xf on af.block_name = xf.xml_path "
            "where af.doc_id = :doc_id"_s,
            {{u"doc_id"_s, noticeDocId}});
        for (query.First(); !query.Eof(); query.Next()) {
            const QString field = query.GetStr(u"field_name"_s).trimmed();
            const QString caption = query.GetStr(u"reg_field_"_s).trimmed();
            // The kind indexes both the rule columns and m_rules, so their order must agree with
            // the numbers from GetPersonKind. Each row adds one check to every collection.
            for (size_t kind = 0; kind < m_rules.size(); ++kind) {
                const QString code =
                    query.GetStr(QString::fromUtf16(kFormatRuleColumns[kind])).trimmed();
                m_rules[kind]->AddCheck(field, caption, formatRuleKind(code));
            }
        }
    }
    m_noticeDocId = noticeDocId;
}

int TXMLOrder62FormatCheck::GetPersonKind(const QString &personType, const QString &taxStatus)
{
    // Only 2 means non-resident, so an empty status counts as resident. INDV with status 2 gives
    // kind 3, whose rules come from pers_nres.
    const bool resident = taxStatus != u"2"_s;
    if (personType == u"LEGL"_s)
        return resident ? 0 : 2;
    if (personType == u"INDV"_s)
        return resident ? 1 : 3;
    return kUndefinedKind;
}

TCheckCollection &TXMLOrder62FormatCheck::GetRules(int kind) const
{
    // An index outside the collections throws. GetNotUsedFields returns an empty list for an
    // undefined kind before it gets here.
    if (kind < 0 || kind >= int(m_rules.size()))
        throw Exception(u"Формат неопределенного типа лица неопределен."_s);
    return *m_rules[size_t(kind)];
}

QStringList TXMLOrder62FormatCheck::GetNotUsedFields(const QString &personType,
                                                     const QString &taxStatus) const
{
    const int kind = GetPersonKind(personType, taxStatus);
    QStringList fields;
    if (kind == kUndefinedKind)
        return fields;
    const TCheckCollection &rules = GetRules(kind);
    for (int i = 0; i < rules.Count(); ++i) {
        // Items that are not TCustomCheckItem have no kind or field name to read and are skipped.
        const auto *check = dynamic_cast<const TCustomCheckItem *>(&rules.GetItem(i));
        if (check && check->Kind == TCheckKind::ckMustBeEmpty)
            fields << check->FieldName;
    }
    return fields;
}

QStringList TXMLOrder62FormatCheck::GetNotUsedFieldsOfOwner(const TDataSet &owner) const
{
    return GetNotUsedFields(owner.FieldByName(u"person_type"_s).AsString().trimmed(),
                            owner.FieldByName(u"tax_category"_s).AsString().trimmed());
}

// Does the same as the owner variant, but the shareholder dataset keeps type and tax status under
// other field names. Trimming matters because the codes are compared whole.
QStringList TXMLOrder62FormatCheck::GetNotUsedFieldsOfShareholder(const TDataSet &shareholder) const
{
    return GetNotUsedFields(
        shareholder.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
        shareholder.FieldByName(u"tax_status_code"_s).AsString().trimmed());
}

bool TXMLOrder62FormatCheck::IsAddInfoNotUsed(const TDataSet &shareholder) const
{
    // Case is ignored because the field names come from the rule tables, where their spelling may
    // differ.
    return GetNotUsedFieldsOfShareholder(shareholder).contains(u"add_info"_s, Qt::CaseInsensitive);
}

} // namespace tarn
