#include "owner_list_import_row.h"

#include <foundation/text/text_utils.h>


using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// Columns that differ between rows of one client: one row per security.
bool perSecurityColumn(const QString &lowerName)
{
    static const QStringList columns = {u"securityid"_s, u"quantity"_s, u"pledge"_s,
                                        u"ol_tempdbf_id"_s};
    return columns.contains(lowerName);
}

} // namespace

const QString *TOwnerListImportRow::find(const QString &column) const
{
    // Every lookup of every row of a file passes here with a name in mixed case: the lower-case
    // key is made in a buffer kept for the thread instead of a new string each time.
    thread_local QString key;
    if (!LowerAsciiName(column, key))
        key = column.toLower();
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? nullptr : &*it;
}

bool TOwnerListImportRow::SameClient(const TOwnerListImportRow &other) const
{
    const auto covered = [](const TOwnerListImportRow &a, const TOwnerListImportRow &b) {
        for (auto it = a.m_values.cbegin(); it != a.m_values.cend(); ++it)
            if (!perSecurityColumn(it.key()) &&
                it.value().trimmed() != b.m_values.value(it.key()).trimmed())
                return false;
        return true;
    };
    return covered(*this, other) && covered(other, *this);
}

const QList<TOwnerListImportColumn> &OwnerListImportColumns()
{
    static const QList<TOwnerListImportColumn> columns = {
        {u"OwnerID"_s, 'C', 20, u"Код владельца"_s, true},
        {u"INN"_s, 'C', 12, u"ИНН получателя платежа"_s},
        {u"Type"_s, 'C', 12, u"Тип владельца"_s},
        {u"Ident_NO"_s, 'C', 15, u"Идент. номер для банк. рекв."_s},
        {u"Birthday"_s, 'D', 8, u"Дата рождения"_s},
        {u"Country"_s, 'C', 3, u"Гражданство"_s},
        {u"Adres"_s, 'C', 150, u"Адрес"_s},
        {u"JAdres"_s, 'C', 150, u"Юридический адрес"_s},
        {u"JIndeks"_s, 'C', 6, u"Индекс юр. адреса"_s},
        {u"Indeks"_s, 'C', 6, u"Индекс"_s},
        {u"TAX_TYPE"_s, 'N', 10, u"Налоговая категория"_s},
        {u"Name"_s, 'C', 254, u"ФИО / Наименование "_s, true},
        {u"Ser"_s, 'C', 14, u"Серия"_s},
        {u"NNDoc"_s, 'C', 20, u"Номер"_s},
        {u"Where1"_s, 'D', 8, u"Дата выдачи"_s},
        {u"Where2"_s, 'C', 100, u"Кем выдан"_s},
        {u"Reg_place"_s, 'C', 135, u"Место выдачи документов"_s},
        {u"Docum"_s, 'C', 2, u"Вид документа"_s},
        {u"OGRNDOC"_s, 'C', 1, u"Признак ОГРН"_s},
        {u"Phone"_s, 'C', 50, u"Телефон"_s},
        {u"BANK_NAME"_s, 'C', 60, u"Банк"_s},
        {u"BENEFIC"_s, 'C', 254, u"Получатель денежных средств"_s},
        {u"BENEF_INN"_s, 'C', 12, u"ИНН получателя платежа"_s},
        {u"CORR_ACC"_s, 'C', 20, u"Корр. счет"_s},
        {u"Bank_ACC"_s, 'C', 20, u"Расч. счет"_s},
        {u"BANK_BIK"_s, 'C', 9, u"БИК Банка"_s},
        {u"Bank_Town"_s, 'C', 135, u"Город банка"_s},
        {u"OPER_ACC"_s, 'C', 70, u"Лицевой счет в отделении банка"_s},
        {u"AUTH_INF"_s, 'C', 254, u"Основание для получения дохода"_s},
        {u"OPER_NAME"_s, 'C', 60, u"Наименование отделения банка"_s},
        {u"SECURITYID"_s, 'C', 15, u"Код бумаги"_s, true},
        {u"QUANTITY"_s, 'C', 34, u"Количество"_s, true},
        {u"PLEDGE"_s, 'C', 135, u"Обремененность обязательствами"_s},
        {u"DEPO_TYPE"_s, 'C', 20, u"Тип счета депо"_s},
        {u"OWN_STATUS"_s, 'C', 4, u"Статус зарегестриованного лица"_s},
        {u"TM_TAX_T"_s, 'C', 4, u"Категория налого плательщика"_s},
        {u"PAY_TYPE"_s, 'C', 4, u"Форма выплаты доходов"_s},
        {u"ACC_TYPE"_s, 'C', 4, u"Статус лицевого счета"_s},
        {u"FIRMID"_s, 'C', 12, u"Инициатор поручения"_s, true},
        {u"FIXDATE"_s, 'D', 8, u"Дата фиксации"_s, true},
        {u"TAX_EXEMPT"_s, 'C', 1, u"Признак наличия налоговых льгот"_s},
        {u"TAX_DOC"_s, 'C', 60, u"Наименование типа документа"_s},
        {u"currency_c"_s, 'C', 3, u"Код валюты/Currency"_s},
        {u"ow_acc_n1"_s, 'C', 35, u"Получатель-Наименование/Name 1"_s},
        {u"ow_acc_n2"_s, 'C', 35, u"Получатель-Наименование/Name 2"_s},
        {u"ow_addr1"_s, 'C', 35, u"Получатель-Адрес/Address 1"_s},
        {u"ow_addr2"_s, 'C', 35, u"Получатель-Адрес/Address 2"_s},
        {u"owner_inn"_s, 'C', 12, u"Получатель-ИНН"_s},
        {u"owner_iin"_s, 'C', 12, u"Получатель-ИИН"_s},
        {u"ow_acc"_s, 'C', 34, u"Получатель-Номер счета/Ассоunt"_s},
        {u"ow_swift"_s, 'C', 11, u"Получатель-Код SWIFT(BIC/BEI)"_s},
        {u"ow_bn_n1"_s, 'C', 35, u"Банк получателя-Наименование/Name 1"_s},
        {u"ow_bn_n2"_s, 'C', 35, u"Банк получателя-Наименование/Name 2"_s},
        {u"ow_bn_a1"_s, 'C', 35, u"Банк получателя-Адрес/Address 1"_s},
        {u"ow_bn_a2"_s, 'C', 35, u"Банк получателя-Адрес/Address 2"_s},
        {u"ow_b_swift"_s, 'C', 11, u"Банк получателя-Код SWIFT/BIC"_s},
        {u"ow_b_bic"_s, 'C', 9, u"Банк получателя-БИК банка (RUIG)"_s},
        {u"bank_acc_c"_s, 'C', 34, u"Банк получателя-Номер счета/Account"_s},
        {u"md_bn_n1"_s, 'C', 35, u"Банк корреспондент-Наименование/Name 1"_s},
        {u"md_bn_n2"_s, 'C', 35, u"Банк корреспондент-Наименование/Name 2"_s},
        {u"md_bn_a1"_s, 'C', 35, u"Банк корреспондент-Адрес/Address 1"_s},
        {u"md_bn_a2"_s, 'C', 35, u"Банк корреспондент-Адрес/Address 2"_s},
        {u"md_b_swift"_s, 'C', 11, u"Банк корреспондент-Код SWIFT/BIC"_s},
        {u"md_b_bic"_s, 'C', 9, u"Банк корреспондент-БИК банка (RUIG)"_s},
        {u"add_info"_s, 'C', 254, u"Дополнительная информация"_s},
    };
    return columns;
}

QDate OwnerListImportDate(const QString &text)
{
    const QString date = text.trimmed().section(u' ', 0, 0);
    for (const QString &format : {u"yyyy-MM-dd"_s, u"dd.MM.yyyy"_s, u"yyyyMMdd"_s}) {
        const QDate value = QDate::fromString(date, format);
        if (value.isValid())
            return value;
    }
    return {};
}

} // namespace tarn
