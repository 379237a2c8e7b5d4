#pragma once

#include <QDialog>

class QLabel;

namespace tarn {

// "О программе" of the migration wizard: the program's icon and name, the schema version the
// wizard moves (86) and the program's version line (ProgramVersionText, the rule the
// workstation's about box shows too). Closed by "OK".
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
