#include "register_text.h"

#include <foundation/data/dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/text/text_quoting.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString XMLTag(const QString &name, const QString &value)
{
    // An element without text would only be blanked out afterwards: it is not written at all,
    // which keeps the file (and the pass that removes empty elements) small.
    if (value.isEmpty())
        return {};
    return u'<' + name + u'>' + value + u"</"_s + name + u'>';
}

QString XMLDateTag(const QString &name, bool withDateChild, const QDateTime &value)
{
    if (!value.isValid() || value.date().isNull())
        return {};
    const QString text = value.date().toString(u"yyyy-MM-dd"_s);
    return XMLTag(name, withDateChild ? XMLTag(u"date"_s, text) : text);
}

QString CleanValue(const QString &text)
{
    return CleanXMLText(text, true);
}

static thread_local TFieldLookup *t_fieldLookup = nullptr;

TFieldLookup::TFieldLookup()
    : m_outer(t_fieldLookup)
{
    t_fieldLookup = this;
}

TFieldLookup::~TFieldLookup()
{
    t_fieldLookup = m_outer;
}

const TField *TFieldLookup::Find(const TDataSet &row, const QString &fieldName)
{
    if (t_fieldLookup == nullptr)
        return row.FindField(fieldName);
    QHash<QString, const TField *> &fields = t_fieldLookup->m_fields[&row];
    auto found = fields.constFind(fieldName);
    if (found == fields.constEnd())
        found = fields.insert(fieldName, row.FindField(fieldName));
    return *found;
}

void TFieldLookup::Forget(const TDataSet &row)
{
    if (t_fieldLookup != nullptr)
        t_fieldLookup->m_fields.remove(&row);
}

QString FieldText(const TDataSet &row, const QString &fieldName)
{
    const TField *field = TFieldLookup::Find(row, fieldName);
    return field == nullptr || field->IsNull() ? QString() : field->AsString();
}

QString FieldXMLText(const TDataSet &row, const QString &fieldName)
{
    return CleanValue(FieldText(row, fieldName));
}

QString FieldNumberText(const TDataSet &row, const QString &fieldName)
{
    const TField *field = TFieldLookup::Find(row, fieldName);
    if (field == nullptr || field->IsNull())
        return {};
    try {
        return field->AsBcd().Normalized().ToText(u'.');
    } catch (const Exception &) {
        return {};
    }
}

QDateTime FieldDate(const TDataSet &row, const QString &fieldName)
{
    const TField *field = TFieldLookup::Find(row, fieldName);
    return field == nullptr || field->IsNull() ? QDateTime() : field->AsDateTime();
}

static QByteArray win1251Bytes(const QString &text)
{
    // One pass for the usual text; a "?" the code page made up sends it the long way.
    QByteArray direct = ToWin1251(text);
    if (!direct.contains('?') || FitsWin1251(text))
        return direct;
    QByteArray bytes;
    for (const char32_t code : text.toUcs4()) {
        const QString one = QString::fromUcs4(&code, 1);
        bytes += FitsWin1251(one) ? ToWin1251(one)
                                  : ("&#" + QByteArray::number(quint32(code)) + ';');
    }
    return bytes;
}

void TReestrOfShareholderWriter::Write(const QString &text)
{
    const QByteArray bytes = win1251Bytes(text);
    // Room made by doubling: left to itself the array grows a little at a time, copying the
    // megabytes written so far again and again.
    const qsizetype needed = m_text.size() + bytes.size();
    if (needed > m_text.capacity())
        m_text.reserve(std::max(needed, 2 * m_text.capacity()));
    m_text.append(bytes);
}

} // namespace tarn
