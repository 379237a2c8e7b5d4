/*
 * Renders an order's rows as text and signs the bytes. GetSignText fills the order id into each
 * stored statement and runs it, SignTextLine joins a row, and SignFieldText writes a field in a
 * form fixed here. SignOrder checks the session and the key, builds the text, signs it and logs
 * both under the manager's lock. The signature covers these exact bytes, so a change to trimming,
 * number or date format, or row order changes what is signed.
 */
#include "order_signer.h"

#include "crypto_manager.h"
#include "crypto_notice.h"

#include <foundation/core/program_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_text.h>
#include <platform/codec/text_codec.h>

#include <QFile>
#include <QMutexLocker>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderSigner::TOrderSigner(TCryptoManager &manager)
    : m_manager(manager)
{}

// One pass, so inserted digits are not scanned again. With docId 42, "a like '5%%' and id=%0:d"
// becomes "a like '5%' and id=42".
QString FormatSignStatement(const QString &sql, int docId)
{
    QString result;
    result.reserve(sql.size() + 10);
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != u'%') {
            result += sql[i];
            continue;
        }
        // Looks past the "%"; each branch skips what it matched and the loop's own step skips the
        // "%". A "%" at the very end leaves rest empty and throws.
        const QStringView rest = QStringView(sql).mid(i + 1);
        if (rest.startsWith(u'%')) {
            result += u'%';
            i += 1;
        } else if (rest.startsWith(u'd')) {
            result += QString::number(docId);
            i += 1;
        } else if (rest.startsWith(u"0:d")) {
            result += QString::number(docId);
            i += 3;
        } else {
            throw EConvertError(u"Format '%1' invalid or incompatible with argument"_s.arg(sql));
        }
    }
    return result;
}

// The names whose date-time values carry the time: a field counts when its upper-cased name
// occurs anywhere in the list ("DT" does).
static constexpr char16_t kSignDateTimeNames[] = u"EXECUTE_DT,EXPIRAT_DT,UNDO_DATE";

// Strips every trailing character up to U+0020, so tabs, line ends and NULs go along with padding
// blanks; leading and inner ones stay.
static QString SignTrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) <= u' ')
        --end;
    return text.left(end);
}

// Numbers read alike on both databases: the program's "," and no trailing zeros, whatever
// scale the column keeps ("100,5" from "100.50").
static QString SignNumberText(const TField &field)
{
    const QVariant value = field.Value();
    if (!value.isValid())
        return {};
    if (field.DataType() == TFieldType::Float)
        return FloatToProgramText(value.toDouble());
    if (field.DataType() == TFieldType::BCD) {
        // Text that does not parse as a decimal falls through to the trimmed field text below, as
        // integers do.
        const std::optional<TBcd> bcd = TBcd::FromText(value.toString());
        if (bcd)
            return bcd->Normalized().ToText(u',');
    }
    return SignTrimRight(field.AsString());
}

// Dates come before the general null test because a missing value in a listed date-time field
// still gives text, while other missing values give an empty field.
static QString SignFieldText(const TField &field)
{
    const TFieldType type = field.DataType();
    if (type == TFieldType::DateTime || type == TFieldType::Date) {
        const QDateTime value = field.IsNull() ? QDateTime() : field.AsDateTime();
        // The list is searched for the field name, not the reverse: "DATE" matches inside
        // UNDO_DATE and shows its time, "DOC_DATE" does not and is cut to the day.
        if (QString::fromUtf16(kSignDateTimeNames).contains(field.FieldName().toUpper())) {
            // A missing value is the zero date-time, as the depository's check computes it.
            const QDateTime shown =
                value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
            // A missing EXECUTE_DT reads "1899-12-30 00:00:00".
            return shown.toString(u"yyyy-MM-dd hh:mm:ss"_s);
        }
        return value.isValid() ? value.date().toString(u"dd.MM.yyyy"_s) : QString();
    }
    if (IsNumericType(type))
        return SignNumberText(field);
    if (field.IsNull())
        return {};
    return SignTrimRight(field.AsString());
}

// An empty field keeps its place: "A", null and 5 give "A", two TABs and "5".
QString SignTextLine(const TDataSet &row)
{
    QStringList fields;
    for (int i = 0; i < row.FieldCount(); ++i)
        fields << SignFieldText(*row.Field(i));
    return fields.join(u'\t');
}

QByteArray TOrderSigner::GetSignText(int docId)
{
    TQuerySlot statements;
    TQVTQuery &list = statements.Open(
        u"select sd.num, ss.sql_str from sql_descriptors sd, sqls ss, orders o where o.doc_id = "
        ":doc_id and o.order_desc_id = sd.order_desc_id and sd.sql_id = ss.sql_id and "
        "sd.sql_type = 'SGN' order by sd.num"_s,
        {{u"doc_id"_s, docId}});
    // Only an order without statements is refused; statements that return no rows leave the text
    // empty.
    if (list.IsEmpty())
        throw Exception(u"Нет возможности сформировать это поручение формате \"DBF\""_s);
    QString text;
    PreScan(&list);
    while (Scan(list)) {
        // A separate slot, because the statement list is still being scanned.
        TQuerySlot rows;
        TQVTQuery &query = rows.Open(FormatSignStatement(list.GetStr(u"sql_str"_s), docId));
        PreScan(&query);
        while (Scan(query)) {
            text += SignTextLine(query);
            // Tests the whole text, not the row: rows "", "A", "" give "A" and two LFs, the first
            // row leaving no trace.
            if (!text.isEmpty())
                text += u'\n';
        }
    }
    return ToWin1251(text);
}

// The signature is returned only after the log is written, so a log failure throws and the caller
// gets no signature.
QByteArray TOrderSigner::SignOrder(int docId)
{
    // The session must stay the one checked until the text is signed.
    const QMutexLocker lock(&m_manager.Lock());
    if (!m_manager.IsInitialized())
        throw Exception(u"СКЗИ не инициализирована!"_s);
    if (!m_manager.CheckLoadedKey()) {
        CryptoWarning(u"В данный момент загружен неверный ключ ЭЦП (%1)\rдопустимыми ключами "
                      "являются\r%2\r\rПопробуйте выгрузить и снова загрузить ключи ЭЦП.\r"
                      "Выполнение криптофункций текущим ключом невозможно."_s.arg(
                          m_manager.GetCurrentKeyName(), m_manager.AllowedKeys()));
        throw EAbort();
    }
    const QByteArray text = GetSignText(docId);
    const QByteArray signature = m_manager.SignString(text);
    // Truncated on each signing, so it holds the latest order only.
    QFile log(ProgramDir() + u"/sgn.log"_s);
    if (!OpenOwnerOnly(log, QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(
            u"Не удалось записать файл «%1»: %2"_s.arg(log.fileName(), log.errorString()));
    // Cuts only the logged copy: bytes 41 42 00 43 are logged as 41 42 and returned whole.
    const qsizetype zero = signature.indexOf('\0');
    const QByteArray shown = zero < 0 ? signature : signature.left(zero);
    // A failed write returns -1 and a partial one a smaller count; both differ from the size.
    if (log.write(text) != text.size() || log.write(shown) != shown.size())
        throw EFileError(
            u"Не удалось записать файл «%1»: %2"_s.arg(log.fileName(), log.errorString()));
    return signature;
}

} // namespace tarn
