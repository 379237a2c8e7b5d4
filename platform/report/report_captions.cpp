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

    // The period of a list of electronic documents GS100 (its three parts list documents by
    // number and date: see kSharedColumns); the depository's messages about the order a report
    // GS036 (or GS001) answers.
    {u"reportp", u"periodstr", u"Период"},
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
    {u"shhcklst", u"result", u"Результат проверки"},
    {u"shhcklst", u"name", u"Наименование владельца"},
    {u"shhcklst", u"account_id", u"Номер счета"},
    {u"shhcklst", u"account_ty", u"Тип счета"},

    // The securities of an owner list checked by GS062 (shhckiss): what the account holds and
    // how much of it the list disclosed.
    {u"shhckiss", u"units_acc", u"Остаток на счете депо"},
    {u"shhckiss", u"units_hold", u"Раскрыто на счетах владельцев"},
    {u"shhckiss", u"units_nom", u"Раскрыто на счетах номинальных держателей"},
    {u"shhckiss", u"units_un", u"Не раскрыто"},

    // The corporate action's registered list GS610: whether a client's income goes through
    // the depository's account (outshchb, outshrst), the rests at additional places of
    // safekeeping (outshrda) and the clients' current rests (outshrcr).
    {u"outshchb", u"bnk_prop_n", u"Перечисление дохода через расчетный счет ЖВТ"},
    {u"outshrst", u"bnk_prop_n", u"Перечисление дохода через расчетный счет ЖВТ"},
    {u"outshrda", u"asset_name", u"Наименование места хранения"},
    {u"outshrda", u"asset_code", u"Код места хранения"},
    {u"outshrda", u"curr_rest", u"Остаток в месте хранения"},
    {u"outshrcr", u"curr_rest", u"Текущий остаток"},

    // The notice of a corporate action (loadreg), as its pages head them.
    {u"loadreg", u"outer_refe", u"Внешний референс КД"},
    {u"loadreg", u"c_t_code", u"Тип корпоративного действия"},
    {u"loadreg", u"c_t_name", u"Наименование типа корпоративного действия"},
    {u"loadreg", u"r_d_code", u"Тип списка"},
    {u"loadreg", u"r_d_name", u"Наименование типа списка"},
    {u"loadreg", u"fixing_dat", u"Дата фиксации списка"},
    {u"loadreg", u"issuer_cod", u"Код эмитента"},
    {u"loadreg", u"investment", u"Название ПИФ"},
    {u"loadreg", u"provision", u"Предоставление списка владельцев"},
    {u"loadreg", u"applied", u"Перечисление дохода через ЖВТ"},
    {u"loadreg", u"finish_dat", u"Срок предоставления списка"},
    {u"loadreg", u"tfinish_da", u"Время окончания приема распоряжений в ЖВТ"},
    {u"loadreg", u"corp_add_t", u"Вид уведомления"},
    {u"loadreg", u"add_rep_no", u"Номер дополнения к уведомлению"},
    {u"loadreg", u"add_rep_da", u"Дата дополнения к уведомлению"},
    {u"loadreg", u"nominal", u"Номинал"},
    {u"loadreg", u"nom_cur", u"Валюта номинала"},
    {u"loadreg", u"pay_cur", u"Валюта выплаты"},
    {u"loadreg", u"coupon_no", u"Номер купона"},
    {u"loadreg", u"coup_rate", u"Ставка купона"},
    {u"loadreg", u"coup_size", u"Размер купона"},
    {u"loadreg", u"red_share", u"Доля погашения"},
    {u"loadreg", u"red_amount", u"Сумма погашения"},
    {u"loadreg", u"registrar", u"Регистратор"},
    {u"loadreg", u"pay_agent", u"Платежный агент"},
    {u"loadreg", u"plan_date", u"Плановая дата выплаты"},
    {u"loadreg", u"block_date", u"Дата блокирования"},
    {u"loadreg", u"unblk_date", u"Дата разблокирования"},
    {u"loadreg", u"meet_date", u"Дата собрания"},
    {u"loadreg", u"div_period", u"Период выплаты дивидендов"},
    {u"loadreg", u"doc_receiv", u"Получатели документов"},
    {u"loadreg", u"add_info", u"Дополнительная информация"},

    // The notice's rests (crprests), as its page of rests heads them: the balances and their
    // encumbrances, the credits awaiting clarification, the changes by orders and the
    // undisclosed rest of an inter-depository account.
    {u"crprests", u"rest_type", u"Вид остатка"},
    {u"crprests", u"rest", u"Остаток"},
    {u"crprests", u"f_date", u"Дата остатка"},
    {u"crprests", u"tf_date", u"Время остатка"},
    {u"crprests", u"profit_typ", u"Получение дохода по ценным бумагам"},
    {u"crprests", u"display_va", u"Вид обременения"},
    {u"crprests", u"reg_no", u"Рег. номер"},
    {u"crprests", u"qvt_date", u"Дата операции в ЖВТ"},
    {u"crprests", u"reestr_dat", u"Дата операции в реестре/другом депозитарии"},
    {u"crprests", u"reestr_ope", u"№ операции в реестре/другом депозитарии"},
    {u"crprests", u"base_oper", u"Основания операции"},
    {u"crprests", u"contr_name", u"Краткое наименование Контрагента"},
    {u"crprests", u"contr_d_id", u"Исходящий номер поручения"},
    {u"crprests", u"create_dat", u"Дата поручения"},
    {u"crprests", u"exec_date", u"Дата исполнения поручения"},
    {u"crprests", u"oper_code", u"Код операции"},
    {u"crprests", u"quantity", u"Количество"},
    {u"crprests", u"open_rest", u"Раскрыто по владельцам"},
    {u"crprests", u"open_hrest", u"На счетах владельцев и доверит. управляющих"},
    {u"crprests", u"open_nrest", u"Не раскрытый остаток на счетах номин. держ. 3 и более уровня"},
    {u"crprests", u"diff_rest", u"Не предоставлены данные по счету депо"},

    // The fields of the owner list the notice asks for (crpfield), by kind of owner.
    {u"crpfield", u"block_name", u"Блок списка"},
    {u"crpfield", u"reg_field_", u"Поле списка"},
    {u"crpfield", u"jury_res", u"Юридические лица - резиденты"},
    {u"crpfield", u"pers_res", u"Физические лица - резиденты"},
    {u"crpfield", u"jury_nres", u"Юридические лица - нерезиденты"},
    {u"crpfield", u"pers_nres", u"Физические лица - нерезиденты"},

    // The details of the corporate action (crpdetl).
    {u"crpdetl", u"detail", u"Детали корпоративного действия"},
    {u"crpdetl", u"event_date", u"Дата события"},
};

// Fields that mean the same in every report table that has them: the documents of a list of
// electronic documents (its three parts), and the corporate actions' references, securities,
// accounts, clients and bank requisites (the report forms IS062, GS610, GS062, GS070 and the
// notice). A caption of kCaptions for the table comes first.
constexpr std::pair<const char16_t *, const char16_t *> kSharedColumns[] = {
    {u"doc_num", u"Номер документа"},
    {u"doc_date", u"Дата документа"},
    {u"reference", u"Референс КД"},
    {u"issuer_nam", u"Эмитент/Управляющая компания"},
    {u"security_c", u"Код ценной бумаги"},
    {u"iss_short_", u"Краткое наименование ц/б"},
    {u"short_name", u"Краткое наименование ц/б"},
    {u"state_regi", u"Номер гос. регистрации"},
    {u"isin_code", u"ISIN"},
    {u"depo_acc_c", u"Счет депо"},
    {u"shareholde", u"Код клиента"},
    {u"currency_c", u"Валюта"},
    {u"pay_name", u"Получатель"},
    {u"bank_name", u"Банк получателя"},
    {u"pay_accoun", u"Счет получателя"},
    {u"bik", u"БИК"},
    {u"corr_accou", u"Корр. счет"},
    {u"inn", u"ИНН"},
    {u"kpp", u"КПП"},
    {u"swift", u"Код SWIFT"},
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
    {u"shhhead", u"Корпоративное действие"},
    {u"shhh_iss", u"Ценные бумаги корпоративного действия"},
    {u"outshlst", u"Зарегистрированный список владельцев"},
    {u"outshchb", u"Перечисление дохода клиентам через ЖВТ"},
    {u"outshrst", u"Остатки на счетах депо"},
    {u"outshrda", u"Остатки по дополнительным местам хранения"},
    {u"outshrcr", u"Текущие остатки клиентов"},
    {u"shhckres", u"Проверенный список владельцев"},
    {u"shhckiss", u"Раскрытие остатков по выпускам"},
    {u"bpst_rur", u"Рублевые реквизиты получателей дохода"},
    {u"bpst_cur", u"Валютные реквизиты получателей дохода"},
    {u"loadreg", u"Реквизиты корпоративного действия"},
    {u"crprests", u"Остатки по ценным бумагам"},
    {u"crpfield", u"Поля списка владельцев"},
    {u"crpsecur", u"Ценные бумаги"},
    {u"crpdetl", u"Детали корпоративного действия"},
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
    static const QHash<QString, QString> shared = [] {
        QHash<QString, QString> all;
        for (const auto &[field, caption] : kSharedColumns)
            all.insert(QString::fromUtf16(field), QString::fromUtf16(caption));
        return all;
    }();
    const QString own = captions.value(captionKey(table, field));
    // Only tables of the known forms: a field of a table no window knows keeps its name.
    if (!own.isEmpty() || ReportTableCaption(table).isEmpty())
        return own;
    return shared.value(field.toLower());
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
