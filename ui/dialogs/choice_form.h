#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TfrmChoice;
}

namespace tarn {

// Picks one text of a list in a combo box, with a hint line that explains the selected entry.
// Built and run by ChooseOneOfCombo; owned by its caller; GUI thread only.
class TfrmChoice final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmChoice)

public:
    explicit TfrmChoice(QWidget *parent = nullptr);
    ~TfrmChoice() override;

    // Fills the dialog. defaultIndex outside the list selects the first entry. hints explain
    // the entries one by one; unless there is one hint per entry the hint line is hidden.
    void Setup(const QString &caption, const QString &prompt, const QStringList &variants,
               int defaultIndex, const QStringList &hints);
    // The entry the combo shows: -1 when its text is none of the entries.
    int ChosenIndex() const;

private:
    void cbVariantsChange(int index);

    std::unique_ptr<Ui::TfrmChoice> ui;
    QStringList m_hints;
    bool m_hintsMatch = false;
};

// Shows a TfrmChoice over the active window and answers the index of the chosen entry, or -1
// when the user cancelled or typed a text that is none of the entries. GUI thread only.
int ChooseOneOfCombo(const QStringList &variants, const QString &caption, const QString &prompt,
                     int defaultIndex, const QStringList &hints = {});

} // namespace tarn
