#include "report_captions.h"

#include <QHash>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TCaptionRow
{
    const char16_t *table;
    const char16_t *field;
    const char16_t *caption;
};

// Tables by their form: the header of every report (its number, date, form and the order it
// answers, as the order's report list and the corporate action's document list head them);
// holdings IS401 (sttds) and operations IS411 (oprp); transfers by a trading session MS140
// (clirtr); trust managers' holdings IS4A1 (ghkh_report, ghkh_report_agr); the check list of
// an owner list GS062 (shhcklst, as the corporate action's error list heads its copy).
constexpr TCaptionRow kCaptions[] = {
    {u"reporth", u"reg_no", u"Рег. номер"},
    {u"reporth", u"reg_date", u"Дата регистрации"},
    {u"reporth", u"out_form", u"Форма"},
    {u"reporth", u"ord_type_i", u"Код операции"},
    {u"reporth", u"ord_type_n", u"Наименование операции"},

    {u"sttds", u"section_co", u"Раздел счета депо"},
    {u"sttds", u"security_c", u"Код ценной бумаги"},
    {u"sttds", u"security_s", u"Краткое наименование ц/б"},
    {u"sttds", u"state_regi", u"Номер гос. регистрации"},
    {u"sttds", u"seq_amo", u"Остаток"},

    {u"oprp", u"section_co", u"Раздел счета депо"},
    {u"oprp", u"security_c", u"Код ценной бумаги"},
    {u"oprp", u"state_regi", u"Номер гос. регистрации"},
    {u"oprp", u"security_s", u"Краткое наименование ц/б"},
    {u"oprp", u"orders_typ", u"Код Операции"},
    {u"oprp", u"depo_oper_", u"№ операции"},
    {u"oprp", u"operday", u"Дата/время операции"},
    {u"oprp", u"registr_da", u"Дата операции в реестре/депозитарии:"},
    {u"oprp", u"balance_tu", u"Кол-во (направл.)"},
    {u"oprp", u"corr_acc_c", u"Корреспондирующий счет"},
    {u"oprp", u"corr_sect_", u"Корреспондирующий раздел"},
    {u"oprp", u"short_name", u"Краткое наим.Контрагента"},
    {u"oprp", u"depos_name", u"Краткое наим депозитария. Контрагента"},

    {u"clirtr", u"depo_acc_c", u"Номер счета депо"},
    {u"clirtr", u"deponent_c", u"Депонент"},
    {u"clirtr", u"deponent_s", u"Краткое наименование"},
    {u"clirtr", u"section_co", u"Раздел счета депо"},
    {u"clirtr", u"sect_type_", u"Тип раздела счета депо"},
    {u"clirtr", u"security_c", u"Код ценной бумаги"},
    {u"clirtr", u"iss_short_", u"Краткое наименование ц/б"},
    {u"clirtr", u"state_regi", u"Гос.рег.номер / идентификационный"},
    {u"clirtr", u"seq_amo", u"Количество"},

    {u"ghkh_report", u"issuer_nm", u"Эмитент"},
    {u"ghkh_report", u"st_reg_num", u"Гос.рег.номер / идентиф.номер / Номер правил ПИФ"},
    {u"ghkh_report", u"face_value", u"Номинальная стоимость"},
    {u"ghkh_report", u"nom_curr", u"Валюта ном.стоимости"},
    {u"ghkh_report", u"du_code", u"Депозитарный код Д.У."},
    {u"ghkh_report", u"du_name", u"Наименование Д.У."},
    {u"ghkh_report", u"rest", u"Остаток, шт."},

    {u"ghkh_report_agr", u"issuer_nm", u"Эмитент"},
    {u"ghkh_report_agr", u"st_reg_num", u"Гос.рег.номер / идентиф.номер / Номер правил ПИФ"},
    {u"ghkh_report_agr", u"face_value", u"Номинальная стоимость"},
    {u"ghkh_report_agr", u"nom_curr", u"Валюта ном.стоимости"},
    {u"ghkh_report_agr", u"du_code", u"Депозитерный код Д.У."},
    {u"ghkh_report_agr", u"du_name", u"Наименование Д.У."},
    {u"ghkh_report_agr", u"rest", u"Итого, шт."},

    {u"shhcklst", u"error_text", u"Описание"},
    {u"shhcklst", u"field_name", u"Имя поля"},
    {u"shhcklst", u"field_desc", u"Наименование поля"},
    {u"shhcklst", u"error_code", u"Код ошибки"},
};

QString captionKey(const QString &table, const QString &field)
{
    return table.toLower() + u'.' + field.toLower();
}

} // namespace

QString ReportColumnCaption(const QString &table, const QString &field)
{
    static const QHash<QString, QString> captions = [] {
        QHash<QString, QString> all;
        for (const TCaptionRow &row : kCaptions)
            all.insert(captionKey(QString::fromUtf16(row.table), QString::fromUtf16(row.field)),
                       QString::fromUtf16(row.caption));
        return all;
    }();
    return captions.value(captionKey(table, field));
}

} // namespace tarn
