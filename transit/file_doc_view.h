#pragma once

#include <orders/base_order_view.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Ui {
class TfrmFileDocView;
}

namespace tarn {

class TTranzitFileList;

// The page "file_doc", the registration form of a plain file document (type FILES), made here
// or received as an unknown file: its number and date and its type, read only, and its one
// file, opened in the program's viewer or saved. The file is stored with the
// document's order type as its file type and linked as "FILES" when the editor saves. A file
// of type "EXORDXML" must be XML whose root is Batch or REGISTER_OF_SHAREHOLDERS. GUI thread.
class TfrmFileDocView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFileDocView)

public:
    explicit TfrmFileDocView(QWidget *parent = nullptr);
    ~TfrmFileDocView() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    bool CanSave(QString &reason) override;
    bool IsModified() const override;
    void SaveCommitted() override;

    // Adds the files as the open dialog would: each through the list's unique name; an
    // "EXORDXML" file only when its root passes. The number added.
    int AddFiles(const QStringList &paths);
    // The open dialog's filter from the type's allowed extensions.
    const QString &OpenFilter() const { return m_openFilter; }
    const QString &OrderType() const { return m_orderType; }
    TTranzitFileList &FileList() const { return *m_files; }

    // Whether the file is XML whose document element is Batch or REGISTER_OF_SHAREHOLDERS.
    static bool HasExchangeOrderRoot(const QString &path);

private:
    void askFiles();
    void updateAdd();

    std::unique_ptr<Ui::TfrmFileDocView> ui;
    TTranzitFileList *m_files = nullptr; // child
    QString m_orderType;
    QString m_openFilter;
};

} // namespace tarn
