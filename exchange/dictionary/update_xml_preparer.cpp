/*
 * Turns file references in a directory update into embedded content, so that the update no longer
 * depends on the files beside it. The constructor loads the document; Prepare walks the tables and
 * saves once after the last. For each table prepareTable first collects the positions of the file
 * columns from the header and then replaces the values at those positions in the records. A table
 * with unresolved names throws before the save, so the file on disk changes only when all tables
 * passed.
 */
#include "update_xml_preparer.h"

#include "auto_ie_exception.h"

#include <documents/blob/blob_fields.h>
#include <foundation/log/log_file.h>
#include <xml/xml_doc_helper.h>

#include <QDir>
#include <QFileInfo>

#include <set>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// node and its following element siblings while they bear name (any case).
template <class F> static void uxpEachNamed(TXMLNode node, const QString &name, F &&visit)
{
    // The walk ends at the first sibling of another name, so a later element of the right name
    // behind it is not visited. The next sibling is read after visit returns, so visit may change
    // the node but must leave it in its place.
    for (; node && node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
         node = node.NextSiblingElement())
        visit(node);
}

// The file a row names: only a plain name inside the update's folder. A name with a folder
// part could pull any readable file of this workstation into the distributed update.
static QString uxpReferencedFile(const QDir &folder, const QString &name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') ||
        name.contains(u'\\'))
        return {};
    const QString path = folder.filePath(name);
    // A directory of that name counts as not found, like a name that does not exist.
    return QFileInfo(path).isFile() ? path : QString();
}

TUpdateXMLPreparer::TUpdateXMLPreparer(const QString &fileName)
    : m_doc(std::make_unique<TXMLDocHelper>())
    , m_fileName(fileName)
{
    // Validation has to be off before the load, since the setting applies to parsing.
    m_doc->SetValidateOnParse(false);
    m_doc->LoadFromFile(fileName, true);
}

TUpdateXMLPreparer::~TUpdateXMLPreparer() = default;

void TUpdateXMLPreparer::Prepare()
{
    uxpEachNamed(m_doc->SelectNode({}, u"data_update/table_update"_s), u"table_update"_s,
                 [this](TXMLNode table) { prepareTable(table); });
    if (m_modified)
        m_doc->SaveToFile(m_fileName);
}

void TUpdateXMLPreparer::prepareTable(TXMLNode tableUpdate)
{
    // Values are matched to columns by position, counted from 1. With fields of types string,
    // ft_fileref and ft_blob the set becomes {2}, and the second field_value of each record is
    // then read as a file name.
    std::set<int> fileColumns;
    int number = 0;
    uxpEachNamed(m_doc->SelectNode(tableUpdate, u"table_header/field_defs/field"_s), u"field"_s,
                 [&](TXMLNode field) {
                     ++number;
                     if (TXMLDocHelper::GetAttribute(field, u"field_type"_s)
                             .compare(u"ft_fileref"_s, Qt::CaseInsensitive) == 0) {
                         fileColumns.insert(number);
                         TXMLDocHelper::SetAttribute(field, u"field_type"_s, u"ft_blob"_s);
                     }
                 });
    if (fileColumns.empty())
        return;
    // References are resolved against the update's own folder, not the process's current one.
    const QDir folder = QFileInfo(m_fileName).absoluteDir();
    QStringList missing;
    uxpEachNamed(m_doc->SelectNode(tableUpdate, u"table_record"_s), u"table_record"_s,
                 [&](TXMLNode record) {
                     int column = 0;
                     uxpEachNamed(m_doc->SelectNode(record, u"field_value"_s), u"field_value"_s,
                                  [&](TXMLNode value) {
                                      // The counter advances for each value, also the ones skipped
                                      // here; otherwise later columns would shift.
                                      if (!fileColumns.contains(++column))
                                          return;
                                      const QString name = value.Text();
                                      const QString path = uxpReferencedFile(folder, name);
                                      if (!path.isEmpty()) {
                                          value.SetText(FileToZipHexStr(path, true));
                                          m_modified = true;
                                      } else if (!missing.contains(QFileInfo(name).fileName())) {
                                          // Only the last path component is reported, and once per
                                          // table however many rows repeat it: "a/x.pdf" and
                                          // "x.pdf" give one entry.
                                          missing.append(QFileInfo(name).fileName());
                                      }
                                  });
                 });
    // The check waits until all records of the table are read, so one message names everything it
    // lacks. Tables after this one are not examined.
    if (missing.isEmpty())
        return;
    const QString comments = TXMLDocHelper::GetAttribute(
        m_doc->SelectNode(tableUpdate, u"table_header/table_name"_s), u"comments"_s);
    if (missing.size() == 1)
        throw AutoIEException(LogFormat(u"Файл %1, указанный в справочнике \"%2\" в рассылаемом "
                                        u"обновлении %3, не найден"_s,
                                        missing.first(), comments, m_fileName));
    throw AutoIEException(LogFormat(u"Файлы %1, указанные в справочнике \"%2\" в рассылаемом "
                                    u"обновлении %3, не найдены"_s,
                                    missing.join(u','), comments, m_fileName));
}

} // namespace tarn
