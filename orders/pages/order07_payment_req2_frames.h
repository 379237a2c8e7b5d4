#pragma once

#include "order07_add_info.h"

#include <ui/forms/frame_base.h>

#include <memory>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace Ui {
class TfrmAddInfo2;
class TfrmPayReqSec2;
} // namespace Ui

namespace tarn {

class TCodeEdit;
class TDataSet;
class TFiltereddxDBGrid;

// The additional information of a requisite of order 07, version 2: the free memo on add_info,
// or for destination "08" the form whose parts are kept in add_info as the tagged text
// (BuildAddInfo / ParseAddInfo). Bound to the requisite row through ds(); GUI thread.
class TfrmAddInfo2 final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAddInfo2)

public:
    explicit TfrmAddInfo2(QWidget *parent = nullptr);
    ~TfrmAddInfo2() override;

    // "08" shows the form, filled from the stored text; any other code the memo, marked by
    // the destination's add_info rule.
    void SetDestination(const QString &destination);
    const QString &Destination() const { return m_destination; }
    bool IsTaggedForm() const;
    // The form's parts as typed, and their tagged text (the memo's text without the form).
    TAddInfoFields Fields() const;
    void SetFields(const TAddInfoFields &fields);
    QString BuildAddInfo() const;
    void ParseAddInfo(const QString &text);
    int NeededHeight() const;

    void UpdateData() override;
    void CheckBeforeSave(QString &errorText) override;
    bool CheckData() override;

    QStackedWidget *pcAddInfo() const;
    QPlainTextEdit *mmAddInfo() const;
    QLineEdit *edName() const;
    TCodeEdit *edType() const;
    QLineEdit *edDocNum() const;
    QLineEdit *edAO() const;
    QLineEdit *edOB() const;
    QLineEdit *edIP() const;
    // The edit of a part of the form.
    QWidget *EditOf(TAddInfoTag part) const;

private:
    std::unique_ptr<Ui::TfrmAddInfo2> ui;
    QString m_destination;
};

// The lines of one requisite of order 07, version 2, in a grid with "Добавить", "Изменить" and
// "Удалить"; a line is edited in TPaymentReqSec2. Works on the caller's lines dataset filtered
// to the requisite; at most one line for destination "08". GUI thread.
class TfrmPayReqSec2 final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPayReqSec2)

public:
    explicit TfrmPayReqSec2(QWidget *parent = nullptr);
    ~TfrmPayReqSec2() override;

    // lines: not owned.
    void SetData(TDataSet *lines, int docId, int payReqId);
    void SetLinesReadOnly(bool readOnly);
    void SetDestination(const QString &destination);
    // 0: no limit; "Добавить" is enabled only below a limit.
    void SetMaxLines(int maxLines);
    void SetRouble(bool rouble) { m_rouble = rouble; }
    void SetLineCounter(int counter) { m_lineCounter = counter; }
    int LineCounter() const { return m_lineCounter; }
    bool IsModified() const { return m_modified; }

    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();

    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;

    TFiltereddxDBGrid *grdPaySec() const;
    QAbstractButton *bt_Add() const;
    QAbstractButton *bt_Edit() const;
    QAbstractButton *bt_Del() const;

private:
    void editLine();
    void updateAddButton();
    int lineCount() const;

    std::unique_ptr<Ui::TfrmPayReqSec2> ui;
    TDataSet *m_lines = nullptr;
    int m_docId = 0;
    int m_payReqId = 0;
    int m_lineCounter = 0;
    int m_maxLines = 0;
    bool m_modified = false;
    bool m_rouble = true;
    bool m_readOnly = false;
    QString m_destination;
};

// The name of a line's security group or issuer as the lines' grids show it: the code, a blank
// and the name from the directory (cached per connection).
QString Order07GroupText(const QString &group);
QString Order07IssuerText(const QString &issuer);

} // namespace tarn
