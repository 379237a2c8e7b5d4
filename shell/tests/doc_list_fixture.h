#pragma once

#include "journal_fixture.h"

#include <foundation/dm/data_module.h>

#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace tarn::test {

// The name of status "K'Q" and operation type "7'7" of the fixture below: values with quotes.
inline constexpr char16_t kDocListQuotedStatusName[] = u"Статус 'K'";
inline constexpr char16_t kDocListQuotedOrderType[] = u"7'7";

// A database of either kind with the seeded document list and a small set of documents of every
// type and keep status the seeded categories list, on the thread's data module; the settings
// name user 2 (see JournalOnBothDatabases). A status and an operation type hold a
// quote, so that values reach the statements bound. Documents are named by doc_num:
//   O*  orders, P* templates, R* reports, U* notices, T* transit documents, L* the depository's
//   letters of each kind the receive run files, F* other files, K* REPO deals; A archived, D
//   deleted. Letters and files have their stored file.
// Dates fall inside or outside March 1-20 2024; O2 is at 23:30 on the 20th. Change-log rows:
// user 2 took part in O1, O3, OA2, P2, T2, TA2.
class DocListOnBothDatabases : public JournalOnBothDatabases
{
protected:
    void SetUp() override
    {
        JournalOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        fillDocuments();
    }

    // The doc_num of every row of the statement, sorted.
    static QStringList docNums(const QString &sql, const QVariantMap &binds = {})
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(sql, binds);
        QStringList nums;
        PreScan(&query);
        while (Scan(query))
            nums.append(query.GetStr(QStringLiteral("doc_num")));
        query.Close();
        std::sort(nums.begin(), nums.end());
        return nums;
    }

    // The list statement of a seeded category.
    QString categorySql(int categoryId) const
    {
        return value(QStringLiteral("select sql_str from doc_categories where doc_category_id = ") +
                     QString::number(categoryId))
            .toString();
    }

private:
    struct Doc
    {
        int id;
        const char16_t *num;
        const char16_t *type;
        const char16_t *status;
        const char16_t *keep;
        const char16_t *date;
        const char16_t *read;
        int orderDesc; // orders and templates: 1 type "10", 2 type "7'7"
        bool mine;     // user 2 has a change-log row
    };

    void fillDocuments() const
    {
        exec(QStringLiteral("insert into doc_status (doc_status, description, filtered) "
                            "values ('K''Q', 'Статус ''K''', 1)"));
        exec(QStringLiteral(
            "insert into doc_type2status (doc_type, doc_status) values ('ORDER', 'K''Q'), "
            "('REPORT', 'K''Q'), ('UVED', 'K''Q'), ('TRANZIT', 'K''Q'), ('CORPACT', 'K''Q'), "
            "('OLADVICE', 'K''Q')"));
        exec(QStringLiteral("insert into order_codes (order_type_id, doc_type, order_name) values "
                            "('10', 'ORDER', 'Перевод'), ('7''7', 'ORDER', 'Тип с кавычкой'), "
                            "('2LIST', 'TRANZIT', 'Соглашение')"));
        exec(
            QStringLiteral("insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                           "values (1, '10', 'Y'), (2, '7''7', 'Y'), (3, '2LIST', 'Y')"));
        static constexpr Doc docs[] = {
            {1, u"O1", u"ORDER", u"EDIT", u"WORK", u"2024-03-05 10:00:00", u"N", 1, true},
            {2, u"O2", u"ORDER", u"K''Q", u"WORK", u"2024-03-20 23:30:00", u"Y", 2, false},
            {3, u"O3", u"ORDER", u"ACCEPT", u"WORK", u"2024-04-01 09:00:00", u"Y", 1, true},
            {4, u"OA1", u"ORDER", u"K''Q", u"ARCHIVE", u"2024-03-10 12:00:00", u"N", 2, false},
            {5, u"OA2", u"ORDER", u"EXECUTE", u"ARCHIVE", u"2024-02-01 12:00:00", u"Y", 1, true},
            {6, u"P1", u"PATTERN", u"EDIT", u"WORK", u"2024-03-07 12:00:00", u"N", 2, false},
            {7, u"P2", u"PATTERN", u"EDIT", u"WORK", u"2024-05-01 12:00:00", u"Y", 1, true},
            {8, u"R1", u"REPORT", u"RCVD", u"WORK", u"2024-03-06 12:00:00", u"N", 0, false},
            {9, u"R2", u"REPORT", u"K''Q", u"WORK", u"2024-06-01 12:00:00", u"Y", 0, false},
            {10, u"RA1", u"REPORT", u"PRCSD", u"ARCHIVE", u"2024-03-08 12:00:00", u"Y", 0, false},
            {11, u"RA2", u"REPORT", u"K''Q", u"ARCHIVE", u"2024-01-08 12:00:00", u"N", 0, false},
            {12, u"U1", u"UVED", u"RCVD", u"WORK", u"2024-03-09 12:00:00", u"N", 0, false},
            {13, u"U2", u"UVED", u"K''Q", u"WORK", u"2024-07-01 12:00:00", u"Y", 0, false},
            {14, u"UA1", u"UVED", u"PRCSD", u"ARCHIVE", u"2024-03-11 12:00:00", u"Y", 0, false},
            {15, u"UA2", u"UVED", u"K''Q", u"ARCHIVE", u"2024-10-01 12:00:00", u"N", 0, false},
            {16, u"T1", u"TRANZIT", u"TWCONF", u"WORK", u"2024-03-12 12:00:00", u"N", 0, false},
            {17, u"T2", u"TRANZIT", u"K''Q", u"WORK", u"2024-08-01 12:00:00", u"Y", 0, true},
            {18, u"TA1", u"TRANZIT", u"TFINISHED", u"ARCHIVE", u"2024-03-13 12:00:00", u"Y", 0,
             false},
            {19, u"TA2", u"TRANZIT", u"K''Q", u"ARCHIVE", u"2024-11-01 12:00:00", u"N", 0, true},
            {20, u"OD1", u"ORDER", u"EDIT", u"DEL", u"2024-03-14 12:00:00", u"N", 1, false},
            {21, u"PD1", u"PATTERN", u"EDIT", u"DEL", u"2024-09-01 12:00:00", u"N", 1, false},
            {22, u"RD1", u"REPORT", u"K''Q", u"DEL", u"2024-03-15 12:00:00", u"Y", 0, false},
            {23, u"I1", u"INFOLET", u"RCVD", u"WORK", u"2024-03-16 12:00:00", u"N", 0, false},
            {24, u"C1", u"CORPACT", u"OLNEW", u"WORK", u"2024-03-05 12:00:00", u"N", 0, false},
            {25, u"C2", u"CORPACT", u"K''Q", u"WORK", u"2024-08-01 12:00:00", u"Y", 0, false},
            {26, u"CA1", u"CORPACT", u"OLFINISH", u"ARCHIVE", u"2024-03-06 12:00:00", u"Y", 0,
             false},
            {27, u"N1", u"OLADVICE", u"RCVD", u"WORK", u"2024-03-07 12:00:00", u"N", 0, false},
            {28, u"N2", u"OLADVICE", u"K''Q", u"WORK", u"2024-09-01 12:00:00", u"Y", 0, false},
            {29, u"NA1", u"OLADVICE", u"PRCSD", u"ARCHIVE", u"2024-03-08 12:00:00", u"N", 0,
             false},
            {30, u"L2", u"NPTI", u"K''Q", u"WORK", u"2024-08-01 12:00:00", u"Y", 0, false},
            {31, u"L3", u"OWNREQ", u"RCVD", u"WORK", u"2024-03-17 12:00:00", u"Y", 0, false},
            {32, u"L4", u"OWNERNOT", u"RCVD", u"WORK", u"2024-08-02 12:00:00", u"N", 0, false},
            {33, u"L5", u"RESTREP", u"RCVD", u"WORK", u"2024-08-03 12:00:00", u"Y", 0, false},
            {34, u"L6", u"PRRSTR", u"RCVD", u"WORK", u"2024-08-04 12:00:00", u"Y", 0, false},
            {35, u"LA1", u"INFOLET", u"K''Q", u"ARCHIVE", u"2024-03-18 12:00:00", u"N", 0, false},
            {36, u"F1", u"FILES", u"RCVD", u"WORK", u"2024-03-19 12:00:00", u"N", 0, false},
            {37, u"F2", u"FILES", u"K''Q", u"WORK", u"2024-08-05 12:00:00", u"Y", 0, false},
            {38, u"FA1", u"FILES", u"PRCSD", u"ARCHIVE", u"2024-03-02 12:00:00", u"Y", 0, false},
            {39, u"K1", u"CRDDEAL", u"RECEIVED", u"WORK", u"2024-03-03 12:00:00", u"N", 0, false},
            {40, u"KA1", u"CRDDEAL", u"K''Q", u"ARCHIVE", u"2024-08-06 12:00:00", u"Y", 0, false},
        };
        // Corporate actions fixed and notices ending on their documents' days.
        exec(QStringLiteral("insert into ol_corp_actions (corp_action_id, doc_id, reference, "
                            "corp_action_code, fixing_dat) values (1, 24, 'KD-1', 'DVCA', "
                            "'2024-03-05 00:00:00'), (2, 25, 'KD-2', 'INTR', '2024-08-01 00:00:00'), "
                            "(3, 26, 'KD-3', 'DVCA', '2024-03-06 00:00:00')"));
        exec(QStringLiteral("insert into ol_advice (doc_id, provision, reference, finish_dat) "
                            "values (27, 'M', 'KD-1', '2024-03-07 00:00:00'), (28, 'N', 'KD-2', "
                            "'2024-09-01 00:00:00'), (29, 'M', 'KD-3', '2024-03-08 00:00:00')"));
        for (const Doc &d : docs) {
            const QString id = QString::number(d.id);
            static const QStringList filedTypes = {
                QStringLiteral("INFOLET"), QStringLiteral("NPTI"), QStringLiteral("OWNREQ"),
                QStringLiteral("OWNERNOT"), QStringLiteral("RESTREP"), QStringLiteral("PRRSTR"),
                QStringLiteral("FILES")};
            if (filedTypes.contains(QString::fromUtf16(d.type))) {
                exec(QStringLiteral("insert into files (file_id, file_type, file_name) values "
                                    "(%1, 'DOC', 'file%1.htm')")
                         .arg(id));
                exec(QStringLiteral("insert into doc_file (doc_id, file_id, relation_type) "
                                    "values (%1, %1, 'DOC_BINARY')")
                         .arg(id));
            }
            exec(QStringLiteral("insert into documents (doc_id, doc_num, doc_type, doc_status, "
                                "keep_status, doc_date, doc_read) values (%1, '%2', '%3', '%4', "
                                "'%5', '%6', '%7')")
                     .arg(id, QString::fromUtf16(d.num), QString::fromUtf16(d.type),
                          QString::fromUtf16(d.status), QString::fromUtf16(d.keep),
                          QString::fromUtf16(d.date), QString::fromUtf16(d.read)));
            if (d.orderDesc > 0)
                exec(QStringLiteral("insert into orders (doc_id, order_desc_id) values (%1, %2)")
                         .arg(id)
                         .arg(d.orderDesc));
            if (QStringView(d.type) == u"REPORT")
                exec(QStringLiteral("insert into reports (doc_id, out_form) values (%1, 'IS401')")
                         .arg(id));
            // Every transit document has an outdated version besides its current one.
            if (QStringView(d.type) == u"TRANZIT")
                exec(QStringLiteral("insert into tranzit_docs (doc_id, order_desc_id, "
                                    "doc_version_id, is_current) values (%1, 3, 1, 'N'), "
                                    "(%1, 3, 2, 'Y')")
                         .arg(id));
            // Someone else changed every document; user 2 took part in some.
            exec(QStringLiteral("insert into s_change_log (doc_id, event_id, user_id) values "
                                "(%1, 'CREATEDOC', 3)")
                     .arg(id));
            if (d.mine)
                exec(QStringLiteral("insert into s_change_log (doc_id, event_id, user_id) values "
                                    "(%1, 'CHANGE', 2)")
                         .arg(id));
        }
    }
};

} // namespace tarn::test
