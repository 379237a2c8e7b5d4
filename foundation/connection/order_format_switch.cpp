// The shipped catalog's missing rows, the dated switch-overs of order formats and the data fix
// of the start-up check.

#include "schema_version_check.h"

#include <foundation/data/column_info.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// One switch-over: from its date the old descriptors give way to the new ones.
struct TFormatSwitch
{
    const char16_t *Date; // dd.MM.yyyy
    const char16_t *OldIds;
    const char16_t *NewIds;
    const char16_t *Operations; // generic question; null for a fixed text
    const char16_t *Question;   // fixed text (%1: the date); null for the generic one
};

// The switch-overs and the fix work on the order and transit tables; a schema that has not
// (yet) got them has nothing to switch or repair.
static bool switchHasTable(const QString &table)
{
    return TableExists(QSqlDatabase::database(DU()->Connection(), false), table);
}

static QDate switchDate(const char16_t *text)
{
    return QDate::fromString(QString::fromUtf16(text), u"dd.MM.yyyy"_s);
}

static bool switchDescriptorActive(const QString &id)
{
    return GetSQLValueFmt(u"select isactive from order_descriptors where order_desc_id = :id"_s,
                          {{u"id"_s, id.toInt()}})
               .toString() == u"Y"_s;
}

// The id lists are this file's constants, never outside input.
static void switchSetActive(const QString &ids, const QString &active)
{
    ExecSQLFmt(u"update order_descriptors set isactive = :a where order_desc_id in ("_s + ids +
                   u')',
               {{u"a"_s, active}});
}

static QString switchQuestion(const TFormatSwitch &row)
{
    const QString date = QString::fromUtf16(row.Date);
    if (row.Question)
        return LogFormat(QString::fromUtf16(row.Question), date);
    const QString operations = QString::fromUtf16(row.Operations);
    const QString head =
        operations.contains(u',')
            ? u"С %1 в ЖВТ вступают в силу новые форматы для следующих операций \r %2.\r"_s
            : u"С %1 в ЖВТ вступают в силу новый формат %2 операции. "_s;
    return LogFormat(head, date, operations) + u"Произвести переход на новые форматы?"_s;
}

static void switchOne(const TFormatSwitch &row)
{
    if (QDate::currentDate() < switchDate(row.Date))
        return;
    const QString oldIds = QString::fromUtf16(row.OldIds);
    if (!switchDescriptorActive(oldIds.section(u',', 0, 0)))
        return;
    if (!LogYesNoMsg(switchQuestion(row)))
        return;
    const bool had17 = switchDescriptorActive(u"17"_s);
    switchSetActive(oldIds, u"N"_s);
    switchSetActive(QString::fromUtf16(row.NewIds), u"Y"_s);
    // The October 2002 formats replace descriptor 17 by 82 only where 17 was in use.
    if (QString::fromUtf16(row.Date) == u"14.10.2002"_s) {
        if (had17)
            switchSetActive(u"82"_s, u"Y"_s);
        switchSetActive(u"17"_s, u"N"_s);
    }
}

static void switchActivateFrom(const QString &date, int descId)
{
    if (QDate::currentDate() < QDate::fromString(date, u"dd.MM.yyyy"_s))
        return;
    TQuerySlot slot;
    slot.Open(u"select isactive, order_type_id from order_descriptors where order_desc_id = :id"_s,
              {{u"id"_s, descId}});
    if (slot->IsEmpty() || slot->GetStr(u"isactive"_s) != u"N"_s)
        return;
    const QString type = slot->GetStr(u"order_type_id"_s);
    if (!LogYesNoMsgFmt(u"С %1 в ЖВТ вступают в силу новый формат %2 операции. Произвести "
                        u"переход на новые форматы?"_s,
                        nullptr, MB_YESNO | MB_ICONQUESTION, date, type))
        return;
    switchSetActive(QString::number(descId), u"Y"_s);
    ExecSQLFmt(u"update order_codes set in_use = 'Y' where order_type_id = :t"_s, {{u"t"_s, type}});
}

// In the order the switch-overs came; the activation of 18.04.2006 lies between the two lists.
static constexpr TFormatSwitch kSwitches[] = {
    {u"08.07.2002", u"26,29,30,31,32,33,34,35,36,37", u"46,47,48,49,50,51,52,53,54,55", nullptr,
     u"С 8 июня в ЖВТ вступают в силу новые форматы для следующих операций\r16/2, 16/3, "
     u"17/0, 17/1, 17/2, 17/3, 17/6, 17/7, 17/20, 17/30.\rПроизвести переход на новые "
     u"форматы?"},
    {u"14.10.2002", u"18,12,13,14,15,16,20,21,22,24,25,46,47,48,49,50,51,52,53,54,55",
     u"60,61,62,63,64,65,67,68,69,70,71,72,73,74,75,76,77,78,79,80,81,56,66", nullptr,
     u"С 14 октября в ЖВТ вступают в силу новые форматы для следующих операций\r40, 41, 42, "
     u"43, 48, 16/2, 16/3, 17/0, 17/1, 17/2, 17/3,\r17/6, 17/7, 17/20, 17/30, 35, 35/1, 37, "
     u"36, 38\rПроизвести переход на новые форматы?"},
    {u"28.07.2003", u"42,39,83,45", u"96,97,98,99", nullptr,
     u"С %1 в ЖВТ вступают в силу новые форматы для следующих операций\r01, 03, 05, "
     u"90\rПроизвести переход на новые форматы?"},
    {u"27.10.2003", u"67,68,69,70,71,72,73,74,75,76",
     u"102,103,104,105,106,107,108,109,110,111,112,113", nullptr,
     u"С %1 в ЖВТ вступают в силу новые форматы для следующих операций\r16/2, 16/3, 17/0, "
     u"17/1, 17/2, 17/3, 17/6, 17/7, 17/20, 17/30\rПроизвести переход на новые форматы?"},
    {u"26.01.2004", u"77,78,79", u"114,115,116", nullptr,
     u"С %1 в ЖВТ вступают в силу новые форматы для следующих операций\r35, 35/1, "
     u"37\rПроизвести переход на новые форматы?"},
    {u"19.07.2004", u"66", u"117", u"16/4", nullptr},
    {u"19.07.2004", u"96,97,98,99", u"118,119,120,121", u"01, 03, 05, 90", nullptr},
    {u"19.07.2004", u"40", u"122", u"07", nullptr},
    {u"06.12.2004", u"41", u"125", u"4C", nullptr},
    {u"22.08.2005", u"114,115,116,80,81,82", u"133,135,134,136,137,138",
     u"35, 35/1, 37, 36, 38, 38/1", nullptr},
};
static constexpr TFormatSwitch kLaterSwitches[] = {
    {u"25.12.2006", u"62", u"147", u"42", nullptr},
    {u"15.06.2009", u"133,135,136,134,137,138", u"150,151,153,152,154,155",
     u"35, 35/1, 36, 37, 38, 38/1", nullptr},
    {u"14.07.2010", u"60", u"156", u"40", nullptr},
};
void TBaseSchemaUpdater::UpdateShippedCatalog()
{
    const TSchemaCheckHooks &hooks = SchemaCheckHooks();
    if (!hooks.UpdateCatalog || !switchHasTable(u"order_descriptors"_s) ||
        !switchHasTable(u"sql_descriptors"_s))
        return;
    // The program works without the missing rows (a copy then lacks part of its body): a
    // failure is told and the login goes on.
    try {
        hooks.UpdateCatalog();
    } catch (const Exception &e) {
        LogWarningMsg(u"Не удалось дополнить каталог поручений базы данных:\r"_s + e.Message());
    }
}

void TBaseSchemaUpdater::SwitchOrderFormats()
{
    if (!switchHasTable(u"order_descriptors"_s))
        return;
    for (const TFormatSwitch &row : kSwitches)
        switchOne(row);
    switchActivateFrom(u"18.04.2006"_s, 146);
    for (const TFormatSwitch &row : kLaterSwitches)
        switchOne(row);
}

void TBaseSchemaUpdater::FixDataAfterUpdate()
{
    if (!switchHasTable(u"order_descriptors"_s))
        return;
    const TSchemaCheckHooks &hooks = SchemaCheckHooks();
    if (hooks.IsOwnCodeDepository && hooks.IsOwnCodeDepository()) {
        for (const QString &type : {u"31"_s, u"13/1"_s})
            ExecSQLFmt(u"update order_descriptors set isactive = 'Y' where order_desc_id = "
                       u"(select max(order_desc_id) from order_descriptors "
                       u"where order_type_id = :t)"_s,
                       {{u"t"_s, type}});
    }
    if (!hooks.DepositoryCode || !switchHasTable(u"tranzit_docs"_s))
        return;
    // Error reports of the depository from that day were stored with the wrong type.
    ExecSQLFmt(u"update documents set doc_type = 'TRANZIT' where doc_id in ("
               u"select d.doc_id from documents d inner join tranzit_docs t on t.doc_id = d.doc_id "
               u"where d.doc_type = 'TRZTERR' and t.originator_code = :code and d.doc_date = "_s +
                   DateToSQL(QDate(2006, 4, 25)) + u" and t.is_current = 'Y')"_s,
               {{u"code"_s, hooks.DepositoryCode()}});
}

} // namespace tarn
