#pragma once

#include <QString>

#include <memory>

namespace tarn {

class TXMLDocHelper;
class TXMLNode;

// Makes a directory update ready for distribution: every column of type "ft_fileref" becomes
// "ft_blob" and each row's file name in it is replaced by the hexadecimal text of a zip archive
// of that file, which lies in the update file's folder. The receiving workstations then need
// nothing but the update file. Owned by its caller; one thread.
class TUpdateXMLPreparer final
{
public:
    // Loads the update (no validation); throws the load error.
    explicit TUpdateXMLPreparer(const QString &fileName);
    ~TUpdateXMLPreparer();
    Q_DISABLE_COPY_MOVE(TUpdateXMLPreparer)

    // Embeds the referenced files and saves the update over its file when anything changed.
    // Files missing from a table throw AutoIEException naming them; nothing is saved then, so
    // the file stays as it was.
    void Prepare();

private:
    void prepareTable(TXMLNode tableUpdate);

    std::unique_ptr<TXMLDocHelper> m_doc;
    QString m_fileName;
    bool m_modified = false;
};

} // namespace tarn
