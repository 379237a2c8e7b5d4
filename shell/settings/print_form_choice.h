#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarn {

// The print forms of one version of an order type's format, and which of them is active.
// Choices are indexes into Forms, -1 for none.
struct TDocPrintFormVersionItem
{
    int CurrentChoice = -1;
    // The choice to go back to when the print-form window is left without OK.
    int PreviousChoice = -1;
    int DocVersionId = 0; // 0: the forms are for no particular version
    QStringList Forms;    // captions
    QList<int> FormIds;   // print_form_id of each caption
    bool Changed = false;
    // Whether it was to be written at the last Accept or the load: a pick the window was left
    // without is not written.
    bool PreviousChanged = false;

    // The database marks another form active after one already was (two active rows): the
    // version is to be written back with one.
    void ChooseLoaded(int index);
    // The user picks a form: the version is to be written when the pick is another form.
    void Choose(int index);
};

// An order type whose format has a version with several print forms.
struct TDocPrintFormItem
{
    QString OrderTypeId;
    QString OrderName;
    int OrderDescId = 0;
    QStringList VersionCaptions; // one per version, in the order of Versions
    std::vector<TDocPrintFormVersionItem> Versions;
};

// Which print form prints each version of an order type (rpt_rel_od.isactive), for the types
// that have a choice. Built from the database once per settings dialog; the print-form window
// edits it, and the dialog's saving applies it. Calling thread's data module; database failures
// pass to the caller. GUI thread.
class TDocWithSomePRCollection final
{
public:
    // Reads the active order descriptors that have several print forms for one version.
    void Load();
    // The choices made in the print-form window stay (its OK).
    void Accept();
    // The choices, and whether each is to be written, go back to those of the last Accept or
    // the load (any other close).
    void Revert();
    // Writes the choices of the changed versions, in one transaction.
    void Apply() const;

    std::vector<TDocPrintFormItem> &Items() { return m_items; }
    const std::vector<TDocPrintFormItem> &Items() const { return m_items; }

private:
    void LoadVersions(TDocPrintFormItem &item);

    std::vector<TDocPrintFormItem> m_items;
};

} // namespace tarn
