#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

namespace tarn {

// The image of a registered DBF layout (dbf_templates.dbf_template) written to a file of its
// own: a unique name in the program's temporary folder, removed with the object, so two loads
// or exports at once never read each other's layout. Calling thread's data module.
class TDbfTemplateFile final
{
public:
    // Throws Exception "Не найден dbf-шаблон (id = %d)" for an unknown id and "Ошибка при
    // сохранении dbf шаблона (%d)" when the file cannot be written.
    explicit TDbfTemplateFile(int templateId);
    ~TDbfTemplateFile();
    Q_DISABLE_COPY_MOVE(TDbfTemplateFile)

    const QString &FileName() const { return m_fileName; }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_fileName;
};

// The layout's image as stored; throws as TDbfTemplateFile does for an unknown id.
QByteArray ReadDBFTemplate(int templateId);

} // namespace tarn
