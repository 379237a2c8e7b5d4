#include "html_preview.h"

#include "print_run.h"
#include "report_preview.h"
#include "ui_html_preview.h"

#include <documents/services/preview_services.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/system/file_utils.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <platform/report/report_paginator.h>
#include <xml/print/html_preview_services.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The text of a shown file: in the charset its META tag or XML declaration names; a charset
// Qt has no converter for is the depository's Windows-1251, and so is a file without one that
// is no valid UTF-8.
static QString htmlPreviewDecode(const QByteArray &bytes)
{
    static const QRegularExpression declared(
        uR"((?:charset|encoding)\s*=\s*["']?([A-Za-z0-9_.:-]+))"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        declared.match(QString::fromLatin1(bytes.left(2048)));
    if (match.hasMatch()) {
        const QString name = match.captured(1);
        if (const std::optional<QStringConverter::Encoding> encoding =
                QStringConverter::encodingForName(name.toLatin1().constData()))
            return QStringDecoder(*encoding).decode(bytes);
        if (name.contains(u"1251"_s))
            return FromWin1251(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromWin1251(bytes) : text;
}

static QByteArray htmlPreviewReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»\r%2"_s.arg(fileName, file.errorString()));
    return file.readAll();
}

THTMLFolderBrowser::THTMLFolderBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(u"Browser"_s);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.path().isEmpty() && url.scheme().isEmpty() && url.hasFragment())
            scrollToAnchor(url.fragment());
    });
}

void THTMLFolderBrowser::SetFolder(const QString &folder)
{
    m_folder = QFileInfo(folder).canonicalFilePath();
    document()->setBaseUrl(QUrl::fromLocalFile(m_folder + u'/'));
}

// A resource of the page from inside the folder (its canonical path) and nowhere else.
static QVariant htmlPreviewFolderResource(const QString &folder, const QUrl &name)
{
    // Data addresses carry their bytes; QTextDocument decodes them when we answer null.
    if (name.scheme().compare(u"data"_s, Qt::CaseInsensitive) == 0)
        return {};
    const QVariant refused = QByteArray();
    if (folder.isEmpty())
        return refused;
    const QUrl url = name.isRelative() ? QUrl::fromLocalFile(folder + u'/').resolved(name) : name;
    if (!url.isLocalFile())
        return refused;
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(folder + u'/'))
        return refused;
    QFile resource(file);
    if (!resource.open(QIODevice::ReadOnly))
        return refused;
    return resource.readAll();
}

QVariant THTMLFolderBrowser::loadResource(int, const QUrl &name)
{
    return htmlPreviewFolderResource(m_folder, name);
}

namespace {

// The shown page as a document of its own for the printer, reading its resources as the
// browser does, from the folder alone. Made on the thread that prints it.
class THTMLPrintDocument final : public QTextDocument
{
public:
    explicit THTMLPrintDocument(const QString &folder)
        : m_folder(folder)
    {
        setBaseUrl(QUrl::fromLocalFile(folder + u'/'));
    }

protected:
    QVariant loadResource(int, const QUrl &name) override
    {
        return htmlPreviewFolderResource(m_folder, name);
    }

private:
    QString m_folder;
};

// The shown file as pages: laid out through platform/report with the page setup, read anew
// on the thread that prints it (a print's worker), so nothing of the window is touched there.
class THTMLPrintPages final : public IPreviewPages
{
public:
    THTMLPrintPages(const QString &htmlFile, const QString &folder, const QString &title,
                    const TReportPageSetup &setup)
        : m_htmlFile(htmlFile)
        , m_folder(folder)
        , m_title(title)
        , m_setup(setup)
    {}

    QString Title() const override { return m_title; }
    QString ExportWarning() const override { return {}; }
    QPageLayout::Orientation Orientation() const override { return m_setup.orientation; }
    void PaintPages(QPagedPaintDevice &device, const TPageRange &range,
                    const TPaintCancelled &cancelled, const TPaintProgress &) const override
    {
        THTMLPrintDocument document(m_folder);
        const QString text = htmlPreviewDecode(htmlPreviewReadFile(m_htmlFile));
        // A source shown without style sheet is XML: its markup is the content.
        if (m_htmlFile.endsWith(u".xml"_s, Qt::CaseInsensitive))
            document.setPlainText(text);
        else
            document.setHtml(text);
        PrintTextDocument(document, device, m_setup, cancelled, range);
    }
    void ExportPdf(const QString &pdfFile) const override
    {
        PrintPages(*this, TPrintTarget{{}, pdfFile}, {});
    }

private:
    QString m_htmlFile;
    QString m_folder;
    QString m_title;
    TReportPageSetup m_setup;
};

} // namespace

// A toolbar docked into the preview's tool row while the preview lives. Where it came from is
// kept: a main window's toolbar area, else its former parent, and whether it was hidden.
class THTMLPreviewLentToolbar final
{
public:
    THTMLPreviewLentToolbar(QToolBar &toolbar, QBoxLayout &row, int index)
        : m_toolbar(&toolbar)
        , m_row(row)
        , m_home(qobject_cast<QMainWindow *>(toolbar.parentWidget()))
        , m_formerParent(toolbar.parentWidget())
        , m_wasHidden(toolbar.isHidden())
    {
        if (m_home) {
            m_area = m_home->toolBarArea(&toolbar);
            m_home->removeToolBar(&toolbar);
        }
        row.insertWidget(index, &toolbar);
        toolbar.show();
    }
    ~THTMLPreviewLentToolbar()
    {
        if (!m_toolbar)
            return;
        m_row.removeWidget(m_toolbar);
        if (m_home)
            m_home->addToolBar(m_area, m_toolbar);
        else
            m_toolbar->setParent(m_formerParent);
        m_toolbar->setHidden(m_wasHidden);
    }
    Q_DISABLE_COPY_MOVE(THTMLPreviewLentToolbar)

private:
    QPointer<QToolBar> m_toolbar;
    QBoxLayout &m_row;
    QPointer<QMainWindow> m_home;
    QPointer<QWidget> m_formerParent;
    Qt::ToolBarArea m_area = Qt::TopToolBarArea;
    bool m_wasHidden = true;
};

namespace {

// What "Сохранить как" proposes for a source: its own kind and name. A letter received as HTML
// is saved as the HTML it is ("i1218.htm"), an XML document as XML ("notice.xml").
struct THtmlSaveProposal
{
    int Filter = 1;     // 0 HTML, 1 XML
    QString Suffix;     // added to a name typed without one
    QString HtmlSuffix; // the HTML filter's: the source's own spelling, else "html"
    QString FileName;   // empty: none proposed
};

} // namespace

static THtmlSaveProposal htmlPreviewSaveProposal(const QString &source)
{
    const QFileInfo info(source);
    const QString suffix = info.suffix().toLower();
    const bool html = suffix == u"htm"_s || suffix == u"html"_s;
    THtmlSaveProposal proposal;
    proposal.Filter = html ? 0 : 1;
    proposal.HtmlSuffix = html ? suffix : u"html"_s;
    proposal.Suffix = html ? suffix : u"xml"_s;
    if (!source.isEmpty())
        proposal.FileName = html ? info.fileName() : info.completeBaseName() + u".xml"_s;
    return proposal;
}

TfrmHTMLPreview::TfrmHTMLPreview(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmHTMLPreview>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_browser = new THTMLFolderBrowser(ui->ScrollBox1);
    ui->browserLayout->addWidget(m_browser);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnSaveAs, &QToolButton::clicked, this, [this] { saveAsClicked(); });
    connect(ui->PrintReportBtn, &QToolButton::clicked, this, [this] { printClicked(); });
    askSaveFile = [this](int &filter) {
        const QStringList filters = {u"Файлы html (*.htm *.html)"_s, u"Файлы xml (*.xml)"_s,
                                     u"Все файлы (*.*)"_s};
        const THtmlSaveProposal proposal = htmlPreviewSaveProposal(m_xmlFileName);
        QFileDialog dialog(this, u"Сохранить как"_s);
        dialog.setObjectName(u"SD"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters[proposal.Filter]);
        dialog.setDefaultSuffix(proposal.Suffix);
        // A name typed without its kind gets the kind of the filter chosen.
        connect(&dialog, &QFileDialog::filterSelected, &dialog,
                [&dialog, &filters, &proposal](const QString &chosen) {
                    const qsizetype index = filters.indexOf(chosen);
                    dialog.setDefaultSuffix(index == 0   ? proposal.HtmlSuffix
                                            : index == 1 ? u"xml"_s
                                                         : QString());
                });
        dialog.setDirectory(LastUserFolder(TUserFolder::SavedFiles));
        if (!proposal.FileName.isEmpty())
            dialog.selectFile(proposal.FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        filter = int(filters.indexOf(dialog.selectedNameFilter()));
        RememberLastUserFolder(dialog.selectedFiles().constFirst(), TUserFolder::SavedFiles);
        return dialog.selectedFiles().constFirst();
    };
}

TfrmHTMLPreview::~TfrmHTMLPreview()
{
    if (!m_htmlFileName.isEmpty())
        QFile::remove(m_htmlFileName);
}

void TfrmHTMLPreview::SetSource(const QString &xmlFile, const QString &xslFile)
{
    m_xmlFileName = xmlFile;
    m_xslFileName = xslFile;
}

void TfrmHTMLPreview::SetPageTexts(const QString &footer, const QString &header)
{
    m_footerText = footer;
    m_headerText = header;
}

void TfrmHTMLPreview::SetBeforePrint(std::function<bool(TfrmHTMLPreview &)> beforePrint)
{
    m_beforePrint = std::move(beforePrint);
}

void TfrmHTMLPreview::LendToolbar(QToolBar &toolbar)
{
    m_lentToolbar.reset();
    m_lentToolbar = std::make_unique<THTMLPreviewLentToolbar>(
        toolbar, *ui->tbMain, ui->tbMain->indexOf(ui->PrintReportBtn) + 1);
}

void TfrmHTMLPreview::SetEmbedded()
{
    ui->UpperDock->hide();
    ui->ScrollBox1->setFrameShape(QFrame::NoFrame);
    m_browser->setFrameShape(QFrame::NoFrame);
    setWindowFlags(Qt::Widget);
}

// The file to show, written beside the source as BuildHTML says; the caller's to remove.
static QString htmlPreviewBuildFile(const QString &xmlFile, const QString &xslFile)
{
    const QFileInfo source(xmlFile);
    const QByteArray sourceBytes = htmlPreviewReadFile(xmlFile);
    QByteArray output = sourceBytes;
    QString extension = u".html"_s;
    try {
        if (xslFile.isEmpty()) {
            TXMLDocHelper doc;
            doc.SetValidateOnParse(false);
            doc.LoadFromFile(xmlFile, true);
            extension = u".xml"_s;
        } else {
            // document() of a received style sheet reads nothing but the document's folder.
            output = TransformXMLFileToBytes(xmlFile, xslFile, source.absolutePath());
        }
    } catch (const Exception &error) {
        // Not XML, or a transformation that fails: the file is shown as the HTML it may be.
        WriteLog(u"Документ %1 показан без преобразования: %2"_s.arg(xmlFile, error.Message()));
        output = sourceBytes;
        extension = u".html"_s;
    }
    // Made exclusively: another window on the same source takes the next name.
    for (int attempt = 0;; ++attempt) {
        const QString name = GetUniqueFileName(source.absolutePath() + u'/' +
                                               source.completeBaseName() + extension);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            KeepTempFilePrivate(file, name);
            if (file.write(output) != output.size()) {
                file.remove();
                throw EFileError(u"Не удалось записать файл «%1»\r%2"_s.arg(name,
                                                                           file.errorString()));
            }
            return name;
        }
        if (attempt >= 10)
            throw EFileError(u"Не удалось создать файл «%1»\r%2"_s.arg(name, file.errorString()));
    }
}

void TfrmHTMLPreview::BuildHTML()
{
    m_htmlFileName = htmlPreviewBuildFile(m_xmlFileName, m_xslFileName);
}

// What the window shows of the file: its META orientation and margins and its text.
static THTMLPreviewPage htmlPreviewReadPage(const QString &htmlFile)
{
    THTMLPreviewPage page;
    page.htmlFile = htmlFile;
    try {
        const QString orientation = GetHTMLOrientation(htmlFile);
        if (!orientation.isEmpty())
            page.orientation = orientation;
        page.margins = GetHTMLMargins(htmlFile);
    } catch (const Exception &error) {
        // A META tag we cannot read leaves the page as the printer has it.
        WriteLog(
            u"Параметры печати документа %1 не прочитаны: %2"_s.arg(htmlFile, error.Message()));
    }
    page.text = htmlPreviewDecode(htmlPreviewReadFile(htmlFile));
    return page;
}

THTMLPreviewPage PrepareHTMLPreviewPage(const QString &xmlFile, const QString &xslFile,
                                        const std::function<bool()> &cancelled)
{
    const QString htmlFile = htmlPreviewBuildFile(xmlFile, xslFile);
    try {
        if (cancelled && cancelled())
            throw EAbort();
        return htmlPreviewReadPage(htmlFile);
    } catch (...) {
        QFile::remove(htmlFile);
        throw;
    }
}

void TfrmHTMLPreview::NavigateToHTML()
{
    ShowPage(htmlPreviewReadPage(m_htmlFileName));
}

void TfrmHTMLPreview::ShowPage(THTMLPreviewPage page)
{
    if (!m_htmlFileName.isEmpty() && m_htmlFileName != page.htmlFile)
        QFile::remove(m_htmlFileName);
    m_htmlFileName = page.htmlFile;
    m_orientation = page.orientation;
    m_margins = page.margins;
    m_browser->clear();
    m_browser->clearHistory();
    m_browser->SetFolder(QFileInfo(m_htmlFileName).absolutePath());
    // A source shown without style sheet is XML: its markup is the content.
    if (m_htmlFileName.endsWith(u".xml"_s, Qt::CaseInsensitive))
        m_browser->setPlainText(page.text);
    else
        m_browser->setHtml(page.text);
}

bool TfrmHTMLPreview::PrintDocument()
{
    try {
        const std::optional<TPrintTarget> target = AskReportPrinter(this);
        if (!target)
            return false;
        TReportPageSetup setup;
        setup.orientation = m_orientation.compare(u"landscape"_s, Qt::CaseInsensitive) == 0
                                ? QPageLayout::Landscape
                                : QPageLayout::Portrait;
        // The depository gives its margins in inches.
        const auto millimetres = [](double inches, double fallback) {
            return inches > -1 ? inches * 25.4 : fallback;
        };
        const QMarginsF defaults = setup.marginsMm;
        setup.marginsMm = QMarginsF(millimetres(m_margins.Left, defaults.left()),
                                    millimetres(m_margins.Top, defaults.top()),
                                    millimetres(m_margins.Right, defaults.right()),
                                    millimetres(m_margins.Bottom, defaults.bottom()));
        setup.header = m_headerText;
        setup.footer = m_footerText;
        const THTMLPrintPages pages(m_htmlFileName, m_browser->Folder(), windowTitle(), setup);
        return !PrintPagesWithProgress(pages, *target);
    } catch (const Exception &error) {
        ShowWarning(u"Не удалось напечатать документ.\r%1"_s.arg(error.Message()), this);
        return false;
    }
}

void TfrmHTMLPreview::printClicked()
{
    if (m_beforePrint && !m_beforePrint(*this))
        return;
    PrintDocument();
}

void TfrmHTMLPreview::SaveAs(const QString &fileName, int filter)
{
    const QString from = filter == 0 ? m_htmlFileName : m_xmlFileName;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (QFileInfo::exists(fileName))
        QFile::remove(fileName);
    QFile file(from);
    if (!file.copy(fileName))
        throw EFileError(u"Не удалось сохранить файл «%1»\r%2"_s.arg(fileName,
                                                                    file.errorString()));
    // A received letter is the clerk's alone wherever he saves it.
    NarrowToOwnerOnly(fileName);
}

void TfrmHTMLPreview::saveAsClicked()
{
    int filter = htmlPreviewSaveProposal(m_xmlFileName).Filter;
    const QString fileName = askSaveFile ? askSaveFile(filter) : QString();
    if (fileName.isEmpty())
        return;
    try {
        SaveAs(fileName, filter);
    } catch (const Exception &error) {
        ShowWarning(error.Message(), this);
    }
}

// The window on the source, its page given by page (made from the source), shown modally or,
// without preview, printed: printing needs no window, the document is laid out on the pages
// as it is.
static void htmlPreviewRun(const QString &xmlFile, const QString &xslFile, bool preview,
                           const QString &footer, const QString &header, QToolBar *toolbar,
                           const std::function<THTMLPreviewPage()> &page)
{
    TfrmHTMLPreview form;
    if (toolbar)
        form.LendToolbar(*toolbar);
    form.SetSource(xmlFile, xslFile);
    form.SetPageTexts(footer, header);
    form.ShowPage(page());
    if (preview)
        form.exec();
    else
        form.PrintDocument();
}

void ShowHTMLPreview(const QString &xmlFile, const QString &xslFile, bool preview,
                     const QString &footer, const QString &header, QToolBar *toolbar)
{
    htmlPreviewRun(xmlFile, xslFile, preview, footer, header, toolbar,
                   [&] { return PrepareHTMLPreviewPage(xmlFile, xslFile); });
}

// The style sheet of a received letter: beside it, under its name.
static QString htmlPreviewStyleSheetOf(const QString &file)
{
    const QFileInfo info(file);
    return info.path() + u'/' + info.completeBaseName() + u".xsl"_s;
}

bool ShowFetchedHTMLPreview(const TFileFetch &fetch, bool preview, const QString &footer)
{
    std::optional<THTMLPreviewPage> page;
    return OpenFetchedFile(
        [&](const QString &folder, const std::function<bool()> &cancelled) {
            const QString file = fetch(folder, cancelled);
            if (!file.isEmpty() && !cancelled())
                page = PrepareHTMLPreviewPage(file, htmlPreviewStyleSheetOf(file), cancelled);
            return file;
        },
        [&](const QString &file) {
            const QString styleSheet = htmlPreviewStyleSheetOf(file);
            htmlPreviewRun(file, styleSheet, preview, footer, {}, nullptr, [&] {
                return page ? std::move(*page) : PrepareHTMLPreviewPage(file, styleSheet);
            });
        });
}

void CloseViewHoldingToolbar(QToolBar &toolbar)
{
    if (auto *view = dynamic_cast<TfrmHTMLPreview *>(toolbar.window()))
        view->close();
}

std::unique_ptr<QWidget> CreateHTMLPreviewPane(const QString &xmlFile, const QString &xslFile)
{
    auto form = std::make_unique<TfrmHTMLPreview>();
    form->SetEmbedded();
    form->SetSource(xmlFile, xslFile);
    form->BuildHTML();
    form->NavigateToHTML();
    return form;
}

void RegisterHTMLPreview()
{
    HTMLPreviewServices().ShowHTMLPreview =
        [](const QString &xmlFile, const QString &xslFile, bool preview, const QString &footer,
           QToolBar *toolbar) { ShowHTMLPreview(xmlFile, xslFile, preview, footer, {}, toolbar); };
    PreviewPaneServices().CreateHTMLPreviewPane = [](const QString &xmlFile,
                                                     const QString &xslFile) {
        return CreateHTMLPreviewPane(xmlFile, xslFile);
    };
}

} // namespace tarn
