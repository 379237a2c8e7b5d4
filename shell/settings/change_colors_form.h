#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TChangeColorsForm;
}

namespace tarn {

// The status colour window "Настройка цветов": one row per document status the lists show
// (doc_status rows whose filtered is not 0, by description), drawn in its colour from the
// user's colour list (the user property CUSTOMCOLORS, or the default list). A double click
// picks another colour; white means no colour of its own. OK writes the list back to the
// property at once, whatever becomes of the settings dialog. Owned by its caller; GUI thread,
// calling thread's data module; database failures pass to the caller.
class TChangeColorsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TChangeColorsForm)

public:
    // Reads the statuses and the user's colour list.
    explicit TChangeColorsForm(QWidget *parent = nullptr);
    ~TChangeColorsForm() override;

    // The colour list as edited: "CODE=value" lines, value a decimal blue-green-red colour.
    const QStringList &ColorList() const { return m_colorList; }
    // Lets the user pick the colour of the row in the colour dialog.
    void EditRowColor(QTreeWidgetItem *item);

    // Puts every row's colour into the list and stores it for the user of setting UserID.
    void accept() override;

private:
    void fillRows();
    void paintRow(QTreeWidgetItem &item) const;

    std::unique_ptr<Ui::TChangeColorsForm> ui;
    QStringList m_colorList;
};

// The status colour window, modal; true when confirmed with OK (the list is then stored and
// the main window shows the new colours).
bool ShowStatusColours(QWidget *parent = nullptr);

} // namespace tarn
