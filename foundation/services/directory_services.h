#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tarn {

class TDataSet;
class TFrameBaseTypeF;

// What order editing and the shell need of the reference directories, which implement these
// interfaces and install them at start-up. Everything here belongs to the GUI thread.

// The editor of one questionnaire row of a legal entity or an individual, in the version its
// maker chose. The caller binds it to a row, may set its mode, and either shows it or only runs
// its checks.
class IAnketaForm
{
public:
    virtual ~IAnketaForm() = default;
    // The form's window (a dialog); owned by the form object.
    virtual QWidget *Widget() = 0;
    // Binds the form's controls to dataSet's current row (not owned).
    virtual void SetDataSet(TDataSet *dataSet) = 0;
    // 0 the directories' own editing; 1 and 2 the lighter rules of the order pages.
    virtual void SetMode(int mode) = 0;
    // Binds the form's person code edit to fieldName of its dataset (the order pages keep the
    // code in another column than the directory does).
    virtual void BindPersonCode(const QString &fieldName) = 0;
    // Runs the form's checks into the syntax checker's current run without showing anything;
    // true when they found nothing.
    virtual bool CheckData() = 0;
    // The panel of the OK, Cancel and Help buttons, which pages that embed the form hide.
    virtual QWidget *ButtonPanel() = 0;
    // Shows the form modally; true when the user confirmed it with OK.
    virtual bool ShowModal() = 0;
};

// Stay: order editing reaches the directories' questionnaire forms, above it (W3-09).
struct TDirectoryServices
{
    // The questionnaire form of the person kind (0 legal entity, 1 individual) and form
    // version; throws Exception for a version the directories do not know.
    std::function<std::unique_ptr<IAnketaForm>(int personKind, int version)> CreateAnketaForm;
    // The directories' rouble and currency bank requisites frames, made as children of parent
    // (which owns them): SetDataSet, CheckData, CheckBeforeSave, GetChecks (checks named by
    // field), ApplyChecks and SetReadOnly of the frame base; their controls are found by field.
    std::function<TFrameBaseTypeF *(QWidget *parent)> CreateRubleRequisitesFrame;
    std::function<TFrameBaseTypeF *(QWidget *parent)> CreateCurrencyRequisitesFrame;
};

// The process's directory services; empty until the reference directories install them. An
// unset member means the directories' forms are not available in this build.
TDirectoryServices &DirectoryServices();

} // namespace tarn
