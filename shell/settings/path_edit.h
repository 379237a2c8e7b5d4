#pragma once

#include <QLineEdit>

namespace tarn {

// A one-line edit of a folder or file path with a browse button at its end, which opens Qt's
// own file dialog (never the desktop's) at the path typed (a folder through BrowseForFolder),
// or at the program folder when the edit is empty, and puts the chosen path into the edit. Folder mode unless SetFileMode.
// Owned by its form; GUI thread only.
class TPathEdit final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPathEdit)

public:
    explicit TPathEdit(QWidget *parent = nullptr);
    ~TPathEdit() override;

    // Browses for a file (it need not exist) with the Qt name filters ("Name (*.ext);;...");
    // a name chosen without an extension gets defaultSuffix.
    void SetFileMode(const QString &nameFilters, const QString &defaultSuffix);

    // Opens the dialog, as the button does.
    void Browse();

private:
    QString startFolder() const;

    bool m_fileMode = false;
    QString m_nameFilters;
    QString m_defaultSuffix;
};

} // namespace tarn
