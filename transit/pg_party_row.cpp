/*
 * Reads, starts and fills a party's row of pg_person_dtl_info for the party frames, and sets up
 * two of their code boxes. The person type has to be checked first because OpenPartyRow joins it
 * into the SQL text; a row is then read or appended, and TakeOverContragent can lay directory data
 * over it. Nothing is kept here between calls: the dataset passed in carries all the state.
 */
#include "pg_party_row.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void CheckPartyPersonType(const QString &frame, const QString &personType)
{
    // The comparison is exact, so a lower-case "s" or an empty type throws.
    static const QStringList personTypes{u"S"_s, u"R"_s, u"D"_s, u"C"_s};
    if (!personTypes.contains(personType))
        throw Exception(u"%1.Open: неизвестный тип лица '%2'"_s.arg(frame, personType));
}

void OpenPartyRow(TQVTADOClientDataSet &party, int tranzitDocId, const QString &personType,
                  const QStringList &prefixed, const QStringList &plain)
{
    QStringList renamed;
    QStringList columns;
    // Builds two lists in step. For type "S" and a column "name", renamed gains the pair "name",
    // "S_name" and the select list gains "name as S_name"; the pairs give the dataset the stored
    // name behind each alias.
    for (const QString &column : prefixed) {
        const QString name = personType + u'_' + column;
        renamed << column << name;
        columns << column + u" as "_s + name;
    }
    columns << plain;
    party.Close();
    party.RenamedFields = renamed;
    party.SetUpdateTable(u"pg_person_dtl_info"_s);
    party.Params().Clear();
    party.SetParam(u"tranzit_doc_id"_s, tranzitDocId);
    party.SetParam(u"person_type"_s, personType);
    // The column names are the callers' constants and the checked person type.
    party.OpenSQL(u"select "_s + columns.join(u", "_s) +
                      u" from pg_person_dtl_info where tranzit_doc_id = :tranzit_doc_id and "
                      "person_type = :person_type"_s,
                  DU()->Connection(), {u"person_dtl_id"_s});
}

void AppendPartyRow(TQVTADOClientDataSet &party, int tranzitDocId, const QString &personType)
{
    party.Append();
    party.FieldByName(u"tranzit_doc_id"_s).SetValue(tranzitDocId);
    party.FieldByName(u"person_type"_s).SetValue(personType);
    // The key is drawn while the row is still being filled, so person_dtl_id is known before the
    // row is posted.
    party.FieldByName(u"person_dtl_id"_s)
        .SetValue(GetCounterList(DU()->Connection()).NextId(u"person_dtl_id"_s));
}

std::optional<QString> TakeOverContragent(TDataSet &party, const QString &columns,
                                          const QString &code, const QStringList &except)
{
    // The query below is a reference obtained from this slot, so the slot has to live until the
    // last field is read.
    TQuerySlot slot;
    // The select list is the callers' constant.
    TQVTQuery &directory = slot.Open(
        u"select c.f_or_p as contragent_kind, "_s + columns +
            u" from contragents c left outer join docum_types dt on c.docum_type = dt.docum_type "
            "where c.person_code = :code"_s,
        {{u"code"_s, code}});
    // Empty means that no contragent has the code: through the outer join, one without a matching
    // document type still comes back, with nulls in the "dt" columns.
    if (directory.IsEmpty())
        return std::nullopt;
    // The kind is selected only to be returned, so it joins the exceptions and is not copied into
    // the party.
    CopyRecordExcept(party, directory, QStringList(except) << u"contragent_kind"_s);
    return directory.FieldByName(u"contragent_kind"_s).AsString().trimmed();
}

void SetupPartyCodeLookup(TDBCodeEdit &code)
{
    TCodeEditColumns &columns = code.Columns();
    // Clearing first keeps a repeated setup from listing the columns twice.
    columns.Clear();
    columns.Add({u"person_code"_s, u"Код"_s, -25});
    columns.Add({u"short_name"_s, u"Наименование"_s, -75});
    code.SetCaptionDialog(u"Контрагенты в реестрах/депозитариях"_s);
    code.SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    code.SetSQLText(u"select * from contragents"_s);
}

void SetupAccountTypeLookup(TDBCodeEdit &accountType, QLineEdit *nameEdit, const QString &caption)
{
    TCodeEditColumns &columns = accountType.Columns();
    columns.Clear();
    columns.Add({u"partad_code"_s, u"Код"_s, -20});
    columns.Add({u"display_value"_s, u"Тип счета"_s, -80});
    accountType.SetNameEdit(nameEdit);
    accountType.SetCaptionDialog(caption);
    accountType.SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    // The view holds only the values in use.
    accountType.SetSQLText(u"SELECT partad_code, display_value FROM v_partad_dicts "
                           "where partad_dict_id = 'ACCT' order by display_order"_s);
}

} // namespace tarn
