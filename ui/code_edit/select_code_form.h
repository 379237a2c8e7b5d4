#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;

namespace Ui {
class Tfrm_SelectCode;
}

namespace tarn {

class TCodeEditColumns;
class TDataSet;
class TQueryProxy;

// What the program knows of the directory table a lookup reads, for the dialog of an empty
// lookup: the composition root installs what the directories know.
struct TLookupDirectory
{
    // The directory's name ("Счета"); empty: not known, the dialog's caption stands for it.
    QString Name;
    // Whether the table itself has no rows; false: it has rows, but none that the lookup's
    // conditions let through.
    bool Empty = true;
    // Where its rows come from (the depository's updates); empty: nothing to say.
    QString Source;
};
using TLookupDirectoryInfo = std::function<TLookupDirectory(const QString &table)>;
// Installs the answerer; none installed, the dialog says only that the directory its caption
// names is empty. Answers the one it replaces.
TLookupDirectoryInfo SetLookupDirectoryInfo(TLookupDirectoryInfo info);

// The selection dialog of a code edit: the lookup's rows in a grid with the quick-filter panel
// under it. A double click or OK takes the current row. A click on a column header orders the
// lookup by that column in its SQL (ascending, then descending on the next click), replacing
// the SQL's own "order by"; the changed SQL stays the edit's. Columns show their captions and
// the texts of their first rows whole, the name column taking the rest of the grid's width; the
// dialog widens when it shows until they do, as far as its screen allows.
// Made per use by the code edit, which reads the chosen row from the lookup; the lookup is not
// owned. A lookup without rows keeps its column headers and says under them which directory is
// empty, or that the directory has no rows for this choice, and where its rows come from. GUI
// thread only.
class Tfrm_SelectCode final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tfrm_SelectCode)

public:
    // lookup must be open.
    explicit Tfrm_SelectCode(TQueryProxy &lookup, QWidget *parent = nullptr);
    ~Tfrm_SelectCode() override;

    // One grid column per lookup column in their order, the lookup's other fields hidden;
    // the quick-filter panel follows them. Widths are applied when the dialog shows.
    void SetColumns(const TCodeEditColumns &columns);
    // Puts the cursor on the first row whose fieldName starts with code, in any case.
    void LocateCode(const QString &fieldName, const QString &code);
    // Orders the lookup by the field the grid's model column shows (see the class comment).
    void SortByColumn(int modelColumn);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class TSortMark { None, Up, Down };

    // A visible column and the width it asks for (pixels); the name takes what others leave.
    struct TColumnFit
    {
        int column;
        int width;
        bool name;
    };

    void FormShow();
    std::vector<TColumnFit> columnFits(int usable) const;
    int usableWidth() const;
    int naturalWidth(int column) const;
    void widenToTexts();
    void applyColumnWidths();
    void showWhetherEmpty();
    TDataSet &dataSet() const;

    std::unique_ptr<Ui::Tfrm_SelectCode> ui;
    QLabel *m_emptyNote;                           // owned by the dialog
    TQueryProxy &m_lookup;                         // not owned
    std::vector<std::pair<QString, int>> m_widths; // field name and width of each column
    QString m_sortField;
    TSortMark m_sortMark = TSortMark::None;
};

} // namespace tarn
