#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

// The image of a registered DBF layout (dbf_templates.dbf_template) as stored; read in memory
// by TDbfReader, never written to a file. Throws Exception "Не найден dbf-шаблон (id = %d)" for
// an unknown id. Calling thread's data module.
QByteArray ReadDBFTemplate(int templateId);

// The name a layout goes by in the reader's errors.
QString DBFTemplateName(int templateId);

} // namespace tarn
