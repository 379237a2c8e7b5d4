#pragma once

#include <ui/forms/directory_item_base.h>

#include <memory>

namespace Ui {
class TfrmDirectoryItemTransform;
}

namespace tarn {

// A stored XSL transform a document type may be saved through: its name, document type, the
// output's extension and code page, and the style sheet itself, kept zipped and loaded from or
// saved to a file. A new one draws its id from the counter "transform_id"; one the program
// brought (is_system not "N") is only shown. Owned by the directory window; GUI thread.
class TfrmDirectoryItemTransform final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemTransform)

public:
    explicit TfrmDirectoryItemTransform(QWidget *parent = nullptr);
    ~TfrmDirectoryItemTransform() override;

    bool Execute() override;
    void btOpenClick();
    void btSaveClick();
    // The file's entry in the list while the row holds a body; none otherwise.
    void ShowFileInlist();

protected:
    void FormShow() override;

private:
    void setEditable(bool editable);

    std::unique_ptr<Ui::TfrmDirectoryItemTransform> ui;
};

} // namespace tarn
