/*
 * Fetches the stored bytes of a DBF layout by its template id and builds the display name for it.
 * An id without a row ends in an exception before the field is read.
 */
#include "dbf_template_image.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QByteArray ReadDBFTemplate(int templateId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select dbf_template from dbf_templates where template_id = :id"_s, {{u"id"_s, templateId}});
    if (query.Eof())
        throw Exception(u"Не найден dbf-шаблон (id = %1)"_s.arg(templateId));
    return query.FieldByName(u"dbf_template"_s).AsBytes();
}

QString DBFTemplateName(int templateId)
{
    return u"dbf-шаблон %1"_s.arg(templateId);
}

} // namespace tarn
