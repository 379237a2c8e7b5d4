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

void TIndexList::SetIndex(const QString &name, int value)
{
    const qsizetype line = IndexOfName(name);
    if (line >= 0) {
        // A window stores its position on every scroll, mostly the value it already holds.
        const QString &current = at(line);
        bool ok = false;
        if (QStringView(current).sliced(current.indexOf(u'=') + 1).toInt(&ok) == value && ok)
            return;
    }
    const QString text = name + u'=' + QString::number(value);
    if (line < 0)
        append(text);
    else
        replace(line, text);
}

} // namespace tarn
