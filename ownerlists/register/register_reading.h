#pragma once

#include <foundation/text/bcd.h>
#include <xml/typed/element_readers.h>
#include <xml/xml_node.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace tarn {

class TIdBlockScope;
class TKeptStatementsScope;
class TXMLDocHelper;

// The first currency code met in the currency requisites of one register.
class TCurrencyHolder final
{
public:
    void SetCurrency(const QString &code)
    {
        CurrencyCode = code;
        HasCurrency = true;
    }
    void Clear()
    {
        CurrencyCode.clear();
        HasCurrency = false;
    }

    QString CurrencyCode;
    bool HasCurrency = false;
};

// The quantities of one security loaded from a registered list: in all, on the owners' own
// accounts ("01", "03", "04") and on nominees' ("02", "07").
struct TAmmountCalcItem
{
    QString SecurityCode;
    TBcd OpenRest;
    TBcd OpenHRest;
    TBcd OpenNRest;
};

// Sums the quantities of a registered list per security while it is read, and compares them
// with the corporate action's rests afterwards.
class TAmountCalculator final
{
public:
    // The security's item (found ignoring case; made when missing) gets the text's number; a
    // text that is no number counts as zero.
    void AddUnits(const QString &text);
    void Add(const TBcd &value, const QString &accountType);
    // Writes the sums into the corporate action's disclosed rests (rest_type '5') and the
    // difference to its depo account's rest; the corporate action's document goes to
    // "OLPROGRESS" when any difference is not zero. A rest of the depo account that is missing
    // or not single is written to the program log and the row's rest kept.
    void Apply(int corpActionId);

    const TAmmountCalcItem *FindItem(const QString &securityCode) const;
    const QList<TAmmountCalcItem> &Items() const { return m_items; }

    QString CurrentSecurity;
    QString CurrentAccountType;

private:
    TAmmountCalcItem &item(const QString &securityCode);

    QList<TAmmountCalcItem> m_items;
};

// What one reading of a register keeps: its currency, its amount calculator (only while a
// registered list is compared), its statements (each shape prepared once) and the columns'
// widths and scales. Made by the reading on its own stack: two registers read on two threads
// share nothing.
class TRegisterReading final
{
public:
    explicit TRegisterReading(TAmountCalculator *calculator = nullptr);
    ~TRegisterReading();
    Q_DISABLE_COPY_MOVE(TRegisterReading)

    TCurrencyHolder Currency;
    TAmountCalculator *Calculator() const { return m_calculator; }

    // The next id of a key counter, from the reading's id blocks; inside a transaction on the
    // file database the blocks are drawn there (a rollback gives them back with the rows).
    int NextId(const QString &counter);
    // Runs a statement with bound values, kept prepared for the reading.
    void Exec(const QString &sql, const QVariantMap &args) const;

    // A row the record makes: its values are gathered while the record is read and the row is
    // inserted whole by FlushRows, one statement instead of an insert and an update per
    // element group. Columns come from code.
    void BeginRow(const TBodyRow &row, const QList<std::pair<QString, QVariant>> &values);
    // Adds the values to the row when it is one begun and not flushed yet; false otherwise.
    bool AddToRow(const TBodyRow &row, const QList<std::pair<QString, QVariant>> &values);
    // Inserts the begun rows in the order they were begun.
    void FlushRows();
    // Forgets the begun rows (a record that failed).
    void DropRows() { m_rows.clear(); }
    // The column's width (0: not a text or unknown) and decimal scale (-1: not a decimal).
    int ColumnWidth(const QString &table, const QString &column);
    int ColumnScale(const QString &table, const QString &column);
    // What a received text keeps of itself in the row's column: the format's maxLength (0: no
    // limit) or the column's width, whichever is narrower. A cut is written to the program log
    // with the element (element(): its name, made only for a cut), the row, the width and the
    // text as received, so that nothing is lost without a word.
    template <class ElementName>
    QString FitText(const QString &text, const TBodyRow &row, const QString &column,
                    int maxLength, ElementName element)
    {
        const int width = TextWidth(row.Table, column, maxLength);
        if (width <= 0 || text.size() <= width)
            return text;
        LogCutText(element(), row, column, width, text);
        return text.left(width);
    }
    int TextWidth(const QString &table, const QString &column, int maxLength);
    static void LogCutText(const QString &element, const TBodyRow &row, const QString &column,
                           int width, const QString &text);
    // A record read up to an element out of its order or unknown: the record's element, its row
    // and the elements left unread (that one and those after it) go to the program log.
    static void LogUnreadElements(const QString &record, const TBodyRow &row,
                                  const QStringList &unread);

private:
    struct TColumn
    {
        int Width = 0;
        int Scale = -1;
    };
    const TColumn &column(const QString &table, const QString &column);

    struct TNewRow
    {
        TBodyRow Row;
        QList<std::pair<QString, QVariant>> Values;
    };

    TAmountCalculator *m_calculator;
    std::unique_ptr<TKeptStatementsScope> m_statements;
    std::unique_ptr<TIdBlockScope> m_ids;
    QString insertText(const TBodyRow &row, const QList<std::pair<QString, QVariant>> &values);

    QList<TNewRow> m_rows;
    QHash<std::pair<QString, QString>, TColumn> m_columns; // by table and column as named
    QHash<QString, QString> m_inserts; // by table and columns
};

enum class TNodeFieldKind { Text, Number, Date, YesNo };

// One "column = value" of an element group.
struct TNodeFieldItem
{
    QVariant Value;
    QString FieldName;
    TNodeFieldKind Kind = TNodeFieldKind::Text;
    int MaxLength = 0;
};

// Gathers the values of one XML node's children and writes them into one row with one update
// ("update <table> set a = :v0, b = :v1 where <key> = :key"); every value is bound, table and
// columns come from code. A text is cut to MaxLength and to its column's width, line breaks
// become blanks; a number or a date that does not read throws EConvertError naming the element,
// before anything of the group is written.
class TDBUpdater final
{
public:
    TDBUpdater(TRegisterReading &reading, const TXMLDocHelper &doc, TBodyRow row, TXMLNode node);

    // The direct child named path ignoring case (the first of that name); a path with "/" is
    // looked up by SelectNode from the node.
    TXMLNode FindNode(const QString &path) const;
    // The text of FindNode(xmlName); nothing is added for a missing node or an empty text.
    void AddField(const QString &xmlName, const QString &fieldName, int maxLength = 0,
                  TNodeFieldKind kind = TNodeFieldKind::Text);
    // pathParent and pathName name the element in an error (made only then); without them the
    // field's name does.
    void AddValue(const QString &value, const QString &fieldName, int maxLength = 0,
                  TNodeFieldKind kind = TNodeFieldKind::Text, TXMLNode pathParent = {},
                  const QString &pathName = {});
    // One update when anything was added.
    void Apply();

    int Count() const { return int(m_items.size()); }

private:
    TRegisterReading &m_reading;
    const TXMLDocHelper &m_doc;
    TBodyRow m_row;
    TXMLNode m_node;
    QList<TNodeFieldItem> m_items;
};

// Whether the element's name (with its prefix, as NodeName gives it) is name, ignoring case.
bool ElementNamed(TXMLNode element, QStringView name);
// The first child element of node named name (ignoring case) and the following siblings of
// that name.
QList<TXMLNode> ChildrenNamed(TXMLNode node, const QString &name);
TXMLNode FirstChildNamed(TXMLNode node, const QString &name);

} // namespace tarn
