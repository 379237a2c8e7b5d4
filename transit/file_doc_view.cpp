/*
 * Shows a file document's number, date and order type, and keeps at most one file attached to it
 * through a list widget. Open reads the header, derives the order type and the dialog's filter
 * from the type row, and then loads the list. AddFiles depends on that order type, both to decide
 * whether the XML root is checked and to tag the stored file. The list holds the file, so CanSave,
 * IsModified, Cancel and Save go to it. Save has to be followed by SaveCommitted, which clears the
 * page's modified mark.
 */
#include "file_doc_view.h"

#include "tranzit_file_list.h"
#include "ui_file_doc_view.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QFile>
#include <QFileDialog>
#include <QXmlStreamReader>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmFileDocView::TfrmFileDocView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmFileDocView>())
{
    // The list is created after this call because its parent gbFiles and its layout layFiles exist
    // only once the form is set up.
    ui->setupUi(RzPanel1());
    m_files = new TTranzitFileList(ui->gbFiles);
    m_files->setObjectName(u"FileList"_s);
    ui->layFiles->addWidget(m_files);
    connect(m_files, &TTranzitFileList::addRequested, this, [this] { askFiles(); });
    // Removing the file also arrives here, so updateAdd can allow adding again as soon as the list
    // is empty.
    connect(m_files, &TTranzitFileList::changed, this, [this] {
        SetModified();
        updateAdd();
    });
}

TfrmFileDocView::~TfrmFileDocView() = default;

bool TfrmFileDocView::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtFiles;
}

void TfrmFileDocView::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Рег.форма"_s);
    {
        TQuerySlot slot;
        TQVTQuery &doc = slot.Open(u"select doc_num, doc_date from documents where doc_id = :d"_s,
                                   {{u"d"_s, docId}});
        if (!doc.IsEmpty()) {
            ui->ed_contr_d_id->setText(doc.GetStr(u"doc_num"_s));
            ui->ed_createdate->setText(
                doc.GetValue(u"doc_date"_s).toDateTime().toString(u"dd.MM.yyyy"_s));
        }
        doc.Close();
    }
    // Cleared before the query, so a document without a type row does not keep the type of the one
    // opened before it.
    m_orderType.clear();
    {
        TQuerySlot slot;
        TQVTQuery &type = slot.Open(
            u"select od.order_type_id, oc.order_name, ft.allowed_ext from document_file df "
            "inner join order_descriptors od on od.order_desc_id = df.order_desc_id "
            "left join order_codes oc on oc.order_type_id = od.order_type_id "
            "left join file_types ft on ft.file_type = od.order_type_id where df.doc_id = :d"_s,
            {{u"d"_s, docId}});
        if (!type.IsEmpty()) {
            m_orderType = type.GetStr(u"order_type_id"_s);
            ui->ed_ORDER_T_ID->setText(m_orderType);
            ui->Memo1->setText(type.GetStr(u"order_name"_s));
            // Qt separates masks by spaces: "*.doc;*.txt" under the name "Letter" gives the filter
            // "Letter (*.doc *.txt)".
            QString masks = type.GetStr(u"allowed_ext"_s).replace(u';', u' ');
            if (masks.isEmpty())
                masks = u"*.*"_s;
            m_openFilter = u"%1 (%2)"_s.arg(type.GetStr(u"order_name"_s), masks);
        }
        type.Close();
    }
    m_files->Load(docId, u"FILES"_s);
    m_files->SetReadOnly(ParamIsYes(u"ReadOnly"_s));
    updateAdd();
    // Comes last, so a change signalled while the list loads does not leave a freshly opened page
    // modified.
    ClearModified();
}

void TfrmFileDocView::updateAdd()
{
    // One file per file document.
    m_files->SetAddAllowed(m_files->Rows().empty());
}

bool TfrmFileDocView::HasExchangeOrderRoot(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first start element decides, so the rest of the file is not parsed. The names are
    // compared case-sensitively and without a namespace prefix. Text that is not XML puts the
    // reader in its error state, which ends the loop and gives false.
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == u"Batch"_s || reader.name() == u"REGISTER_OF_SHAREHOLDERS"_s;
    }
    return false;
}

int TfrmFileDocView::AddFiles(const QStringList &paths)
{
    int added = 0;
    for (const QString &path : paths) {
        // Tested before each path, because a rejected file leaves the list empty and the next one
        // still has its chance. With bad.xml, good.xml and more.xml for "EXORDXML", the first is
        // skipped, the second added and the third not looked at.
        if (!m_files->Rows().empty())
            break;
        if (m_orderType == u"EXORDXML"_s && !HasExchangeOrderRoot(path)) {
            LogWarningMsg(u"Файл \"%1\" неправильной структуры: ожидается, что корневой элемент "
                          "batch или register_of_shareholders"_s.arg(path));
            continue;
        }
        if (m_files->AddFile(path, m_orderType))
            ++added;
    }
    return added;
}

void TfrmFileDocView::askFiles()
{
    QFileDialog dialog(this, u"Добавить файл"_s, QString(),
                       m_openFilter + u";;Все файлы (*)"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        AddFiles(dialog.selectedFiles());
}

void TfrmFileDocView::Cancel()
{
    // Reloading from the database drops the unsaved list, and the add button then has to follow
    // the reloaded rows.
    m_files->Load(DocID(), u"FILES"_s);
    updateAdd();
}

void TfrmFileDocView::Save()
{
    m_files->SaveList(DocID(), u"FILES"_s);
}

void TfrmFileDocView::SaveCommitted()
{
    m_files->SaveCommitted();
    ClearModified();
}

bool TfrmFileDocView::CanSave(QString &reason)
{
    if (!m_files->Rows().empty())
        return true;
    reason = u"Документ должен содержать файл."_s;
    return false;
}

bool TfrmFileDocView::IsModified() const
{
    return m_files->IsModified();
}

} // namespace tarn
