// The walker of a form's XSD into its element tree, and the rules' questions over that tree:
// paths of every element found again, states asked with every other element filled.
#include "fuzz_support.h"

#include <xml/checks/xsd_schema.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void visit(tarn::TXSDItem &item, const QString &path, const tarn::TSchemaDocHelper &schema,
           int &counter)
{
    if (++counter % 2 == 0)
        item.Value = u"x"_s;
    for (const auto &child : item.Children()) {
        const QString childPath =
            child->Kind == tarn::TXSDItemKind::Element ? path + u'/' + child->Name : path;
        visit(*child, childPath, schema, counter);
    }
    (void)item.RequiredState();
    (void)item.IsActive();
    if (item.Kind == tarn::TXSDItemKind::Element && counter < 2000)
        (void)schema.FindItem({}, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarn::TSchemaDocHelper schema;
    if (!schema.LoadSchema(tarn::fuzz::InputBytes(data, size)))
        return 0;
    schema.NormalizeChoices();
    int counter = 0;
    for (const auto &root : schema.GetRootItems())
        visit(*root, {}, schema, counter);
    return 0;
}
