#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace tarn {

class TQVTQuery;

// One depo_id row (an identifier: a party's INN or OKPO code, an account number with its
// branch, a settlement place's code) that a frame shows in plain edits and writes when the page
// saves. The texts loaded are kept, so the frame can tell whether the user changed them.
class TRZQIdentifierRow final
{
public:
    TRZQIdentifierRow();
    ~TRZQIdentifierRow();
    Q_DISABLE_COPY_MOVE(TRZQIdentifierRow)

    // Opens the row of key; an editable row without one starts new, its issuer newIssuer.
    void Open(const QVariant &key, bool readOnly, const QString &newIssuer = QString());
    QString Id() const;
    QString Issuer() const;
    const QString &LoadedId() const { return m_loadedId; }
    const QString &LoadedIssuer() const { return m_loadedIssuer; }
    // Sets the row's id (and issuer); nothing on a read-only row.
    void SetId(const QString &id);
    void SetIssuer(const QString &issuer);
    // Writes the row inside the page's transaction; its key, null when it holds nothing.
    QVariant Save();

    TQVTQuery &Table() const { return *m_table; }

private:
    void set(const QString &field, const QString &text);

    std::unique_ptr<TQVTQuery> m_table;
    QString m_loadedId;
    QString m_loadedIssuer;
};

class TDataSet;

// After a frame's row was written with the key the save answered: the row follows what is now
// stored, so that a second save in the same session updates it (or starts a new row after it
// was deleted) instead of inserting it again. The dataset keeps cached updates, so nothing is
// written here. A page whose transaction rolled back sets its frames up again.
void FollowStoredRow(TDataSet &row, const QVariant &key);

// Whether an edit's text differs from the loaded one, ignoring case.
inline bool TextChanged(const QString &text, const QString &loaded)
{
    return text.compare(loaded, Qt::CaseInsensitive) != 0;
}

} // namespace tarn
