/*
 * Keeps one process-wide loader function, empty until installed, and passes load requests on to
 * it.
 */
#include "document_loader.h"

#include <platform/core/exceptions.h>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TDocumentLoader &installedDocumentLoader()
{
    static TDocumentLoader loader;
    return loader;
}

TDocumentLoader SetDocumentLoader(TDocumentLoader loader)
{
    return std::exchange(installedDocumentLoader(), std::move(loader));
}

int LoadDocumentFromXML(const QString &fileName, bool checkDuplicates)
{
    // This refers to the installed function itself, not a copy, so a loader must not be replaced
    // while it runs.
    const TDocumentLoader &loader = installedDocumentLoader();
    if (!loader)
        throw Exception(u"Загрузка документов из XML недоступна"_s);
    return loader(fileName, checkDuplicates);
}

} // namespace tarn
