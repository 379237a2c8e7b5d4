// The saved form built from markup and data against the one-pass parse of the same text: where
// the builder gives bytes they must be the very bytes the parse writes. Pieces are split at
// 0x1F: even pieces are markup (as a template's literal text), odd pieces data (as a value,
// escaped the templater's way for the text).
#include "fuzz_support.h"

#include <xml/templates/templater.h>
#include <xml/xml_saved_form.h>
#include <xml/xml_saved_form_builder.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = QString::fromUtf8(tarn::fuzz::InputBytes(data, size));
    const QStringList pieces = input.split(QChar(0x1F));
    tarn::TXmlSavedFormBuilder builder;
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 1) {
            builder.Text(pieces.at(i));
            text += tarn::EscapeXMLText(pieces.at(i));
            continue;
        }
        const std::optional<tarn::TXmlMarkup> markup = tarn::TXmlMarkup::Read(pieces.at(i));
        if (!markup)
            return 0;
        markup->WriteTo(builder);
        text += pieces.at(i);
    }
    const std::optional<QByteArray> built = builder.Finish();
    if (built && built != tarn::XmlStreamSavedForm(text.toUtf8()))
        std::abort();
    return 0;
}
