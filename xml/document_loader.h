#pragma once

#include <QString>

#include <functional>

namespace tarn {

// The loader of incoming XML documents: loads the file through its template into the
// database and answers the new documents.doc_id; checkDuplicates refuses a document loaded
// before. Throws with the loader's text when the file cannot be loaded; nothing is created then.
using TDocumentLoader = std::function<int(const QString &fileName, bool checkDuplicates)>;

// Installs the loader (start-up; tests install fakes) and hands back the previous one.
TDocumentLoader SetDocumentLoader(TDocumentLoader loader);

// Loads fileName with the installed loader. Without one, throws "Загрузка документов из XML
// недоступна".
int LoadDocumentFromXML(const QString &fileName, bool checkDuplicates);

} // namespace tarn
