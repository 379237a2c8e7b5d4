#include "importer_file_checks.h"

#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_head.h>

#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool FileNameBeginsWith(const QString &path, QChar letter)
{
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && name.front().toUpper() == letter.toUpper();
}

QString FileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool HasFileExtension(const QString &path, const QString &extension)
{
    return FileExtension(path).compare(extension, Qt::CaseInsensitive) == 0;
}

bool BeginsAsRtf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»\r%2"_s.arg(path, file.errorString()));
    const QByteArray head = file.read(7);
    return head.size() == 7 && QString::fromLatin1(head).compare(u"{\\rtf1\\"_s,
                                                                  Qt::CaseInsensitive) == 0;
}

bool LoadXmlQuietly(TXMLDocHelper &doc, const QString &path)
{
    doc.SetValidateOnParse(false);
    // A letter or an unknown file of hundreds of megabytes is asked too: only a file that
    // reaches its document element as XML is loaded whole. The helper is left as after a
    // failed load.
    if (XmlFileRootName(path).isEmpty()) {
        doc.LoadFromString({});
        return false;
    }
    return doc.LoadFromFile(path, false) && doc.IsLoaded();
}

} // namespace tarn
