#include "dbf_template_file.h"

#include <foundation/core/program_temp_dir.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QTemporaryFile>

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

TDbfTemplateFile::TDbfTemplateFile(int templateId)
{
    const QByteArray image = ReadDBFTemplate(templateId);
    // The setting may name a folder not made yet.
    QDir().mkpath(ProgramTempDir());
    m_file = std::make_unique<QTemporaryFile>(
        QDir(ProgramTempDir()).filePath(u"DBF_Template-XXXXXX.DBF"_s));
    if (!m_file->open() || m_file->write(image) != image.size() || !m_file->flush())
        throw Exception(u"Ошибка при сохранении dbf шаблона (%1)"_s.arg(int(m_file->error())));
    m_fileName = m_file->fileName();
    m_file->close();
}

TDbfTemplateFile::~TDbfTemplateFile() = default;

} // namespace tarn
