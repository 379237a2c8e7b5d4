#pragma once

#include "order_anket_base_view.h"

#include <memory>

namespace Ui {
class TfrmOrder90View;
}

namespace tarn {

class TDBCodeEdit;
class TFiltereddxDBGrid;
class TField;
class TO90SectionsTable;

// Order 90 ("90_1"), opening sections of a depo account, on the body table order90: the
// account (ceDepoAccount), the basis (ceBase) and the sections (grdSections over
// o90_sections), each added and edited in the section dialog (ShowSectionDialog) with or
// without a questionnaire of the document's ankets. Section numbers go up from the highest
// stored one and are never given twice while the page is open. Cancel puts the questionnaires
// and sections back as they were read. Later versions ("90_2", "90_3") differ in what the
// version table of order90_views.cpp says: the questionnaire form's version, the sections'
// rules of sec_checks with the depo account check, and at least one section. GUI thread.
class TfrmOrder90View : public TfrmOrderAnketBaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder90View)

public:
    explicit TfrmOrder90View(QWidget *parent = nullptr);
    ~TfrmOrder90View() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;
    // From "90_2": the rules of sec_checks of the order descriptor on every section, reported
    // on the section's grid row.
    bool CheckDetails(const TListError &errors) override;
    // From "90_2" an invalid depo account, from "90_3" a list without sections, are errors.
    quint8 SyntaxCheck(int docId) override;

    // Adds a section numbered after the others and edits it in the dialog.
    void bt_AddClick();
    // Edits the current section in the dialog (read only on a read-only document).
    void bt_EditClick();
    // Deletes the current section, and its questionnaire, when the user confirms.
    void bt_DelClick();
    void grdSectionsDblClick();
    // The grid's texts of the columns "Анкета" and "Тип анкеты".
    QString grdSectionschangeGetText(const TField &field, bool displayText) const;
    QString grdSectionsf_or_pGetText(const TField &field, bool displayText) const;

    TO90SectionsTable &Sections() const { return *m_sections; }
    TFiltereddxDBGrid *grdSections() const;
    TDBCodeEdit *ceDepoAccount() const;
    // The number the next section gets.
    int NextSectionID() const { return m_nextSectionId; }

protected:
    // version: the row of the version table (1 for "90_1").
    TfrmOrder90View(QWidget *parent, int version);

private:
    void showSections();
    void editSection(bool added);

    std::unique_ptr<Ui::TfrmOrder90View> ui;
    TO90SectionsTable *m_sections = nullptr; // child
    int m_version = 1;
    int m_nextSectionId = 1;
    bool m_sectionsChanged = false;
};

// "90_2": the questionnaire form of version 2, the sections' rules and the depo account check.
class TfrmOrder90View2 : public TfrmOrder90View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder90View2)

public:
    explicit TfrmOrder90View2(QWidget *parent = nullptr);
    ~TfrmOrder90View2() override;

protected:
    TfrmOrder90View2(QWidget *parent, int version);
};

// "90_3": the questionnaire form of version 3 and at least one section.
class TfrmOrder90View3 final : public TfrmOrder90View2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder90View3)

public:
    explicit TfrmOrder90View3(QWidget *parent = nullptr);
    ~TfrmOrder90View3() override;
};

} // namespace tarn
