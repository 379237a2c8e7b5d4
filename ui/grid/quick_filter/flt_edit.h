#pragma once

#include "quick_condition.h"

#include <QLineEdit>
#include <QPointer>

class QMenu;

namespace tarn {

class TDataSet;
class TField;

// One quick-filter edit under a grid column: its text narrows the rows of FltDataSet to those
// whose FltFieldName value contains it (see TQuickCondition); every change refilters the dataset
// at once unless the quick filters of the dataset are suspended. Its menu sets the marks for
// empty and filled values. Registers with FltManager() while it has a dataset. Owned by its
// panel's edit strip; GUI thread only.
class TFltEdit final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFltEdit)

public:
    enum class TLanguage { lnEnglish, lnRussian };

    explicit TFltEdit(QWidget *parent = nullptr);
    ~TFltEdit() override;

    TDataSet *FltDataSet() const;
    // Binds the dataset, keeping its current record, and installs the manager's record filter
    // on it (replacing any other); null unbinds.
    void SetFltDataSet(TDataSet *dataSet);
    const QString &FltFieldName() const { return m_fieldName; }
    // Empties the text: a new field starts without a filter.
    void SetFltFieldName(const QString &name);

    // An ignored edit filters nothing: read-only, greyed, out of the tab order.
    bool IsIgnored() const { return m_ignored; }
    void SetIgnored(bool value);
    // True while the edit refilters its dataset.
    bool IsApplying() const { return m_applying; }

    // The keyboard layout chosen on entry. Switching layouts has no portable interface on the
    // desktops the program runs on: both are kept for the forms that set them and do nothing.
    TLanguage Language = TLanguage::lnRussian;
    bool LngSwitch = false;

    // For the manager: the prepared text and the field it applies to (null when the dataset
    // has no field of that name).
    const TQuickCondition &Condition() const { return m_condition; }
    const TField *FilterField() const;

Q_SIGNALS:
    // After each change of the text, once the dataset was refiltered.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void textChangedHandler(const QString &text);
    void refilter();
    void setMark(const QString &mark);
    void leaveMarkMode();

    QPointer<TDataSet> m_dataSet; // not owned
    QString m_fieldName;
    TQuickCondition m_condition;
    mutable int m_fieldIndex = -1; // where FilterField found the field last
    bool m_ignored = false;
    bool m_applying = false;
    bool m_markMode = false;
    QPalette m_paletteBeforeMark;
    QMenu *m_menu = nullptr; // owned as child
};

} // namespace tarn
