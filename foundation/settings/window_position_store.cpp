/*
 * Keeps a form's rectangle and column widths as comma-separated decimal text in one INI section
 * and converts them to numbers and back. Load parses the entries read when the store was created
 * and does not open the file again. The setters change both the text entries, which the base class
 * writes back, and the parsed members, which Save writes to the file directly. One flag for the
 * rectangle and one for the columns tell whether the parsed members hold usable values.
 */
#include "window_position_store.h"

#include "ini_file.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_dir.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString layoutPositionKey()
{
    return u"WindowPosition"_s;
}
static QString layoutCountKey()
{
    return u"ColumnCount"_s;
}
static QString layoutWidthsKey()
{
    return u"ColumnWidths"_s;
}

// Runs of commas count as one separator; leading or trailing commas open no item.
static QStringList layoutItems(const QString &text)
{
    return text.split(u',', Qt::SkipEmptyParts);
}

static bool layoutToInt(const QString &item, int *value)
{
    // Base 10 is fixed, so "0x10" is refused and "010" reads as 10; a number beyond the int range
    // fails too.
    bool ok = false;
    *value = item.toInt(&ok, 10);
    return ok;
}

static QString layoutJoin(const QList<int> &numbers)
{
    QStringList items;
    items.reserve(numbers.size());
    for (const int n : numbers)
        items.append(QString::number(n));
    return items.join(u',');
}

QString GetGridFileName()
{
    return ProgramFileWithExt(u".grd"_s);
}

TWindowPositionStore::TWindowPositionStore(TCreateKey key, QString section)
    : TINIParamStore(key, std::move(section))
{}

QString TWindowPositionStore::GetIniFileName() const
{
    return GetGridFileName();
}

void TWindowPositionStore::Load()
{
    LoadPosition();
    LoadColumns();
}

// A damaged layout must never keep a form from opening at its designed place: every failure
// here only leaves the flag false.
void TWindowPositionStore::LoadPosition()
{
    m_position = TWindowRect();
    m_hasPosition = false;
    const QString text = GetStr(layoutPositionKey());
    if (text.isEmpty())
        return;
    const QStringList items = layoutItems(text);
    int edges[4] = {};
    // Items past the fourth are ignored. "10,20,810,620" gives left 10, top 20, right 810, bottom
    // 620, while "10,,810,620" has three items and fails.
    for (int i = 0; i < 4; ++i) {
        if (i >= items.size() || !layoutToInt(items[i], &edges[i]))
            return;
    }
    m_position = TWindowRect{edges[0], edges[1], edges[2], edges[3]};
    m_hasPosition = true;
}

void TWindowPositionStore::LoadColumns()
{
    const QString countText = GetStr(layoutCountKey());
    if (countText.isEmpty())
        return; // the widths set before Load() stay
    // From here on an earlier set of widths is gone, so a damaged entry ends as no columns rather
    // than as stale ones.
    m_hasColumns = false;
    m_columnCount = 0;
    m_columnWidths.clear();

    int count = 0;
    // A count of 0, which SetColumnCount accepts and stores, reads back as no columns.
    if (!layoutToInt(countText, &count) || count < 1)
        return;
    // Fewer widths than the count fail anyway; checking first keeps a damaged count from
    // making a list of millions of entries.
    const QStringList items = layoutItems(GetStr(layoutWidthsKey()));
    // Surplus widths are dropped: count 2 with "50,60,70" loads 50 and 60.
    if (items.size() < count)
        return;
    QList<int> widths(count);
    for (int i = 0; i < count; ++i) {
        if (!layoutToInt(items[i], &widths[i]))
            return;
    }
    // The members are filled after every width has parsed, so a bad item cannot leave half a
    // layout.
    m_columnCount = count;
    m_columnWidths = std::move(widths);
    m_hasColumns = true;
}

void TWindowPositionStore::SetPosition(const TWindowRect &rect)
{
    SetStr(layoutPositionKey(), layoutJoin({rect.left, rect.top, rect.right, rect.bottom}));
    m_position = rect;
    m_hasPosition = true;
}

int TWindowPositionStore::GetColumnCount() const
{
    return m_hasColumns ? m_columnCount : 0;
}

int TWindowPositionStore::GetColumnWidth(int index) const
{
    if (!m_hasColumns || index < 0 || index >= m_columnWidths.size())
        return 0;
    return m_columnWidths[index];
}

void TWindowPositionStore::SetColumnWidths(const QString &text)
{
    // The whole text is parsed before anything is stored, which is what leaves the store unchanged
    // on a throw.
    const QStringList items = layoutItems(text);
    QList<int> widths(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!layoutToInt(items[i], &widths[i]))
            throw EConvertError(u"'%1' is not a valid integer value"_s.arg(items[i]));
    }
    SetStr(layoutWidthsKey(), text);
    SetColumnCount(int(widths.size()));
    // Must follow SetColumnCount, which resizes the old list; the new widths then replace it at
    // the same length.
    m_columnWidths = std::move(widths);
}

void TWindowPositionStore::SetColumnCount(int count)
{
    if (count < 0)
        throw EArgumentError(u"Отрицательное число столбцов: %1"_s.arg(count));
    SetInt(layoutCountKey(), count);
    m_columnCount = count;
    // A smaller count cuts the last widths off, a larger one adds widths of 0.
    m_columnWidths.resize(count);
    m_hasColumns = true;
}

void TWindowPositionStore::Save()
{
    TIniFile ini(FileName());
    const QString &section = Section();
    if (!m_hasPosition && !m_hasColumns) {
        ini.EraseSection(section);
    } else {
        if (m_hasPosition) {
            const TWindowRect &r = m_position;
            ini.WriteString(section, layoutPositionKey(),
                            layoutJoin({r.left, r.top, r.right, r.bottom}));
        } else {
            // Removes a rectangle left in the file by an earlier run; keys other than the three
            // layout keys stay untouched in this branch.
            ini.DeleteKey(section, layoutPositionKey());
        }
        if (m_hasColumns) {
            ini.WriteString(section, layoutCountKey(), QString::number(m_columnCount));
            ini.WriteString(section, layoutWidthsKey(), layoutJoin(m_columnWidths));
        } else {
            ini.DeleteKey(section, layoutCountKey());
            ini.DeleteKey(section, layoutWidthsKey());
        }
    }
    ini.UpdateFile();
}

} // namespace tarn
