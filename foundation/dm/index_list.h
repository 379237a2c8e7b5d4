#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tarn {

// Named integers kept as "name=value" lines of a string list (page and position indexes of
// windows). Names are found without regard to case, as in every name=value list of the
// program. A value; one thread at a time.
class TIndexList : public QStringList
{
public:
    TIndexList() = default;
    TIndexList(const TIndexList &) = default;
    TIndexList &operator=(const TIndexList &) = default;
    virtual ~TIndexList() = default;

    // The value of name as an integer; an absent or non-numeric value throws EConvertError.
    virtual int GetIndex(const QString &name) const;
    // Stores value as decimal text, replacing the line of name or appending one.
    virtual void SetIndex(const QString &name, int value);

protected:
    // The line of name, or -1.
    qsizetype IndexOfName(const QString &name) const;

private:
    // A line SetIndex found or wrote, with the text it left there: while the list still holds
    // that very text (not a copy of it) at that line, the line is found and its value known
    // without a scan. A window sets its indexes on every scroll, mostly to the same values.
    struct TKnownLine
    {
        QString Name;
        qsizetype Line;
        QString Text;
        int Value;
    };
    TKnownLine *knownLine(const QString &name);
    void remember(const QString &name, qsizetype line, int value);

    std::vector<TKnownLine> m_known;
};

} // namespace tarn
