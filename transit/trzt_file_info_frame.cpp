/*
 * Loads the answer stored for one transit version and lets the user page through its check
 * results. Setup picks the columns and the checking type by atRecipient, copies the rows into
 * m_reasons and closes both queries, so paging needs no further database access. Move changes
 * m_current, and showReason redraws the panel from m_current and m_reasons, so a change to either
 * has to be followed by it.
 */
#include "trzt_file_info_frame.h"

#include "ui_trzt_file_info_frame.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

#include <QDateTime>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTrzt_FileInfo_Frm::TTrzt_FileInfo_Frm(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTrzt_FileInfo_Frm>())
{
    ui->setupUi(this);
    // Tag holds the step each button passes to Move, so one lambda serves both.
    ui->btnUp->setProperty("Tag", -1);
    ui->btnDown->setProperty("Tag", 1);
    for (QPushButton *button : {ui->btnUp, ui->btnDown})
        connect(button, &QPushButton::clicked, this,
                [this, button] { Move(button->property("Tag").toInt()); });
    ui->pnReasons->setVisible(false);
}

TTrzt_FileInfo_Frm::~TTrzt_FileInfo_Frm() = default;

void TTrzt_FileInfo_Frm::Setup(int tranzitDocId, bool atRecipient)
{
    ui->lbCaption->setText(atRecipient ? u"Реквизиты у получателя"_s : u"Реквизиты в ЖВТ"_s);
    // Column names are constants of this choice.
    const QString idColumn = atRecipient ? u"recipient_letter_id"_s : u"qvt_letter_id"_s;
    const QString timeColumn = atRecipient ? u"recipient_deliv_time"_s : u"qvt_recept_time"_s;
    // Cleared first: with no row or no valid time below, the values of the version shown before
    // would otherwise stay.
    ui->edRegNum->clear();
    ui->edRegDate->clear();
    {
        TQuerySlot slot;
        // A column name cannot be a bound parameter, so it is joined into the text. The aliases
        // let the reading code below serve both choices.
        TQVTQuery &row = slot.Open(u"select "_s + idColumn + u" as letter_id, "_s + timeColumn +
                                       u" as letter_time from tranzit_docs "
                                       "where tranzit_doc_id = :id"_s,
                                   {{u"id"_s, tranzitDocId}});
        if (!row.IsEmpty()) {
            ui->edRegNum->setText(row.GetStr(u"letter_id"_s));
            const QDateTime time = row.GetValue(u"letter_time"_s).toDateTime();
            if (time.isValid())
                ui->edRegDate->setText(time.toString(u"dd.MM.yyyy hh:mm:ss"_s));
        }
        row.Close();
    }
    m_reasons.clear();
    {
        TQuerySlot slot;
        // As text ERR sorts before WRN, so index 0, shown first, is a refusal whenever there is
        // one.
        TQVTQuery &rows = slot.Open(
            u"select severity, description from tranzit_doc_checkings "
            "where tranzit_doc_id = :id and checking_type = :kind and severity in ('ERR', 'WRN') "
            "order by severity, description"_s,
            {{u"id"_s, tranzitDocId}, {u"kind"_s, atRecipient ? u"RCP"_s : u"QVT"_s}});
        while (!rows.Eof()) {
            m_reasons.push_back({rows.GetStr(u"severity"_s), rows.GetStr(u"description"_s)});
            rows.Next();
        }
        rows.Close();
    }
    // -1 marks an empty list; showReason takes m_current >= 0 as proof that the index is valid.
    m_current = m_reasons.empty() ? -1 : 0;
    ui->pnReasons->setVisible(!m_reasons.empty());
    showReason();
}

void TTrzt_FileInfo_Frm::Move(int step)
{
    // With three reasons and m_current 2, step 1 gives 3 and is refused. With none, -1 + 1 gives
    // 0, refused too because the size is 0.
    const int next = m_current + step;
    if (next < 0 || next >= int(m_reasons.size()))
        return;
    m_current = next;
    showReason();
}

void TTrzt_FileInfo_Frm::showReason()
{
    const bool any = m_current >= 0;
    const bool error = any && m_reasons[size_t(m_current)].Severity == u"ERR"_s;
    // A warning is no reason of a refusal: the caption says which the shown text is.
    ui->lbReasons->setText(any && !error ? u"Предупреждение "_s : u"Причина отказа "_s);
    ui->DBMemo1->setPlainText(any ? m_reasons[size_t(m_current)].Description : QString());
    ui->DBMemo1->setStyleSheet(error ? u"QPlainTextEdit { color: yellow; background: red; }"_s
                                     : QString());
    ui->btnUp->setEnabled(any && m_current > 0);
    ui->btnDown->setEnabled(any && m_current + 1 < int(m_reasons.size()));
    // The counter is one-based: index 0 of three reads "1 из 3".
    ui->lbCounter->setText(any ? u"%1 из %2"_s.arg(m_current + 1).arg(m_reasons.size())
                               : QString());
}

} // namespace tarn
