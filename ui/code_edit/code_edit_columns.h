#pragma once

#include <QString>

#include <vector>

namespace tarn {

// Why a code edit tells its form that the code changed.
enum class TChangeCircumstances {
    ccAfterDialog,
    ccDueToFastFind,
    ccOnExit,
    ccOnAfterRefreshDictionary
};

// One column of a code edit's selection dialog: the lookup field it shows, its caption,
// whether it shows, and its least width (positive: pixels; negative: per cent of the grid's
// usable width; see Tfrm_SelectCode). A value.
class TCodeEditColumn
{
public:
    TCodeEditColumn() = default;
    TCodeEditColumn(QString fieldName, QString caption, int width);

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    // The field name, or the class name when there is none.
    QString DisplayName() const;
    void Assign(const TCodeEditColumn &source) { *this = source; }

private:
    QString m_fieldName;
    QString m_caption;
    bool m_visible = true;
    int m_width = 0;
};

// The dialog columns of a code edit, in order. The first column holds the code, the second the
// name: the indexed accessors make sure both exist.
class TCodeEditColumns
{
public:
    int Count() const { return int(m_items.size()); }
    TCodeEditColumn &Item(int index) { return m_items.at(size_t(index)); }
    const TCodeEditColumn &Item(int index) const { return m_items.at(size_t(index)); }
    TCodeEditColumn &Add(const TCodeEditColumn &column = {});
    void Clear() { m_items.clear(); }

    // The four indexed properties: 0 the code column's field, 1 the name column's field, 2
    // and 3 their captions. Adds "Код" (-20) and "Наименование" (-80) when missing.
    QString ColumnProp(int index);
    void SetColumnProp(int index, const QString &value);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void ensureTwo();

    std::vector<TCodeEditColumn> m_items;
};

} // namespace tarn
