#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include <memory>

namespace Ui {
class TReestrReportForm;
}

namespace tarn {

class TDbfDataSet;
class TGroupedGrid;

// Path := folder + "/" + the first of names that exists (case ignored); none: Exception
// "Файлы не найдены: \r" and the names joined by "\r".
void FindFirstExistingFile(const QString &folder, const QStringList &names, QString &path);

// Kind-free merge of a registrar's report: "owners1.dbf" in folder with the fields of
// "owners.dbf" plus, per credited issue i of issueCodes, the quantity field "fld<i>" (F 20.4),
// filled from the quantities table by owner_id and depo_acc_c whatever the two tables' order.
// A quantity of an issue not among issueCodes throws Exception naming its code.
void BuildOwnersTable(const QString &folder, const QStringList &issueCodes);

// Writes the archive of a registrar's report ("RESTREP"), stored with the document, into
// folder as "resrep.zip" and unpacks it there under the caps of a received package. cancelled
// is asked between the chunks read and written: true ends with EAbort. Any thread with a data
// module of its own.
void UnpackReestrReport(int docId, const QString &folder, const std::function<bool()> &cancelled);

// A registrar's report on credited securities unpacked in folder (UnpackReestrReport), which
// the window works in and does not own: shows the credited issues, the owners with their
// quantity of every credited issue side by side under three bands, the base issues and the
// crediting order. GUI thread.
class TReestrReportForm : public QDialog
{
    Q_OBJECT

public:
    explicit TReestrReportForm(const QString &folder, QWidget *parent = nullptr);
    ~TReestrReportForm() override;

    const QString &Folder() const { return m_folderPath; }
    const QStringList &IssueCodes() const { return m_issueCodes; }
    TGroupedGrid &grdOwners() const { return *m_owners; }
    TGroupedGrid &grdIssues() const { return *m_issues; }
    TGroupedGrid &grdBaseIssues() const { return *m_baseIssues; }
    QString IssuerText() const;
    QString RegNo() const;
    QString RegDate() const;

    void ExportOwners(const QString &fileName) const;
    void CopyArchive(const QString &fileName) const;

private:
    void initData();

    std::unique_ptr<Ui::TReestrReportForm> ui;
    QString m_folderPath;
    QString m_archivePath;
    QStringList m_issueCodes;
    TGroupedGrid *m_issues;
    TGroupedGrid *m_owners;
    TGroupedGrid *m_baseIssues;
    std::unique_ptr<TDbfDataSet> m_issuesSet;
    std::unique_ptr<TDbfDataSet> m_ownersSet;
    std::unique_ptr<TDbfDataSet> m_baseSet;
};

// The report of the document taken out of the database and unpacked behind the viewer's box
// "Подготовка документа к просмотру" with "Отмена", into the viewer's folder, then shown
// modally. False when the user cancelled: nothing was shown.
bool ShowReestrReport(int docId);

} // namespace tarn
