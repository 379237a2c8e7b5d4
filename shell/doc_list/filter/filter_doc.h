#pragma once

#include "filter_conditions.h"

#include <QFrame>
#include <QMetaObject>

#include <memory>

namespace Ui {
class TfrmFilterDoc;
}

namespace tarn {

class TCodeList;
class TDatePeriodBack;

// The filter pane of one document category: the panels that table doc_filters names for the
// category (date period, "only mine", status, operation type, corporate-action dates and type,
// notice deadline and disclosure obligation, form code, read flag), and the conditions they
// make for the category's statement. One frame per category lives for the whole run in the
// frame cache (GetFilterFrame), which owns it; a window borrows it by placing it into a panel,
// and a frame whose panel is destroyed leaves it unharmed: a frame never goes with its parent
// widget, its owner frees it. GUI thread; database
// work on the GUI thread's data module, failures thrown as EDatabaseError.
class TfrmFilterDoc final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFilterDoc)

public:
    explicit TfrmFilterDoc(QWidget *parent = nullptr);
    ~TfrmFilterDoc() override;

    // Shows the panels of the category's doc_filters rows (when the category differs from the
    // frame's) and fills the lists of the visible panels.
    void Init(int categoryId);
    // Fills the lists of the visible panels, each with "Все" first and selected.
    void FillLists();

    // The conditions of the visible panels' choices, to be appended after the category
    // statement's WHERE clause, with their values. Status and type are read back from their
    // descriptions. Throws EArgumentError when the operation type's column (filter_field) is
    // no column name, as it is placed into the statement.
    TFilterConditions BuildConditions() const;

    int CategoryID() const { return m_categoryId; }
    const QString &OrderField() const { return m_orderField; }
    // The height the frame needs to show its visible panels, in pixels.
    int NeededHeight() const { return m_neededHeight; }
    // The user keeps the filter pane open for this category.
    bool PaneVisible() const { return m_paneVisible; }
    void SetPaneVisible(bool visible) { m_paneVisible = visible; }
    // The conditions are in force for this category.
    bool FilterApplied() const { return m_filterApplied; }
    void SetFilterApplied(bool applied) { m_filterApplied = applied; }

protected:
    bool event(QEvent *event) override;

private:
    void fillStatuses();
    void fillOrderTypes();
    void fillCorpActions();
    void fillAdvice();
    void fillFormCodes();
    TFilterConditions readBackCondition(const QString &sql, const QString &description,
                                        const QString &condition, const QString &name) const;
    void fitControls();
    void alignCaptions();
    void refreshPanelSizes();
    void followParent();

    std::unique_ptr<Ui::TfrmFilterDoc> ui;
    int m_categoryId = 0;
    QString m_orderField;
    std::unique_ptr<TCodeList> m_provisionCodes;
    std::unique_ptr<TDatePeriodBack> m_docDatePeriod;
    std::unique_ptr<TDatePeriodBack> m_eventDatePeriod;
    std::unique_ptr<TDatePeriodBack> m_fixingDatePeriod;
    std::unique_ptr<TDatePeriodBack> m_finishDatePeriod;
    int m_neededHeight = 0;
    bool m_paneVisible = false;
    bool m_filterApplied = false;
    QMetaObject::Connection m_parentWatch;
};

} // namespace tarn
