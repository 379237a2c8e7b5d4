/*
 * Turns a file type's stored template into an output name, and completes user-given names that
 * lack an extension. For a typed name, control runs from the template query through the test for a
 * counter marker to an optional draw; the pure fill step then puts in the counter, the date and
 * the caller's texts.
 */
#include "file_name_provider.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString fnpDrawCounter(const QString &counterName)
{
    const TDU *du = DU();
    return GetCounterList(du ? du->Connection() : QString()).NextValue(counterName);
}

// The last `width` characters, left-filled with "0" to at least `width`.
static QString fnpCounterDigits(const QString &value, int width)
{
    return value.right(width).rightJustified(width, u'0');
}

// An empty std::function is replaced here, so GetFileName can call both members without a check.
TTypedFileNameProvider::TTypedFileNameProvider(TNextCounterValue nextValue, TToday today)
    : m_nextValue(nextValue ? std::move(nextValue) : TNextCounterValue(fnpDrawCounter))
    , m_today(today ? std::move(today) : TToday([] { return QDate::currentDate(); }))
{}

QString TTypedFileNameProvider::GetFileName(const QString &fileType, const QString &letter,
                                            const QString &extension,
                                            const QString &orderType) const
{
    QString fileTemplate;
    {
        TQuerySlot row;
        row.Open(u"select file_name_template from file_types where file_type = :file_type"_s,
                 {{u"file_type"_s, fileType}});
        if (!IsEmptyDS(row.Query()))
            fileTemplate = row->GetStr(u"file_name_template"_s);
    }
    // A value is drawn only where the name shows it: a drawn number is gone for good.
    const QString counterValue =
        FileNameTemplateNeedsCounter(fileTemplate) ? m_nextValue(fileType) : QString();
    return FillFileNameTemplate(fileTemplate, counterValue, m_today(), letter, orderType,
                                extension);
}

QString TTypedFileNameProvider::GetTempDir()
{
    const TTARNParamStore *settings = SettingsStore();
    QString folder = settings ? settings->GetStr(u"TempDir"_s) : QString();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool FileNameTemplateNeedsCounter(const QString &fileTemplate)
{
    // These markers must match the counter steps of FillFileNameTemplate: one known only there
    // would be filled from an empty value, giving "00" or "0000".
    return fileTemplate.contains(u":n:"_s) || fileTemplate.contains(u":n4:"_s);
}

// Each step scans the result of the steps before it, so a later marker inside letter or orderType
// is itself replaced. With counter "123" on 5 October, "P:n4::dd::m:.*" and ".XML" give
// "P012305A.XML".
QString FillFileNameTemplate(const QString &fileTemplate, const QString &counterValue,
                             const QDate &today, const QString &letter, const QString &orderType,
                             const QString &extension)
{
    QString name = fileTemplate;
    name.replace(u":n:"_s, fnpCounterDigits(counterValue, 2));
    name.replace(u":n4:"_s, fnpCounterDigits(counterValue, 4));
    name.replace(u":dd:"_s, u"%1"_s.arg(today.day(), 2, 10, QChar(u'0')));
    name.replace(u":c:"_s, letter);
    name.replace(u":ot:"_s, orderType);
    name.replace(u":m:"_s, QString::number(today.month(), 16).toUpper());
    name.replace(u".*"_s, extension.left(4));
    return name;
}

QString TFileNameProvider::GetFileName(const QString &fileName, const QString &defaultExt)
{
    if (fileName.isEmpty())
        return {};
    const QString lastPart = fileName.section(u'/', -1);
    // Only the last path part counts, and a dot at its start marks no extension: "out.d/report"
    // and ".report" are completed, "report.txt" is not.
    if (lastPart.lastIndexOf(u'.') > 0)
        return fileName;
    return fileName + (defaultExt.startsWith(u'.') ? defaultExt : u'.' + defaultExt);
}

TTypedFileNameProvider &TypedFileNameProvider()
{
    static TTypedFileNameProvider provider;
    return provider;
}

TFileNameProvider &FileNameProvider()
{
    static TFileNameProvider provider;
    return provider;
}

} // namespace tarn
