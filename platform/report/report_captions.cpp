#include "report_captions.h"

#include <QHash>

#include <utility>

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
    // The rest of the header in the words of what the depository writes there: the report's
    // own identity and time, who made it and for whom, the order it answers by the
    // depository's registration and by the depositor's own number and date.
    {u"reporth", u"instruct_t", u"Тип поручения"},
    {u"reporth", u"report_id", u"Идентификатор отчета"},
    {u"reporth", u"treg_date", u"Время регистрации"},
    {u"reporth", u"maker_code", u"Код депозитария, составившего отчет"},
    {u"reporth", u"reciv_code", u"Код получателя отчета"},
    {u"reporth", u"person_cod", u"Код инициатора поручения"},
    {u"reporth", u"in_reg_no", u"Рег. номер поручения в депозитарии"},
    {u"reporth", u"in_reg_dat", u"Дата регистрации поручения в депозитарии"},
    {u"reporth", u"repl_to_no", u"Номер поручения депонента"},
    {u"reporth", u"repl_to_da", u"Дата поручения депонента"},

    // The period of a list of electronic documents GS100 and the documents it lists; the
    // depository's messages about the order a report GS036 (or GS001) answers.
    {u"reportp", u"periodstr", u"Период"},
    {u"table1", u"doc_num", u"Номер документа"},
    {u"table1", u"doc_date", u"Дата документа"},
    {u"messages", u"message", u"Сообщение"},

    // The header of the holdings and operations reports: the account and the period.
    {u"hdsttds", u"depo_acc_c", u"Счет депо"},
    {u"hdsttds", u"start_date", u"Начало периода"},
    {u"hdsttds", u"end_date", u"Конец периода"},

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
    {u"clirtr", u"rep_no", u"Рег.номер отчета"},
    {u"clirtr", u"report_id", u"Идентификатор отчета"},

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

// The tables by what they hold, as a report shown from its tables heads them.
constexpr std::pair<const char16_t *, const char16_t *> kTableCaptions[] = {
    {u"reporth", u"Заголовок отчета"},
    {u"reportp", u"Период описи"},
    {u"table1", u"Опись электронных документов, часть 1"},
    {u"table2", u"Опись электронных документов, часть 2"},
    {u"table3", u"Опись электронных документов, часть 3"},
    {u"messages", u"Сообщения депозитария"},
    {u"hdsttds", u"Счет и период"},
    {u"sttds", u"Остатки ценных бумаг"},
    {u"oprp", u"Операции по счету депо"},
    {u"clirtr", u"Перевод по результатам торговой сессии"},
    {u"ghkh_report", u"Остатки на счетах депо доверительных управляющих"},
    {u"ghkh_report_agr", u"Итоги по выпускам"},
    {u"shhcklst", u"Результаты проверки списка владельцев"},
    {u"unlshh", u"Ценные бумаги корпоративного действия"},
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

QString ReportTableCaption(const QString &table)
{
    for (const auto &[name, caption] : kTableCaptions) {
        if (table.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(caption);
    }
    return {};
}

} // namespace tarn
