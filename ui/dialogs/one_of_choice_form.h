#pragma once

#include <QDialog>

#include <initializer_list>
#include <memory>

class QButtonGroup;

namespace Ui {
class TOneOfChoiceForm;
}

namespace tarn {

// Picks one text of a list as radio buttons laid out in columns, under a message. OK is
// enabled only while an entry is chosen. Like the program's other forms it lays its tab order
// out in reading order once shown. Built and run by ChooseOneOfList; owned by its caller; GUI
// thread only.
class TOneOfChoiceForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOneOfChoiceForm)

public:
    explicit TOneOfChoiceForm(QWidget *parent = nullptr);
    ~TOneOfChoiceForm() override;

    // Fills the radio group column by column, as many entries per column as it takes for
    // columns columns (at least one).
    void Setup(const QStringList &list, int columns, const QString &message);
    // The chosen entry; -1 while none is.
    int ChosenIndex() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TOneOfChoiceForm> ui;
    QButtonGroup *m_variants = nullptr; // owned by the form
};

// Shows a TOneOfChoiceForm over the active window, titled with the application's title;
// answers the index of the chosen entry, or -1 when the user cancelled. GUI thread only.
int ChooseOneOfList(const QStringList &list, int columns, const QString &message);
inline int ChooseOneOf(std::initializer_list<QString> variants, int columns, const QString &message)
{
    return ChooseOneOfList(QStringList(variants), columns, message);
}

} // namespace tarn
