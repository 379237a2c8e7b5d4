#include "index_list.h"

#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

qsizetype TIndexList::IndexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        const QString &line = at(i);
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && SameNameIgnoringCase(QStringView(line).left(equals), name))
            return i;
    }
    return -1;
}

int TIndexList::GetIndex(const QString &name) const
{
    const qsizetype line = IndexOfName(name);
    const QString value = line < 0 ? QString() : at(line).section(u'=', 1);
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(value));
    return index;
}

TIndexList::TKnownLine *TIndexList::knownLine(const QString &name)
{
    for (TKnownLine &known : m_known) {
        if (known.Name != name || known.Line >= size())
            continue;
        // The same characters at the same address: the list holds the text the entry keeps
        // (kept shared, it cannot have changed in place).
        const QString &line = at(known.Line);
        if (line.constData() == known.Text.constData() && line.size() == known.Text.size())
            return &known;
    }
    return nullptr;
}

void TIndexList::remember(const QString &name, qsizetype line, int value)
{
    // A window keeps a few indexes; a list of many names forgets the old ones.
    constexpr size_t kKnownLines = 16;
    if (m_known.size() >= kKnownLines)
        m_known.clear();
    for (TKnownLine &known : m_known) {
        if (known.Name == name) {
            known = {name, line, at(line), value};
            return;
        }
    }
    m_known.push_back({name, line, at(line), value});
}

void TIndexList::SetIndex(const QString &name, int value)
{
    if (TKnownLine *known = knownLine(name)) {
        if (known->Value == value)
            return;
        replace(known->Line, name + u'=' + QString::number(value));
        known->Text = at(known->Line);
        known->Value = value;
        return;
    }
    qsizetype line = IndexOfName(name);
    if (line >= 0) {
        // A window stores its position on every scroll, mostly the value it already holds.
        const QString &current = at(line);
        bool ok = false;
        if (QStringView(current).sliced(current.indexOf(u'=') + 1).toInt(&ok) == value && ok) {
            remember(name, line, value);
            return;
        }
    }
    const QString text = name + u'=' + QString::number(value);
    if (line < 0) {
        append(text);
        line = size() - 1;
    } else {
        replace(line, text);
    }
    remember(name, line, value);
}

} // namespace tarn
