#pragma once

#include <ui/forms/directory_services.h>

#include <QDialog>
#include <QList>

#include <utility>

class QLineEdit;

namespace tarn {
class TFieldBinder;
}

namespace tarn::test {

// A small questionnaire form over the person code, the name and the INN, as the directories
// install theirs; it remembers how it was made and driven. Its checks report an empty name and
// an empty INN, each as an error of its own.
class TTestAnketaForm final : public QDialog, public IAnketaForm
{
public:
    TTestAnketaForm(int kind, int version);

    QWidget *Widget() override { return this; }
    void SetDataSet(TDataSet *dataSet) override;
    void SetMode(int mode) override { Modes.append(mode); }
    void BindPersonCode(const QString &fieldName) override;
    bool CheckData() override;
    QWidget *ButtonPanel() override { return pnBottom; }
    bool ShowModal() override;

    // Installs the form as the directories' questionnaire form (and forgets what earlier
    // forms recorded); Uninstall takes it away again.
    static void Install();
    static void Uninstall();

    static inline QList<std::pair<int, int>> Made; // kind, version
    static inline QList<int> Modes;

private:
    TFieldBinder *m_binder;
    QLineEdit *edCode;
    QLineEdit *edName;
    QLineEdit *edInn;
    QWidget *pnBottom;
};

// Types name (and the INN when given) into the form the next modal run shows and confirms it.
void ConfirmAnketaForm(const QString &name, const QString &inn = {});

} // namespace tarn::test
