// The XML document helper's load: every XML document the workstation receives goes through it.
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = tarn::fuzz::InputBytes(data, size);
    // Both modes: with the document's own DTD checked, and without.
    for (const bool validate : {true, false}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        tarn::TXMLDocHelper doc;
        doc.SetValidateOnParse(validate);
        try {
            doc.LoadFromStream(buffer);
            (void)doc.GetDocumentElement();
        } catch (const tarn::Exception &) {
        }
    }
    try {
        tarn::TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        doc.LoadFromString(QString::fromUtf8(bytes));
    } catch (const tarn::Exception &) {
    }
    return 0;
}
