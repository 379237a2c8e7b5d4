#include "udl_file.h"

#include <platform/core/exceptions.h>
#include <platform/codec/text_codec.h>

#include <QFile>
#include <QSaveFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The data-link tool writes a byte-order mark; a file saved by a text editor may lack it. A
// UTF-16 file of Latin text has a zero in every other byte, an 8-bit file has none.
static QString UdlDecode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.contains('\0'))
        return FromUtf16Le(bytes);
    return FromWin1251(bytes);
}

// The value of key "Provider" in section "oledb" as Windows' profile reader finds it: the
// first such section and the first such key, names without regard to case, the value
// without blanks around it.
static QString UdlProviderValue(const QString &text)
{
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            if (inSection)
                break;
            const QStringView name = line.sliced(1, line.size() - 2).trimmed();
            inSection = name.compare(u"oledb", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.first(eq).trimmed().compare(u"Provider", Qt::CaseInsensitive) == 0)
            return line.sliced(eq + 1).trimmed().toString();
    }
    return {};
}

// Index of the ";" that ends the part beginning at start, or text.size(). A value that
// opens with a quote runs to its closing quote; without one the quote is taken literally.
static qsizetype UdlPartEnd(const QString &text, qsizetype start)
{
    const qsizetype n = text.size();
    const qsizetype semicolon = [&] {
        const qsizetype i = text.indexOf(u';', start);
        return i < 0 ? n : i;
    }();
    const qsizetype eq = text.indexOf(u'=', start);
    if (eq < 0 || eq > semicolon)
        return semicolon;
    qsizetype i = eq + 1;
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i == n || (text.at(i) != u'"' && text.at(i) != u'\''))
        return semicolon;
    const QChar quote = text.at(i);
    for (qsizetype j = i + 1; j < n; ++j) {
        if (text.at(j) != quote)
            continue;
        if (j + 1 < n && text.at(j + 1) == quote) {
            ++j;
            continue;
        }
        const qsizetype next = text.indexOf(u';', j + 1);
        return next < 0 ? n : next;
    }
    return semicolon;
}

void SplitConnectionString(QStringList &list, const QString &text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype end = UdlPartEnd(text, start);
        if (end > start)
            list.append(text.mid(start, end - start));
        start = end + 1;
    }
}

QString JoinConnectionString(const QStringList &list)
{
    QString text;
    for (const QString &item : list)
        text += item + u';';
    return text;
}

QString QuoteConnectionValue(const QString &value)
{
    const bool plain = !value.contains(u';') && !value.startsWith(u'"') &&
                       !value.startsWith(u'\'') && value == value.trimmed();
    if (plain)
        return value;
    QString inner = value;
    inner.replace(u"\""_s, u"\"\""_s);
    return u'"' + inner + u'"';
}

static QString UdlUnquote(const QString &value)
{
    if (value.size() < 2)
        return value;
    const QChar quote = value.front();
    if ((quote != u'"' && quote != u'\'') || value.back() != quote)
        return value;
    QString inner = value.mid(1, value.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

static QString UdlItemName(const QString &item)
{
    return item.section(u'=', 0, 0).trimmed();
}

TUDLFile::TUDLFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл подключения %1"_s.arg(fileName));
    const QString provider = UdlProviderValue(UdlDecode(file.readAll()));
    SplitConnectionString(m_items, provider);
    if (!m_items.isEmpty())
        m_items.first().prepend(u"Provider="_s);
}

TUDLFile TUDLFile::FromItems(QStringList items)
{
    TUDLFile udl;
    udl.m_items = std::move(items);
    return udl;
}

std::optional<QString> TUDLFile::FindValue(const QString &name) const
{
    for (const QString &item : m_items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0 || item.first(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        return UdlUnquote(item.sliced(eq + 1).trimmed());
    }
    return std::nullopt;
}

QString TUDLFile::GetValueOf(const QString &name) const
{
    if (std::optional<QString> value = FindValue(name))
        return *value;
    throw Exception(u"Для переменной - %1 не найдено значение (TUDLFile)"_s.arg(name));
}

QString TUDLFile::GetIntegratedSecurity() const
{
    return GetValueOf(u"Integrated Security"_s);
}

// Refuses what would not come back as written: the file is one INI line, and the reader
// splits that line again.
static void UdlCheckItems(const QStringList &items, const QString &fileName)
{
    if (items.isEmpty() || !items.first().startsWith(u"Provider="_s, Qt::CaseInsensitive))
        throw EArgumentError(
            u"Файл подключения %1 должен начинаться с параметра Provider"_s.arg(fileName));
    QStringList again;
    SplitConnectionString(again, JoinConnectionString(items));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        const bool breaksLine =
            item.contains(u'\r') || item.contains(u'\n') || item.contains(QChar(u'\0'));
        if (breaksLine || item.isEmpty() || i >= again.size() || again.at(i) != item)
            throw EArgumentError(
                u"Недопустимое значение параметра \"%1\" файла подключения %2"_s.arg(
                    UdlItemName(item), fileName));
    }
}

void TUDLFile::SaveToFile(const QString &fileName) const
{
    UdlCheckItems(m_items, fileName);
    const QString text = u"[oledb]\r\n"
                         u"; Everything after this line is an OLE DB initstring\r\n"_s +
                         m_items.join(u';') + u"\r\n"_s;
    const QByteArray bytes = ToUtf16Le(text, true);

    // Set on the temporary file before anything is written, so that the password is never
    // readable by others, not even for a moment, and an existing file loses wider rights.
    QSaveFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw EFileError(u"Не удалось записать файл подключения %1"_s.arg(fileName));
}

bool IsUDLSQLAuthentication(const QString &fileName)
{
    return TUDLFile(fileName).FindValue(u"Integrated Security"_s) != u"SSPI"_s;
}

} // namespace tarn
