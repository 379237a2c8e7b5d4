#pragma once

#include <ui/forms/base_dialog.h>

#include <QString>

#include <memory>

namespace Ui {
class TfrmTransformationDialog;
}

namespace tarn {

// "Сохранить, используя преобразование": the stored XSL transforms of a document type
// (table transforms) after "Без преобразований", and the name of the file to write. The
// file's extension follows the chosen transform's. Closing with OK checks the name: an empty
// one asks for it in the save dialog, quotes around it are dropped, a name with < > " [ ] | or
// naming a folder is refused ("Неверно указано имя файла"), an existing file is replaced
// only when the user says so. GUI thread.
class TfrmTransformationDialog final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTransformationDialog)

public:
    // Lists the transforms of docType (bound), in the order read.
    explicit TfrmTransformationDialog(const QString &docType, QWidget *parent = nullptr);
    ~TfrmTransformationDialog() override;

    int TransformCount() const;
    // The chosen transform's id; -1 for "Без преобразований".
    int SelectedTransformId() const;
    QString FileName() const;
    // The extension of the chosen transform ("xml" without one).
    QString Extension() const;

    void done(int result) override;

private:
    void lbTransformationsClick();
    void btFileNameClick();
    // Runs the save dialog; true when a file was chosen (then in FNEdit).
    bool askFileName();
    // The close check of OK; false keeps the dialog open.
    bool fileNameAccepted();

    std::unique_ptr<Ui::TfrmTransformationDialog> ui;
};

// The file (and transform) a document of docType is saved to: without stored transforms only
// the save dialog runs (transformId -1); with them the dialog above. False when cancelled.
bool ChooseTransformation(const QString &docType, QString &fileName, int &transformId,
                          QWidget *parent = nullptr);

} // namespace tarn
