#include "owner_list_import_row.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

bool asciiOnly(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// The hash of a text with its ASCII letters folded; nullopt at the first character beyond
// ASCII when stopAtWide.
std::optional<size_t> foldedHash(QStringView text, size_t seed, bool stopAtWide)
{
    size_t h = seed;
    for (const QChar c : text) {
        if (stopAtWide && c.unicode() >= 0x80)
            return std::nullopt;
        h = h * 31 + foldAscii(c.unicode());
    }
    return h;
}

// Columns that differ between rows of one client: one row per security.
bool perSecurityColumn(const TOwnerListColumnName &name)
{
    static const TOwnerListColumnName columns[] = {
        {u"securityid"_s}, {u"quantity"_s}, {u"pledge"_s}, {u"ol_tempdbf_id"_s}};
    return std::find(std::begin(columns), std::end(columns), name) != std::end(columns);
}

// Whether two rows' texts of a column (null: absent, as blank) tell two clients apart.
bool differsForClient(const QString *a, const QString *b, const TOwnerListColumnName &name)
{
    static const TOwnerListColumnName ownerId{u"ownerid"_s};
    const QStringView x = a ? QStringView(*a).trimmed() : QStringView();
    const QStringView y = b ? QStringView(*b).trimmed() : QStringView();
    if (x == y || perSecurityColumn(name))
        return false;
    // The owner's code makes the client code in upper case: "ab1" and "AB1" are one owner.
    return !(name == ownerId && x.toString().toUpper() == y.toString().toUpper());
}

} // namespace

bool operator==(const TOwnerListColumnName &a, const TOwnerListColumnName &b)
{
    const QString &x = a.Name;
    const QString &y = b.Name;
    if (x.size() == y.size()) {
        // Up to the first character beyond ASCII the lower-cased texts go letter for letter.
        for (qsizetype i = 0; i < x.size(); ++i) {
            const char16_t cx = x[i].unicode();
            const char16_t cy = y[i].unicode();
            if ((cx | cy) >= 0x80)
                return x.toLower() == y.toLower();
            if (cx != cy && foldAscii(cx) != foldAscii(cy))
                return false;
        }
        return true;
    }
    // Lower-casing keeps the length of ASCII text.
    return !(asciiOnly(x) && asciiOnly(y)) && x.toLower() == y.toLower();
}

size_t qHash(const TOwnerListColumnName &column, size_t seed) noexcept
{
    // Over the lower-cased name: ASCII letters folded as they are read; a name with any other
    // character lower-cased whole first, as that may lower into ASCII.
    if (const std::optional<size_t> ascii = foldedHash(column.Name, seed, true))
        return *ascii;
    return *foldedHash(column.Name.toLower(), seed, false);
}

namespace {

quint64 nextColumnsGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

TOwnerListImportColumns::TOwnerListImportColumns() : m_generation(nextColumnsGeneration()) {}

TOwnerListImportColumns::TOwnerListImportColumns(const TOwnerListImportColumns &other)
    : m_names(other.m_names), m_indexes(other.m_indexes), m_generation(nextColumnsGeneration())
{}

int TOwnerListImportColumns::Add(const QString &name)
{
    TOwnerListColumnName key{name};
    if (const auto it = m_indexes.constFind(key); it != m_indexes.cend())
        return *it;
    const int index = int(m_names.size());
    m_indexes.insert(key, index);
    m_names.append(std::move(key));
    m_generation = nextColumnsGeneration();
    return index;
}

int TOwnerListImportColumns::IndexOf(const QString &name) const
{
    return m_indexes.value(TOwnerListColumnName{name}, -1);
}

TOwnerListImportRow::TOwnerListImportRow(std::shared_ptr<TOwnerListImportColumns> columns)
    : m_columns(std::move(columns))
{
    m_texts.resize(size_t(m_columns->Size()));
}

const TOwnerListImportColumns &TOwnerListImportRow::Columns() const
{
    static const TOwnerListImportColumns none;
    return m_columns ? *m_columns : none;
}

void TOwnerListImportRow::Set(const QString &column, const QString &text)
{
    if (!m_columns)
        m_columns = std::make_shared<TOwnerListImportColumns>();
    int index = m_columns->IndexOf(column);
    if (index < 0) {
        // Other rows keep the set they were made with.
        if (m_columns.use_count() > 1)
            m_columns = std::make_shared<TOwnerListImportColumns>(*m_columns);
        index = m_columns->Add(column);
    }
    SetAt(index, text);
}

void TOwnerListImportRow::SetAt(int index, QString text)
{
    Q_ASSERT(index >= 0 && index < Columns().Size());
    if (size_t(index) >= m_texts.size())
        m_texts.resize(size_t(index) + 1);
    m_texts[size_t(index)] = std::move(text);
}

bool TOwnerListImportRow::SameClient(const TOwnerListImportRow &other) const
{
    if (m_columns != other.m_columns)
        return sameClientByName(other);
    // One set of columns: compared index by index, an absent text as a blank one. Which columns
    // may differ is asked only of texts that do.
    const size_t count = std::max(m_texts.size(), other.m_texts.size());
    for (size_t i = 0; i < count; ++i) {
        if (differsForClient(At(int(i)), other.At(int(i)), m_columns->NameAt(int(i))))
            return false;
    }
    return true;
}

bool TOwnerListImportRow::sameClientByName(const TOwnerListImportRow &other) const
{
    // A column both rows have is compared once; one only the other row has must be blank there.
    const TOwnerListImportColumns &mine = Columns();
    const TOwnerListImportColumns &theirs = other.Columns();
    for (int i = 0; i < int(mine.Size()); ++i) {
        const QString *text = At(i);
        if (!text)
            continue;
        if (differsForClient(text, other.Find(mine.NameAt(i).Name), mine.NameAt(i)))
            return false;
    }
    for (int i = 0; i < int(theirs.Size()); ++i) {
        const QString *text = other.At(i);
        const TOwnerListColumnName &name = theirs.NameAt(i);
        if (text && !Has(name.Name) && differsForClient(nullptr, text, name))
            return false;
    }
    return true;
}

TOwnerListColumnRefs::TOwnerListColumnRefs(QStringList names)
    : m_names(std::move(names)), m_indexes(size_t(m_names.size()), -1)
{}

TOwnerListColumnRefs::TRowColumns TOwnerListColumnRefs::Of(const TOwnerListImportRow &row)
{
    const TOwnerListImportColumns &columns = row.Columns();
    if (columns.Generation() != m_generation) {
        for (qsizetype i = 0; i < m_names.size(); ++i)
            m_indexes[size_t(i)] = columns.IndexOf(m_names.at(i));
        m_generation = columns.Generation();
    }
    return {row, m_indexes};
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

namespace {

// The number of the digits at [from, from + count) of text; -1 when any is no ASCII digit.
int asciiNumber(QStringView text, qsizetype from, qsizetype count)
{
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The date of a text of exactly one of the three forms, digits only where the form has them;
// invalid otherwise, and for a day the calendar lacks (the formats' own parse decides those).
QDate plainImportDate(QStringView text)
{
    const auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    int year = -1, month = -1, day = -1;
    if (text.size() == 10 && at(4, u'-') && at(7, u'-')) {
        year = asciiNumber(text, 0, 4), month = asciiNumber(text, 5, 2), day = asciiNumber(text, 8, 2);
    } else if (text.size() == 10 && at(2, u'.') && at(5, u'.')) {
        day = asciiNumber(text, 0, 2), month = asciiNumber(text, 3, 2), year = asciiNumber(text, 6, 4);
    } else if (text.size() == 8) {
        year = asciiNumber(text, 0, 4), month = asciiNumber(text, 4, 2), day = asciiNumber(text, 6, 2);
    }
    return year < 0 || month < 0 || day < 0 ? QDate() : QDate(year, month, day);
}

} // namespace

QDate OwnerListImportDate(const QString &text)
{
    QStringView date = QStringView(text).trimmed();
    if (const qsizetype blank = date.indexOf(u' '); blank >= 0)
        date = date.left(blank);
    if (date.isEmpty())
        return {};
    // Every row of a file passes here: the plain forms are read directly, anything else (and a
    // day the calendar lacks) by the formats' own parse.
    if (const QDate plain = plainImportDate(date); plain.isValid())
        return plain;
    const QString dateText = date.toString();
    for (const QString &format : {u"yyyy-MM-dd"_s, u"dd.MM.yyyy"_s, u"yyyyMMdd"_s}) {
        const QDate value = QDate::fromString(dateText, format);
        if (value.isValid())
            return value;
    }
    return {};
}

} // namespace tarn
