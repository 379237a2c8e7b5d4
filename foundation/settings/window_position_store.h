#pragma once

#include "param_store.h"

#include <QList>
#include <QString>

namespace tarn {

// A window rectangle as the layout file keeps it: right and bottom are the edges' coordinates
// (left + width, top + height), not QRect's last pixel (left + width - 1).
struct TWindowRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const TWindowRect &, const TWindowRect &) = default;
};

// The layout file beside the program: the program file's path with the extension ".grd".
QString GetGridFileName();

// The stored rectangle and column widths of one form: one section of the layout file, named by
// the form's class name, with the keys WindowPosition, ColumnCount and ColumnWidths. Callers
// may keep further keys of their own in the section through the TParamStore setters.
//
// Short-lived: restoring is Create, Load, then HasPosition/GetPosition; keeping is Create,
// SetPosition (and the widths), then Save() or WriteBack() or simply freeing the store.
// Owned by the form that uses it, on the GUI thread.
class TWindowPositionStore final : public TINIParamStore
{
public:
    TWindowPositionStore(TCreateKey key, QString section);

    // Parses the section's keys into the rectangle and the widths. A damaged entry only leaves
    // HasPosition or HasColumns false; it is never reported.
    void Load();

    bool HasPosition() const { return m_hasPosition; }
    TWindowRect GetPosition() const { return m_position; }
    void SetPosition(const TWindowRect &rect);

    bool HasColumns() const { return m_hasColumns; }
    // 0 when HasColumns() is false.
    int GetColumnCount() const;
    // The width at the zero-based index; 0 when HasColumns() is false or the index lies
    // outside the stored widths (a grid may have gained columns since they were stored).
    int GetColumnWidth(int index) const;
    // Text: widths as decimal integers joined by ",". Throws EConvertError, changing nothing,
    // when an item is not an integer.
    void SetColumnWidths(const QString &text);
    // Throws EArgumentError for a negative count.
    void SetColumnCount(int count);

    // Writes the rectangle and the widths to the layout file at once; with neither, erases the
    // whole section, the caller's own keys included. Throws EIniFileException.
    void Save();

protected:
    QString GetIniFileName() const override;

private:
    void LoadPosition();
    void LoadColumns();

    bool m_hasPosition = false;
    TWindowRect m_position;
    bool m_hasColumns = false;
    int m_columnCount = 0;
    QList<int> m_columnWidths;
};

} // namespace tarn
