#pragma once

#include <ui/forms/base_dialog.h>

namespace tarn {

class TframePropertyDB;

// "Оптимизация базы данных": the database frame alone, loaded at creation; OK saves it.
// Owned by its caller; GUI thread.
class TfrmPropertyDBDialog final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPropertyDBDialog)

public:
    explicit TfrmPropertyDBDialog(QWidget *parent = nullptr);
    ~TfrmPropertyDBDialog() override;

    TframePropertyDB &Frame() const { return *m_frame; }

protected:
    void InitData() override;
    void SaveData() override;

private:
    TframePropertyDB *m_frame = nullptr; // owned by the body panel
};

// The dialog, modal: reached by the main window's compaction command and at start-up when no
// connection could be opened (then only the database kind can be chosen).
void ShowDatabaseProperties();

} // namespace tarn
