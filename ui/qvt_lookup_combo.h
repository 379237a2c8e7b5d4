#pragma once

#include <QComboBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace tarn {

class TDataSet;
class TField;
class TQVTADOQuery;

// A combo box that picks a code from a lookup list and writes it into a field of a dataset:
// the items are the rows of its lookup source (by default its own query over LookupSQL or
// LookupTable), shown by the LookupDisplay fields; choosing one writes that row's LookupField
// value into DataField of DataSource (which goes into edit state), and the box follows that
// field as the cursor moves. The drop-down list is made wide enough for its rows. Owns its
// lookup query; the datasets it is given are not owned and may die first. GUI thread only.
//
// The binding is published as the properties DataSource and DataField, by which the
// control-state routines know a data-aware control.
class TQVTADOLookupCombo : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQVTADOLookupCombo)
    Q_MOC_INCLUDE("foundation/data/dataset.h")
    Q_PROPERTY(tarn::TDataSet *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
    explicit TQVTADOLookupCombo(QWidget *parent = nullptr);
    ~TQVTADOLookupCombo() override;

    // The bound dataset. An SQL dataset also hands over its connection (see SetConnection).
    TDataSet *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSet *dataSet);
    const QString &DataField() const { return m_dataField; }
    void SetDataField(const QString &fieldName);

    // The lookup query's statement; setting it forgets LookupTable.
    QString LookupSQL() const;
    void SetLookupSQL(const QString &sql);
    // A table whose rows are the list: a non-empty name sets the statement "select * from
    // <name>"; an empty one keeps the statement. Throws EArgumentError for a name that is not a
    // plain table name.
    const QString &LookupTable() const { return m_lookupTable; }
    void SetLookupTable(const QString &table);
    // The connection of the lookup query; with a statement set the list opens at once
    // (OpenLookup, which throws).
    QString Connection() const;
    void SetConnection(const QString &connectionName);

    // true: the list comes from the combo's own query; false: from no source until one is set.
    bool LookupInternal() const { return m_lookupInternal; }
    void SetLookupInternal(bool value);
    // The dataset the list comes from; not owned. LookupInternal follows whether it is the
    // combo's own query.
    TDataSet *LookupSource() const { return m_lookupSource; }
    void SetLookupSource(TDataSet *source);
    TQVTADOQuery &LookupQuery() const { return *m_lookupQuery; }

    // The code column of the list, and the ";"-separated columns each item shows (none: the
    // code column).
    const QString &LookupField() const { return m_lookupField; }
    void SetLookupField(const QString &fieldName);
    const QString &LookupDisplay() const { return m_lookupDisplay; }
    void SetLookupDisplay(const QString &fieldNames);

    // Opens the lookup query (named "LookupSQL_of_<combo name>"); throws EDatabaseError.
    void OpenLookup();

    // Size the drop-down list to its rows when it drops down.
    bool AutoCalcDropDownWidth = true;
    // Asked before the list drops down at a left click; clearing allowDropDown refuses it.
    std::function<void(TQVTADOLookupCombo &combo, bool &allowDropDown)> OnBeforeDropDown;

    // Measures the rows of the list as it draws them: DropDownWidth becomes the widest row with
    // the list's frame (plus room for a scroll bar when they do not all fit), the desktop's
    // width when wider than that, or 0 when the list fits the control's own width.
    void CalcDropDownWidth();
    // Width of the drop-down list in pixels; 0: the control's own width.
    int DropDownWidth() const { return m_dropDownWidth; }

    void showPopup() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TField *boundField() const;
    void watchLookupSource();
    void reloadItems();
    void showValue();
    void itemActivated(int index);

    TQVTADOQuery *m_lookupQuery = nullptr; // owned as a child
    QPointer<TDataSet> m_dataSource;       // not owned
    QPointer<TDataSet> m_lookupSource;     // not owned (or the own query)
    QString m_dataField;
    QString m_lookupTable;
    QString m_lookupField;
    QString m_lookupDisplay;
    bool m_lookupInternal = true;
    bool m_listChanged = true;
    int m_dropDownWidth = 0;
    int m_showing = 0; // changes made while showing the field are not the user's
    std::vector<QMetaObject::Connection> m_dataConnections;
    std::vector<QMetaObject::Connection> m_lookupConnections;
};

} // namespace tarn
