#pragma once

#include <foundation/system/file_version.h>

#include <QDialog>

#include <optional>

class QLabel;

namespace tarn {

// The wizard's version line from its product version p1.p2.p3.p4: "Версия p1.p2" with ".p3"
// unless p3 is 0 (p3 is dropped as well when p2 is 0), then " (сборка p4)": 2.3.1.145 reads
// "Версия 2.3.1 (сборка 145)", 2.0.0.0 "Версия 2.0 (сборка 0)". Without a version, "Версия".
QString WizardVersionText(const std::optional<TFileVersion> &version);

// "О программе" of the migration wizard: the program's icon and name, the schema version the
// wizard moves (86) and its version line (WizardVersionText of the program file). Closed by
// "OK".
class TWizarsAbout final : public QDialog
{
    Q_OBJECT

public:
    explicit TWizarsAbout(QWidget *parent = nullptr);

    QString ProgramName() const;
    QString DBVersion() const;
    QString Version() const;

private:
    QLabel *m_programName;
    QLabel *m_dbVersion;
    QLabel *m_version;
};

} // namespace tarn
