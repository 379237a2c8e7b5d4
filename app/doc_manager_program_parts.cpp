/*
 * Takes the callback tables from the shell, XML and owner-list libraries and adds three callbacks
 * to them before handing the set to the document manager.
 */
#include "doc_manager_program_parts.h"

#include <exchange/outgoing/order_reader_writer.h>
#include <orders/order_editor_factory.h>
#include <ownerlists/ownerlists.h>
#include <shell/shell_viewers.h>
#include <xml/print/tranzit_print_view.h>
#include <xml/templates/doc_to_xml_file.h>

namespace tarn {

TDocManagerParts MakeProgramDocManagerParts()
{
    TDocManagerParts parts{.Presenter = ShellDocPresenter(),
                           .Formats = XmlDocFileFormats(),
                           .OwnerLists = OwnerListOperations()};
    parts.Presenter.ShowXMLDocument = &ShowXMLDocument;
    // The factory is fetched at each preview, so these parts can be made before the order pages
    // are registered.
    parts.Presenter.ShowOrderPreview = [](int docId, QWidget *box) {
        OrderEditorFactory().ShowOrderPreview(docId, box);
    };
    parts.Formats.ExportToDBF = [](const QString &fileName, const QList<int> &docIds) {
        // Each export gets its own temporary writer, destroyed when the call returns.
        return TOrderReaderWriter().ExportToDBF(fileName, docIds);
    };
    return parts;
}

} // namespace tarn
