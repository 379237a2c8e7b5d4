#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QLineEdit;

namespace tarn {

class TfrmBaseOrderView;
class TqvtDBDateEdit;

// The number and date of a transit document on its registration page: the documents row's
// doc_num and doc_date, shown in two boxes, changed when the user edits them and written with
// the page's save. Shared by the registration pages; a child of its page, GUI thread.
class TTranzitDocNumber final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTranzitDocNumber)

public:
    TTranzitDocNumber(TfrmBaseOrderView &page, QLineEdit &number, TqvtDBDateEdit &date);

    // Reads and shows the document's number and date, read-only when asked.
    void Open(int docId, bool readOnly);
    // As opened or last saved.
    const QString &Number() const { return m_number; }
    const QDate &Date() const { return m_date; }
    // The user changed the number or the date since.
    bool Changed() const { return m_changed; }
    // Inside the editor's transaction: the boxes' number and date into the documents row, when
    // changed.
    void Save(int docId);
    // The save committed: what the boxes show is stored.
    void SaveCommitted();

private:
    TfrmBaseOrderView &m_page;
    QLineEdit &m_numberBox;
    TqvtDBDateEdit &m_dateBox;
    QString m_number;
    QDate m_date;
    bool m_changed = false;
};

} // namespace tarn
