#pragma once

#include <orders/order_body_table.h>

#include <QHash>
#include <QPointer>
#include <QString>

namespace tarn {

// The sections an order 90 opens, as stored (o90_sections of one document, ordered by
// section_id), pending like a page's rows until the page saves. Each row also shows the kind
// (f_or_p) and code (person_c) of its questionnaire, joined in memory from the page's
// questionnaire rows by anket_id: those two columns are never read from or written to the
// database. A code typed for an existing questionnaire, which is stored with Latin letters,
// shows as typed while the page lives. Owned by its page; GUI thread.
class TO90SectionsTable final : public TOrderBodyTable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TO90SectionsTable)

public:
    // ankets: the page's questionnaire rows; not owned.
    TO90SectionsTable(TDataSet &ankets, QObject *parent);
    ~TO90SectionsTable() override;

    // Opens the document's sections; the two joined columns are made read-only and unsaved.
    // Throws the database's errors.
    void OpenSections(int docId);

    // The joined values of the row the fields answer for (the current row, or the row a
    // text is being made for).
    QString JoinedKind() const;
    QString JoinedCode() const;

    // The code as the user typed it for a section, shown in place of the questionnaire's.
    QString TypedCode(int sectionId) const { return m_typedCodes.value(sectionId); }
    bool HasTypedCode(int sectionId) const { return m_typedCodes.contains(sectionId); }
    void SetTypedCode(int sectionId, const QString &code) { m_typedCodes.insert(sectionId, code); }
    void ForgetTypedCode(int sectionId) { m_typedCodes.remove(sectionId); }
    void ForgetTypedCodes() { m_typedCodes.clear(); }

protected:
    TStatement EffectiveStatement() const override;

private:
    QVariant joined(const QString &column) const;

    QPointer<TDataSet> m_ankets; // not owned
    QHash<int, QString> m_typedCodes;
    int m_docId = 0;
};

} // namespace tarn
