/*
 * Builds the work table of a report from the DBF tables of its package and exports that table to a
 * file of the user's choice. The three Build functions write to the same path in the given folder,
 * so a folder serves one report at a time, and ExportReportTable needs one of them to have run
 * there before. All of them copy rows through TReportRowCopier, which matches fields by name and
 * lets the caller add or override values before a row is posted.
 */
#include "report_tables.h"

#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <QDir>

#include <functional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// For example, "1 234.50" becomes "1234,50". Only the plain space is removed; a non-breaking one
// stays.
QString NormalizeNumber(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    // The program writes decimals with its fixed ",", whatever the desktop's locale.
    result.replace(u'.', u',');
    return result;
}

static QString rtPackageTable(const QString &folder, const QString &name)
{
    const QString path = FindFileIgnoringCase(folder, name);
    if (path.isEmpty())
        throw EFileError(u"В пакете отчета нет таблицы %1"_s.arg(name));
    return path;
}

namespace {

// Copies every live record of a table into a writer: the same-named fields (numbers as their
// exact decimal texts), then the caller's own fields.
class TReportRowCopier
{
public:
    TReportRowCopier(TDbfReader &source, TDbfWriter &target)
        : m_source(source)
        , m_target(target)
    {
        // The fields are paired once, before any row is read. A source field without a namesake in
        // the target is left out, which is how ExportReportTable drops a column.
        for (int i = 0; i < source.FieldCount(); ++i) {
            const int to = target.FieldIndex(source.Field(i).Name);
            if (to >= 0)
                m_pairs.push_back({i, to, source.Field(i).Type == 'N' ||
                                              source.Field(i).Type == 'F'});
        }
    }

    void CopyAll(const std::function<void()> &extra = {})
    {
        // Starts from the first record wherever the reader stood before.
        m_source.Rewind();
        while (m_source.Next()) {
            if (m_source.IsDeleted())
                continue;
            m_target.Append();
            for (const TPair &pair : m_pairs) {
                m_target.SetValue(pair.To, pair.Number ? QVariant(m_source.NumberText(pair.From))
                                                       : m_source.Value(pair.From));
            }
            // Runs while the reader still stands on the source record and the target row is not
            // yet posted, so extra can read the one and overwrite copied values in the other.
            if (extra)
                extra();
            m_target.Post();
        }
    }

private:
    struct TPair
    {
        int From;
        int To;
        bool Number;
    };

    // Held by reference: the reader and the writer must outlive the copier.
    TDbfReader &m_source;
    TDbfWriter &m_target;
    std::vector<TPair> m_pairs;
};

} // namespace

static QString rtWorkTable(const QString &folder)
{
    return QDir(folder).filePath(QString::fromUtf16(kReportWorkTable));
}

// A character field's text normalized in place; other types stay as copied.
static void rtNormalizeField(const TDbfReader &source, TDbfWriter &target, int from, int to)
{
    // A negative index means that the table has no such field, and then nothing is done.
    if (from >= 0 && to >= 0 && source.Field(from).Type == 'C')
        target.SetValue(to, NormalizeNumber(source.Text(from)));
}

void BuildHoldingsTable(const QString &folder)
{
    TDbfReader source(rtPackageTable(folder, u"sttds.dbf"_s));
    source.SetCodePage(TDbfCodePage::Windows1251);
    TDbfWriter target(rtWorkTable(folder), source.Fields());
    TReportRowCopier copier(source, target);
    const int from = source.FieldIndex(u"SEQ_AMO"_s);
    const int to = target.FieldIndex(u"SEQ_AMO"_s);
    // The copier has already put the raw SEQ_AMO into the row; this replaces it with the
    // normalized text.
    copier.CopyAll([&] { rtNormalizeField(source, target, from, to); });
    target.Close();
}

void BuildOperationsTable(const QString &folder)
{
    TDbfReader source(rtPackageTable(folder, u"oprp.dbf"_s));
    source.SetCodePage(TDbfCodePage::Windows1251);
    QList<TDbfFieldDef> fields = source.Fields();
    fields << TDbfFieldDef{u"BASE_ON"_s, 'C', 160, 0} << TDbfFieldDef{u"SNAME"_s, 'C', 35, 0};
    TDbfWriter target(rtWorkTable(folder), fields);
    TReportRowCopier copier(source, target);
    // A field absent from the package reads as an empty text, so the composed columns below need
    // no checks of their own.
    const auto text = [&source](const QString &name) {
        const int index = source.FieldIndex(name);
        return index < 0 ? QString() : source.Text(index).trimmed();
    };
    const int accD = source.FieldIndex(u"ACC_D"_s);
    const int balanceFrom = source.FieldIndex(u"BALANCE_TU"_s);
    const int balanceTo = target.FieldIndex(u"BALANCE_TU"_s);
    const int baseOn = target.FieldIndex(u"BASE_ON"_s);
    const int shortName = target.FieldIndex(u"SNAME"_s);
    copier.CopyAll([&] {
        // Contragent "X" of 01.02.2024 with receipt "Y" of 03.02.2024 gives "X 01.02.2024; Y
        // 03.02.2024"; without a receipt number the part from the semicolon on is left out.
        QString base = text(u"CONTRAGENT"_s) + u' ' + text(u"CREATE_DAT"_s);
        if (const QString receipt = text(u"CVIT_CONTR"_s); !receipt.isEmpty())
            base += u"; "_s + receipt + u' ' + text(u"CVIT_CREAT"_s);
        target.SetValue(baseOn, base);
        // SNAME is filled only when the package has the field ACC_D. A row with a non-blank ACC_D
        // gets the suffix: "X" becomes "X Д.У.".
        if (accD >= 0) {
            QString name = text(u"SHORT_NAME"_s);
            if (!source.Text(accD).trimmed().isEmpty())
                name += u" Д.У."_s;
            target.SetValue(shortName, name);
        }
        rtNormalizeField(source, target, balanceFrom, balanceTo);
    });
    target.Close();
}

void BuildTransfersTable(const QString &folder, const QString &clirtrTemplate,
                         const QList<TTransferPackage> &packages)
{
    // The template alone decides the columns, so packages with differing layouts fit one table,
    // and an empty list of packages still gives a table, without rows.
    QList<TDbfFieldDef> fields = TDbfReader(clirtrTemplate).Fields();
    fields << TDbfFieldDef{u"REP_NO"_s, 'C', 20, 0};
    TDbfWriter target(rtWorkTable(folder), fields);
    const int to = target.FieldIndex(u"SEQ_AMO"_s);
    const int repNoField = target.FieldIndex(u"REP_NO"_s);
    for (const TTransferPackage &package : packages) {
        TDbfReader source(package.ClirtrFile);
        source.SetCodePage(TDbfCodePage::Windows1251);
        // Looked up anew for each package, since the field may stand elsewhere in each file; the
        // target's index stays the same.
        const int from = source.FieldIndex(u"SEQ_AMO"_s);
        TReportRowCopier(source, target).CopyAll([&] {
            rtNormalizeField(source, target, from, to);
            target.SetValue(repNoField, package.RepNo);
        });
    }
    target.Close();
}

void ExportReportTable(const QString &folder, const QString &fileName, bool withoutRepNo)
{
    TDbfReader source(rtWorkTable(folder));
    source.SetCodePage(TDbfCodePage::Windows1251);
    QList<TDbfFieldDef> fields;
    for (const TDbfFieldDef &field : source.Fields()) {
        // The test is by prefix and ignores case, so a field such as "REP_NO2" would go as well.
        if (!(withoutRepNo && field.Name.startsWith(u"rep_no"_s, Qt::CaseInsensitive)))
            fields << field;
    }
    TDbfWriter target(fileName, fields);
    TReportRowCopier(source, target).CopyAll();
    target.Close();
}

} // namespace tarn
