/*
 * Computes the summary columns of an order and writes them into its row of orders. FillFields
 * calls ComputeSummary, which reads the order's type, finds the filler registered for it and
 * applies the body columns, the callbacks and the securities in that order; the result is then cut
 * to the column widths and saved. The program shares one replaceable registry, which starts empty,
 * so types must be registered before their orders can be filled. The registry keeps pointers to
 * fillers, not copies.
 */
#include "order_fillers.h"

#include "order_filler_table.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Widths of the summary columns of orders.
static constexpr int kSummaryWidth = 255;
// Exactly the length of "Зачисление", the longer of the two side texts.
static constexpr int kDepzWithWidth = 10;

const TOrderFieldFiller &OrderFieldFiller(TOrderFillerKind kind)
{
    // Built once, on the first call, and not changed afterwards, so the returned references stay
    // valid until exit and can be given to Register.
    static const std::vector<TOrderFieldFiller> fillers = MakeOrderFieldFillers();
    const auto it = std::find_if(fillers.begin(), fillers.end(),
                                 [kind](const TOrderFieldFiller &f) { return f.Kind == kind; });
    if (it == fillers.end())
        throw EArgumentError(u"Нет заполнения сводки поручения вида %1"_s.arg(int(kind)));
    return *it;
}

void TFillFieldsForOrderList::Register(const QString &orderTypeId, const TOrderFieldFiller &filler)
{
    // Only the address is stored, so the filler must outlive the registry. emplace does not
    // overwrite: a type registered twice throws and keeps its first filler.
    if (!m_fillers.emplace(orderTypeId, &filler).second)
        throw EArgumentError(
            u"Заполнение сводки поручения уже зарегистрировано (%1)"_s.arg(orderTypeId));
}

const TOrderFieldFiller *TFillFieldsForOrderList::FillerFor(const QString &orderTypeId) const
{
    const auto it = m_fillers.find(orderTypeId);
    return it == m_fillers.end() ? nullptr : it->second;
}

// sec_code_count and secur_name from the order's securities, list by list in the order the
// lines were added; each list is cut with an ellipsis, as the list shows only its start anyway.
static void fillersAddSecurities(TOrderSummary &summary, TQuerySlot &slot, int docId)
{
    TQVTQuery &query = slot.Open(u"select sec_code, quantity, s.short_name from order_sec os "
                                 "left outer join securities s on s.security_c = os.sec_code "
                                 "where doc_id = :doc_id order by sec_dir, order_sec_id"_s,
                                 {{u"doc_id"_s, docId}});
    QString codes;
    QString names;
    PreScan(&query);
    while (Scan(query)) {
        codes += OrderFillerText(query, u"sec_code"_s);
        const QString quantity = OrderFillerText(query, u"quantity"_s);
        // A quantity of 5 turns code A into "A 5шт."; a null quantity leaves the bare code.
        if (!quantity.isEmpty())
            codes += u' ' + quantity + u"шт."_s;
        codes += u"; "_s;
        // The separator is added even when the name is empty, so names stay in step with codes
        // until the lists are cut.
        names += OrderFillerText(query, u"short_name"_s) + u"; "_s;
    }
    // Removes the last "; ". With no securities both texts are empty and chop does nothing.
    codes.chop(2);
    names.chop(2);
    summary.sec_code_count = TruncateWithEllipsis(codes, kSummaryWidth);
    summary.secur_name = TruncateWithEllipsis(names, kSummaryWidth);
}

static QString fillersDepzWithText(TDepzWith side)
{
    switch (side) {
    case TDepzWith::Debit:
        return u"Списание"_s;
    case TDepzWith::Credit:
        return u"Зачисление"_s;
    case TDepzWith::None:
        break;
    }
    return {};
}

static void fillersFromBody(const TOrderFieldFiller &filler, TOrderSummary &summary,
                            const TDataSet &body)
{
    const auto copy = [&body](QString &target, const QString &column) {
        // An empty column name means that the filler has no such field; looking it up in the row
        // would make no sense.
        if (!column.isEmpty())
            target = OrderFillerText(body, column);
    };
    copy(summary.depo_acc_code, filler.AccountColumn);
    copy(summary.section_code, filler.SectionColumn);
    copy(summary.contragent, filler.ContragentColumn);
    summary.depz_with = fillersDepzWithText(filler.DepzWith);
    // Runs after the copies because a callback may test or replace them, as the one of order35
    // does with contragent.
    if (filler.FromBody)
        filler.FromBody(summary, body);
}

bool TFillFieldsForOrderList::ComputeSummary(int docId, TOrderSummary &summary) const
{
    TQuerySlot slot;
    TQVTQuery &typeQuery =
        slot.Open(u"select od.order_type_id from orders o, order_descriptors od "
                  "where o.doc_id = :doc_id and o.order_desc_id = od.order_desc_id"_s,
                  {{u"doc_id"_s, docId}});
    // An order that is not found gets an empty type and so takes the same way out as a type
    // without a filler.
    const QString type = typeQuery.IsEmpty() ? QString() : typeQuery.GetStr(u"order_type_id"_s);
    const TOrderFieldFiller *filler = type.isEmpty() ? nullptr : FillerFor(type);
    if (!filler)
        return false;

    // Cleared only once a filler is found, so a false result leaves the caller's summary as it
    // was.
    summary = TOrderSummary();
    TQVTQuery &body = slot.Open(filler->BodySql, {{u"doc_id"_s, docId}});
    // Without a body row even the side text stays empty, yet the lists and securities are still
    // read and the result is true.
    if (!body.IsEmpty())
        fillersFromBody(*filler, summary, body);
    // The body's values are all taken by now, so the callback is free to open the slot again.
    if (filler->FromLists)
        filler->FromLists(summary, slot, docId);
    if (filler->Securities)
        fillersAddSecurities(summary, slot, docId);
    return true;
}

void TFillFieldsForOrderList::FillFields(int docId) const
{
    TOrderSummary summary;
    // A type without a filler leaves the stored summary untouched rather than blanking it.
    if (!ComputeSummary(docId, summary))
        return;
    // Values longer than their columns are cut rather than refused: the server database
    // rejects them, and the summary is only a preview of the body.
    // An unset value is written as the empty text, not as null.
    const auto cut = [](const QString &value, int width) {
        // The securities texts already fit, ending in an ellipsis when shortened; the other values
        // are cut here without any mark.
        return value.isEmpty() ? u""_s : value.left(width);
    };
    ExecSQLFmt(u"update orders set depo_acc_code = :depo_acc_code, section_code = :section_code, "
               "depz_with = :depz_with, contragent = :contragent, base = :base, "
               "sec_code_count = :sec_code_count, secur_name = :secur_name, "
               "detalisation = :detalisation where doc_id = :doc_id"_s,
               {{u"depo_acc_code"_s, cut(summary.depo_acc_code, kSummaryWidth)},
                {u"section_code"_s, cut(summary.section_code, kSummaryWidth)},
                {u"depz_with"_s, cut(summary.depz_with, kDepzWithWidth)},
                {u"contragent"_s, cut(summary.contragent, kSummaryWidth)},
                {u"base"_s, cut(summary.base, kSummaryWidth)},
                {u"sec_code_count"_s, cut(summary.sec_code_count, kSummaryWidth)},
                {u"secur_name"_s, cut(summary.secur_name, kSummaryWidth)},
                {u"detalisation"_s, cut(summary.detalisation, kSummaryWidth)},
                {u"doc_id"_s, docId}});
}

static std::unique_ptr<TFillFieldsForOrderList> &fillerRegistry()
{
    static std::unique_ptr<TFillFieldsForOrderList> registry =
        std::make_unique<TFillFieldsForOrderList>();
    return registry;
}

TFillFieldsForOrderList &GetFillFieldsForOrderList()
{
    return *fillerRegistry();
}

std::unique_ptr<TFillFieldsForOrderList>
SetFillFieldsForOrderList(std::unique_ptr<TFillFieldsForOrderList> registry)
{
    // Moving out leaves the registry null until the next line refills it; a null argument gives a
    // fresh empty one, so GetFillFieldsForOrderList always has an object to return. References
    // taken earlier point to the previous registry and live only as long as the returned pointer.
    // No lock guards the swap.
    std::unique_ptr<TFillFieldsForOrderList> previous = std::move(fillerRegistry());
    fillerRegistry() = registry ? std::move(registry) : std::make_unique<TFillFieldsForOrderList>();
    return previous;
}

QString TruncateWithEllipsis(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    // With max 10, a text of 12 characters becomes its first 7 plus the dots. Below 3 the dots
    // alone remain and exceed max.
    return text.left(qMax(0, max - 3)) + u"..."_s;
}

// "Договор", "12" and "05.03.2020" give "Договор № 12 от 05.03.2020". An empty number or date
// drops out together with its prefix.
QString FormatBase(const QString &name, const QString &number, const QString &date)
{
    QString result = name;
    if (!number.isEmpty())
        result += u" № "_s + number;
    if (!date.isEmpty())
        result += u" от "_s + date;
    return result;
}

// Stored dates come back as date values from the server and as ISO texts from the file
// database; both read as the workstation's short date.
static QString fillersDateText(const QDateTime &value)
{
    return DateTimeToProgramText(value);
}

QString OrderFillerText(const TDataSet &row, const QString &column)
{
    const TField &field = row.FieldByName(column);
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case TFieldType::Date:
    case TFieldType::DateTime:
        return fillersDateText(field.AsDateTime());
    case TFieldType::Float:
    case TFieldType::BCD: {
        const double value = field.AsFloat();
        // Fifteen significant digits hide binary noise such as 0.30000000000000004. The number is
        // always written with a dot, which is then replaced: 1500.5 reads "1500,5" with a decimal
        // comma.
        QString text = QString::number(value, 'g', 15);
        return text.replace(u'.', ProgramFormat().DecimalSeparator);
    }
    default:
        break;
    }
    const QString text = field.AsString();
    if (field.DataType() == TFieldType::String || field.DataType() == TFieldType::Memo) {
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
        // The length is checked before the fifth character is read. "2020-03-05" is shown as a
        // date, whatever the text column is meant for; "05.03.2020" passes through unchanged.
        if (iso.isValid() && text.size() >= 10 && text.at(4) == u'-')
            return fillersDateText(iso);
    }
    return text.trimmed();
}

} // namespace tarn
