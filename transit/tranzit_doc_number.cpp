/*
 * Reads a document's number and date into two boxes and writes them back only after a user's
 * change. Open sets the reference values, edits raise m_changed, Save writes, and SaveCommitted
 * then makes the saved values the new reference.
 */
#include "tranzit_doc_number.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <orders/base_order_view.h>
#include <ui/edits/date_edit.h>

#include <QDateTime>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTranzitDocNumber::TTranzitDocNumber(TfrmBaseOrderView &page, QLineEdit &number,
                                     TqvtDBDateEdit &date)
    : QObject(&page)
    , m_page(page)
    , m_numberBox(number)
    , m_dateBox(date)
{
    // textEdited fires for typing only, so the setText in Open does not count as a change.
    connect(&m_numberBox, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        m_page.SetModified();
    });
    // editingFinished also fires when the field is left untouched, hence the comparison with the
    // loaded date.
    connect(&m_dateBox, &QLineEdit::editingFinished, this, [this] {
        if (m_dateBox.Date() != m_date) {
            m_changed = true;
            m_page.SetModified();
        }
    });
}

void TTranzitDocNumber::Open(int docId, bool readOnly)
{
    {
        TQuerySlot slot;
        TQVTQuery &doc = slot.Open(u"select doc_num, doc_date from documents where doc_id = :d"_s,
                                   {{u"d"_s, docId}});
        // A missing documents row shows as an empty number and an invalid date.
        m_number = doc.IsEmpty() ? QString() : doc.GetStr(u"doc_num"_s);
        m_date = doc.IsEmpty() ? QDate() : doc.GetValue(u"doc_date"_s).toDate();
        doc.Close();
    }
    m_numberBox.setText(m_number);
    m_dateBox.SetDate(m_date);
    m_numberBox.setReadOnly(readOnly);
    m_dateBox.setReadOnly(readOnly);
    m_changed = false;
}

void TTranzitDocNumber::Save(int docId)
{
    if (m_changed)
        ExecSQLFmt(u"update documents set doc_num = :num, doc_date = :date where doc_id = :d"_s,
                   {{u"num"_s, m_numberBox.text()},
                    {u"date"_s, QDateTime(m_dateBox.Date(), QTime(0, 0))},
                    {u"d"_s, docId}});
}

// The flag drops here and not in Save, so a save that fails can be repeated and still writes.
void TTranzitDocNumber::SaveCommitted()
{
    m_changed = false;
    m_number = m_numberBox.text();
    m_date = m_dateBox.Date();
}

} // namespace tarn
