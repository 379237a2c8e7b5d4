/*
 * Builds XML elements from data set rows and writes text to a file in Windows-1251. Fields are
 * read by name, and a missing field gives the same empty result as a null one; XMLTag then leaves
 * the element out. TFieldLookup, while one is alive on the thread, remembers the fields found. The
 * writer gathers encoded bytes in a buffer and writes them in blocks, and only an explicit Close
 * lets the caller see an error in the last block.
 */
#include "register_text.h"

#include <foundation/data/dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/text/text_quoting.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The value goes in unescaped, which lets XMLDateTag nest one element in another. Plain text has
// to be prepared beforehand, as FieldXMLText does through CleanValue.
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
    // The time of day is dropped: 2024-01-31 15:30 is written as 2024-01-31.
    const QString text = value.date().toString(u"yyyy-MM-dd"_s);
    return XMLTag(name, withDateChild ? XMLTag(u"date"_s, text) : text);
}

QString CleanValue(const QString &text)
{
    return CleanXMLText(text, true);
}

// The innermost live lookup of this thread. Each one saves its predecessor and restores it on
// destruction, so lookups must end in reverse order on the thread that made them.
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
    // A missing field is remembered as a null pointer, so its name is not searched again for this
    // row object.
    auto found = fields.constFind(fieldName);
    if (found == fields.constEnd())
        found = fields.insert(fieldName, row.FindField(fieldName));
    return *found;
}

// The cache is keyed by the data set's address and holds bare field pointers, so entries must be
// dropped before the data set or its fields go away.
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
        // A value that cannot be read as a number counts as absent instead of stopping the output.
        return {};
    }
}

QDateTime FieldDate(const TDataSet &row, const QString &fieldName)
{
    const TField *field = TFieldLookup::Find(row, fieldName);
    return field == nullptr || field->IsNull() ? QDateTime() : field->AsDateTime();
}

TReestrOfShareholderWriter::TReestrOfShareholderWriter(const QString &fileName)
    : m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(u"Не удалось создать файл %1: %2"_s.arg(fileName, m_file.errorString()));
}

TReestrOfShareholderWriter::~TReestrOfShareholderWriter()
{
    // Destructors are noexcept by default, so an Exception leaving this one would end the program.
    try {
        Close();
    } catch (const Exception &) {
        // The caller that did not close has failed already; its error is the one to report.
    }
}

static QByteArray win1251Bytes(const QString &text)
{
    // One pass for the usual text; a "?" the code page made up sends it the long way.
    QByteArray direct = ToWin1251(text);
    // A "?" may be genuine or a substitute; FitsWin1251 tells them apart, and only a substitute
    // needs the slow loop.
    if (!direct.contains('?') || FitsWin1251(text))
        return direct;
    QByteArray bytes;
    // Goes by code points, not UTF-16 units, so U+1F600 becomes the single character reference
    // 128512 and not two surrogate halves.
    for (const char32_t code : text.toUcs4()) {
        const QString one = QString::fromUcs4(&code, 1);
        bytes += FitsWin1251(one) ? ToWin1251(one)
                                  : ("&#" + QByteArray::number(quint32(code)) + ';');
    }
    return bytes;
}

void TReestrOfShareholderWriter::Write(const QString &text)
{
    m_buffer += win1251Bytes(text);
    // The limit is 65536 encoded bytes, tested after the whole text is added, so a block may be
    // larger.
    if (m_buffer.size() >= 1 << 16)
        flush();
}

void TReestrOfShareholderWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        throw EFileError(
            u"Не удалось записать файл %1: %2"_s.arg(m_file.fileName(), m_file.errorString()));
    m_buffer.clear();
}

void TReestrOfShareholderWriter::Close()
{
    // Makes a second call do nothing, as when the destructor follows an explicit Close.
    if (!m_file.isOpen())
        return;
    flush();
    m_file.close();
}

} // namespace tarn
