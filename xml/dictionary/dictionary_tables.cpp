#include "dictionary_tables.h"

#include "updater_error.h"

#include <foundation/data/column_info.h>
#include <foundation/dm/data_module.h>

#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

const QStringList &DictionaryTableNames()
{
    // The directories the depository and the distribution centres keep, by family. A list of
    // what may be written rather than of what may not: the schema's other tables include the
    // ones that steer the program (stored SQL texts, XML templates, the order catalog, the
    // signature keys the depository's answers are checked against, users, rights, locks,
    // settings, journals), and a table added later stays out of reach of a received file until
    // it is named here. Another centre than the depository writes only what
    // distr_center_tables grants it of these.
    static const QStringList names = {
        // participants, their depo accounts and sections, the codes those use
        u"persons"_s,
        u"accounts"_s,
        u"account_types"_s,
        u"sections"_s,
        u"section_types"_s,
        u"issuers"_s,
        u"trzt_contragents"_s,
        u"distribution_centers"_s,
        // securities, their groups, issues and settlement places
        u"securities"_s,
        u"security_type_07"_s,
        u"issue_codes"_s,
        u"settl_places"_s,
        // the values orders choose from
        u"bases"_s,
        u"o_serv_place"_s,
        u"o_status"_s,
        u"partad_dicts"_s,
        // the codes of a depositor's questionnaire
        u"serv_places"_s,
        u"client_types"_s,
        u"docum_types"_s,
        // the RZQ bank's codes, forms, section destinations, settlement places and branches
        u"depo_settlement_transaction_type"_s,
        u"depo_initiating_party_role"_s,
        u"depo_initiating_party_role_form_code"_s,
        u"depo_place_of_settlement_type"_s,
        u"depo_reregistration_dtls_code"_s,
        u"dl_form_code"_s,
        u"dl_form_code_order_code"_s,
        u"dl_section_destinations"_s,
        u"dl_settlement_places"_s,
        u"dl_settlement_transaction_type_form_code"_s,
        u"dl_branches"_s,
        // the depository's certificates and revocation lists (trusted only through the
        // certificate tool's anchors, never by their arrival)
        u"certificates"_s,
        u"crl"_s,
    };
    return names;
}

static QStringList dictCatalogColumns(const QString &name)
{
    const QSqlDatabase db = QSqlDatabase::database(DU() ? DU()->Connection() : QString(), false);
    QStringList columns;
    for (const TColumnInfo &column : TableColumns(db, name))
        columns.append(column.Name);
    return columns;
}

// The class named in the errors: the updater that reads the names.
static QString dictTablesClass()
{
    return u"TUpdater"_s;
}

TDictionaryTable::TDictionaryTable(const QString &name, const QString &view)
{
    const QString table = name.trimmed().toLower();
    if (!DictionaryTableNames().contains(table))
        RaiseUpdaterError(u"Таблица «%1» не является справочником и не может быть обновлена"_s,
                          dictTablesClass(), name);
    m_table = table;
    m_columns = dictCatalogColumns(table);
    if (m_columns.isEmpty())
        RaiseUpdaterError(u"Таблица «%1» отсутствует в базе данных"_s, dictTablesClass(), name);
    const QString source = view.trimmed().toLower();
    if (source.isEmpty() || source == table) {
        m_source = table;
        m_sourceColumns = m_columns;
        return;
    }
    if (source != u"v_"_s + table)
        RaiseUpdaterError(u"Представление «%1» не относится к справочнику «%2»"_s,
                          dictTablesClass(), view, name);
    m_source = source;
    m_sourceColumns = dictCatalogColumns(source);
    if (m_sourceColumns.isEmpty())
        RaiseUpdaterError(u"Представление «%1» отсутствует в базе данных"_s, dictTablesClass(),
                          view);
}

QString TDictionaryTable::Table() const
{
    return QuoteDictIdentifier(m_table);
}

QString TDictionaryTable::Source() const
{
    return QuoteDictIdentifier(m_source);
}

static qsizetype dictColumnIndex(const QStringList &columns, const QString &name)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDictionaryTable::HasColumn(const QString &name) const
{
    return dictColumnIndex(m_columns, name) >= 0;
}

QString TDictionaryTable::Column(const QString &name) const
{
    const qsizetype i = dictColumnIndex(m_columns, name);
    if (i < 0)
        RaiseUpdaterError(u"В справочнике «%1» нет поля «%2»"_s, dictTablesClass(), m_table, name);
    return QuoteDictIdentifier(m_columns[i]);
}

QString TDictionaryTable::SourceColumn(const QString &name) const
{
    const qsizetype i = dictColumnIndex(m_sourceColumns, name);
    if (i < 0)
        RaiseUpdaterError(u"В справочнике «%1» нет поля «%2»"_s, dictTablesClass(), m_source, name);
    return QuoteDictIdentifier(m_sourceColumns[i]);
}

} // namespace tarn
