// The grid's layout in an INI-format file: one section per grid, a sub-section per band and
// per column.

#include "filtered_grid.h"

#include <foundation/settings/ini_file.h>
#include <foundation/widgets/ui_support/control_look.h>

#include <QHeaderView>

#include <algorithm>
#include <map>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString glBool(bool value)
{
    return value ? u"1"_s : u"0"_s;
}

// Keys match without regard to case and the first match wins. A missing key gives a null string,
// which toInt() turns into 0 and which differs from "0", so an absent flag reads as on.
static QString glValue(const QList<TIniFile::TKeyValue> &pairs, const QString &key)
{
    for (const TIniFile::TKeyValue &pair : pairs) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return pair.value;
    }
    return {};
}

// Builds the path from the grid outwards, putting each enclosing frame or window in front. "Grid1"
// in the frame "Frame1" on a parentless form gives "Frame1\Grid1"; if that form has a parent, its
// own name comes first as well.
QString TFiltereddxDBGrid::GetOwnerPath() const
{
    QString path = objectName();
    // A top-level form (the one without a parent) is left out; the walk ends at a form.
    for (const QWidget *parent = parentWidget(); parent && parent->parentWidget();
         parent = parent->parentWidget()) {
        if (parent->isWindow() || IsFrame(parent))
            path = parent->objectName() + u'\\' + path;
        if (parent->isWindow())
            break;
    }
    return path;
}

// The grid's section: a backslash in front, none at the end.
QString TFiltereddxDBGrid::layoutSection() const
{
    QString section = IniSectionName.isEmpty() ? GetOwnerPath() : IniSectionName;
    // Sub-section names append their own backslash, so one left here would be doubled.
    while (section.endsWith(u'\\'))
        section.chop(1);
    return u'\\' + section;
}

void TFiltereddxDBGrid::SaveToIniFile(const QString &fileName)
{
    const QString section = layoutSection();
    TIniFile ini(fileName);
    // Only this grid's section and its own sub-sections: a plain prefix test would also wipe
    // "Grid10" when "Grid1" is saved.
    for (const QString &name : ini.SectionNames()) {
        if (name.compare(section, Qt::CaseInsensitive) == 0 ||
            name.startsWith(section + u'\\', Qt::CaseInsensitive))
            ini.EraseSection(name);
    }
    ini.WriteString(section, u"ShowGrid"_s, glBool(showGrid()));
    ini.WriteString(section, u"ShowPreviewGrid"_s, glBool(true));
    ini.WriteString(section, u"BandRowCount"_s, u"1"_s);
    ini.WriteString(section, u"DefaultRowHeight"_s,
                    QString::number(verticalHeader()->defaultSectionSize()));
    ini.WriteString(section, u"HeaderPanelRowCount"_s, u"1"_s);

    const QString band = section + u"\\Band\\Band0"_s;
    int bandWidth = 0;
    // Hidden columns add nothing: widths 80, 50 (hidden) and 100 give a band of 180.
    for (const TGridColumn &column : m_columns)
        bandWidth += column.Visible ? column.Width : 0;
    ini.WriteString(band, u"ID"_s, u"0"_s);
    ini.WriteString(band, u"Visible"_s, glBool(true));
    ini.WriteString(band, u"Index"_s, u"0"_s);
    ini.WriteString(band, u"Width"_s, QString::number(bandWidth));

    for (const TGridColumn &column : m_columns) {
        const QString sub = section + u"\\Columns\\"_s + column.Name;
        const QString index = QString::number(column.Index);
        ini.WriteString(sub, u"BandIndex"_s, u"0"_s);
        ini.WriteString(sub, u"RowIndex"_s, u"0"_s);
        ini.WriteString(sub, u"ColIndex"_s, index);
        ini.WriteString(sub, u"Visible"_s, glBool(column.Visible));
        ini.WriteString(sub, u"Index"_s, index);
        ini.WriteString(sub, u"Width"_s, QString::number(column.Width));
        ini.WriteString(sub, u"Sorted"_s, QString::number(int(column.Sort)));
        ini.WriteString(sub, u"SortedOrder"_s, column.Sort == TColumnSort::None ? u"-1"_s : u"0"_s);
        ini.WriteString(sub, u"StoredRowIndex"_s, u"0"_s);
    }
    ini.UpdateFile();
}

// Merges the saved layout into the present columns. A column without a saved section keeps its
// settings, and saved sections of unknown columns are not looked at.
void TFiltereddxDBGrid::LoadFromIniFile(const QString &fileName)
{
    const QString section = layoutSection();
    const TIniFile ini(fileName);
    const QList<TIniFile::TKeyValue> grid = ini.ReadSection(section);
    // With no saved section the grid stays as it is and no signal is sent.
    if (grid.isEmpty())
        return;
    setShowGrid(glValue(grid, u"ShowGrid"_s) != u"0"_s);
    // A missing or unreadable height becomes 0 and leaves the present one.
    if (const int height = glValue(grid, u"DefaultRowHeight"_s).toInt(); height > 0)
        verticalHeader()->setDefaultSectionSize(height);

    // The work is done on a copy, so m_columns changes in one step, after sorting and renumbering.
    std::vector<TGridColumn> columns = m_columns;
    for (TGridColumn &column : columns) {
        const QList<TIniFile::TKeyValue> keys =
            ini.ReadSection(section + u"\\Columns\\"_s + column.Name);
        if (keys.isEmpty())
            continue;
        column.Visible = glValue(keys, u"Visible"_s) != u"0"_s;
        bool ok = false;
        if (const int width = glValue(keys, u"Width"_s).toInt(&ok); ok && width > 0)
            column.Width = width;
        // Any number is accepted, even negative or repeated, because the indexes are renumbered
        // below.
        if (const int index = glValue(keys, u"Index"_s).toInt(&ok); ok)
            column.Index = index;
        // Only 1 and 2 are cast to the enum; another number, or no key, means unsorted.
        const int sort = glValue(keys, u"Sorted"_s).toInt();
        column.Sort = sort == 1 || sort == 2 ? TColumnSort(sort) : TColumnSort::None;
    }
    // Saved indexes may have gaps or clash with those of columns that were not saved. Ties keep
    // their former order, and renumbering closes the gaps: 5, 2, 2 sorts to 2, 2, 5 and becomes 0,
    // 1, 2.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TGridColumn &a, const TGridColumn &b) { return a.Index < b.Index; });
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].Index = int(i);
    m_columns = std::move(columns);
    applySort();
    applyColumns();
    // Sent last, so listeners find the new columns already applied.
    Q_EMIT columnsReset();
}

} // namespace tarn
