/*
 * Fills the about box and runs its two extras: a picture of the window turned by 180 degrees, and
 * credits scrolled over the library list. Mouse and key events come through an event filter as
 * well as the dialog's own handlers, and letters gather in m_typed until they complete a code
 * word, which starts the panel's timer. The scrolling ends by the Finished signal or by Esc, and
 * both ways lead to creditsEnded, which brings the OK button back. A flip does not start while the
 * credits run.
 */
#include "about_form.h"

#include "ui_about_form.h"

#include <documents/lookups/db_facts.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_version.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlDatabase>

#include <curl/curl.h>
#include <gmime/gmime.h>
#include <libpq-fe.h>
#include <libxml/xmlversion.h>
#include <libxslt/xsltconfig.h>
#include <libxslt/xslt.h>
#include <sqlite3.h>
#include <zip.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The code words and what they scroll: neutral texts of the build.
struct TAboutCodeWord
{
    const char16_t *word;
    const char16_t *credits;
};
// Words need plain letters A to Z, as keyReleaseEvent passes on nothing else. No word may begin
// another: with TARN listed first, a word TAR would never fire, since typed() would still be
// waiting for the N.
static constexpr std::array<TAboutCodeWord, 2> kAboutCodeWords{{
    {u"TARN",
     u"Тивер\n\nрабочее место депонента\n\nСпасибо всем,\nкто его строил,\nпроверял\nи "
     u"пользуется им каждый день."},
    {u"DEPOSIT",
     u"Ценные бумаги хранятся надежно,\nпоручения доходят вовремя,\nотчеты приходят "
     u"сами.\n\nХорошего дня!"},
}};

TSecretPanel::TSecretPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"SecretPanel"_s);
    // Without its own background the library list under the panel would show through the text.
    setAutoFillBackground(true);
    m_timer.setInterval(25);
    connect(&m_timer, &QTimer::timeout, this, &TSecretPanel::Step);
    hide();
}

// Resets the offset, so a call during a run starts again from the bottom edge.
void TSecretPanel::Start(const QStringList &lines)
{
    m_lines = lines;
    m_offset = 0;
    show();
    raise();
    m_timer.start();
}

// Does not emit Finished; a caller that stops the run early has to restore the window itself.
void TSecretPanel::Stop()
{
    m_timer.stop();
    hide();
}

void TSecretPanel::Step()
{
    ++m_offset;
    const int textHeight = fontMetrics().height() * int(m_lines.size());
    // The text starts just below the panel and has left it once it has moved by the panel's height
    // plus its own. With a height of 200 and 9 lines of 16 pixels that is 344, so step 345 ends
    // the run, after about 8.6 seconds.
    if (m_offset > height() + textHeight) {
        Stop();
        Q_EMIT Finished();
        return;
    }
    update();
}

void TSecretPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::blue);
    const int lineHeight = fontMetrics().height();
    // The first line's top: at offset 0 it lies on the bottom edge, and later it goes negative as
    // lines leave at the top.
    int y = height() - m_offset;
    for (const QString &line : m_lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter, line);
        y += lineHeight;
    }
}

// libxml2 and libxslt tell their run-time versions as "20914" for 2.9.14.
static QString aboutDottedVersion(const char *packed)
{
    // Text that is not a plain number gives 0 and so shows as 0.0.0.
    const int value = QByteArray(packed).toInt();
    return u"%1.%2.%3"_s.arg(value / 10000).arg(value / 100 % 100).arg(value % 100);
}

QStringList IncludedLibraries()
{
    // Since version 10 libpq packs major * 10000 + minor, so 150004 shows as 15.4.
    const int pq = PQlibVersion();
    return {
        u"Qt %1"_s.arg(QString::fromLatin1(qVersion())),
        u"SQLite %1"_s.arg(QString::fromLatin1(sqlite3_libversion())),
        u"PostgreSQL libpq %1.%2"_s.arg(pq / 10000).arg(pq % 10000),
        u"libxml2 %1"_s.arg(aboutDottedVersion(xmlParserVersion)),
        u"libxslt %1"_s.arg(aboutDottedVersion(xsltEngineVersion)),
        u"libzip %1"_s.arg(QString::fromLatin1(zip_libzip_version())),
        u"libcurl %1"_s.arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)),
        u"GMime %1.%2.%3"_s.arg(gmime_major_version).arg(gmime_minor_version).arg(
            gmime_micro_version),
    };
}

TTarnAboutForm::TTarnAboutForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTarnAboutForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    const QIcon icon = QApplication::windowIcon();
    setWindowIcon(icon);
    if (!icon.isNull())
        ui->ProgramIcon->setPixmap(icon.pixmap(48, 48));
    ui->ProductName->setText(u"Тивер — рабочее место депонента"_s);
    ui->Copyright->setText(u"© Разработчики программы «Тивер». Все права защищены."_s);
    ui->Version->setText(ProgramVersionText());
    ui->Modules->setPlainText(IncludedLibraries().join(u'\n'));
    // Room for one row more than there are libraries, plus 8 pixels: 8 libraries at 16 pixels a
    // row give 9 * 16 + 8 = 152.
    ui->Modules->setMinimumHeight(ui->Modules->fontMetrics().height() *
                                      int(IncludedLibraries().size() + 1) +
                                  8);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    m_credits = new TSecretPanel(this);
    connect(m_credits, &TSecretPanel::Finished, this, [this] { creditsEnded(); });
    m_flippedView = new QLabel(this);
    m_flippedView->setObjectName(u"FlippedView"_s);
    m_flippedView->hide();
    ui->ProgramIcon->installEventFilter(this);
    m_flippedView->installEventFilter(this);
    // Alt with a letter reaches the dialog from the OK button too.
    ui->OKButton->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TTarnAboutForm::~TTarnAboutForm() = default;

void TTarnAboutForm::showEvent(QShowEvent *event)
{
    unflip();
    setWindowTitle(u"О программе - %1"_s.arg(ApplicationTitle()));
    const TDU *du = DU();
    // The false keeps the lookup from opening a closed connection; without an open one both
    // database labels keep the text they have.
    if (du && QSqlDatabase::database(du->Connection(), false).isOpen()) {
        ui->DBVersion->setText(u"Версия базы данных %1"_s.arg(GetControlVar(
            u"SYS"_s, u"SCHEMA_VERSION"_s, u"Версия схемы базы данных"_s)));
        ui->DBKind->setText(GetDBKindCaption());
    }
    QDialog::showEvent(event);
}

void TTarnAboutForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_credits->setGeometry(ui->Modules->geometry());
    m_flippedView->setGeometry(rect());
}

void TTarnAboutForm::flip()
{
    if (m_flipped || m_credits->Active())
        return;
    // Taken before the button and the list are hidden, so the picture still has them. Mirroring
    // both ways equals a turn by 180 degrees.
    const QImage shot = grab().toImage().mirrored(true, true);
    m_flippedView->setPixmap(QPixmap::fromImage(shot));
    m_flippedView->setGeometry(rect());
    m_flippedView->show();
    m_flippedView->raise();
    ui->OKButton->hide();
    ui->Modules->hide();
    m_flipped = true;
}

void TTarnAboutForm::unflip()
{
    if (!m_flipped)
        return;
    m_flipped = false;
    m_flippedView->hide();
    ui->OKButton->show();
    ui->Modules->show();
    update();
}

bool TTarnAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->ProgramIcon) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::KeyboardModifiers all =
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        if ((mouse->modifiers() & all) == all) {
            flip();
            return true;
        }
    }
    // The picture covers the whole dialog, so a press anywhere on it lands here. The double click
    // that flips does not undo itself, as its only press came before the flip.
    if (event->type() == QEvent::MouseButtonPress && m_flipped) {
        unflip();
        return true;
    }
    if (event->type() == QEvent::KeyRelease && watched == ui->OKButton) {
        keyReleaseEvent(static_cast<QKeyEvent *>(event));
        // A letter taken here stops at the filter; passed on, it would go from the button to the
        // dialog and be counted twice.
        return event->isAccepted();
    }
    return QDialog::eventFilter(watched, event);
}

void TTarnAboutForm::keyReleaseEvent(QKeyEvent *event)
{
    // Alt must still be down when the letter is released. Auto-repeat is left out so that a held
    // key counts once.
    if (!(event->modifiers() & Qt::AltModifier) || m_flipped || event->isAutoRepeat() ||
        event->key() < Qt::Key_A || event->key() > Qt::Key_Z) {
        event->ignore();
        return;
    }
    typed(QChar(u'A' + (event->key() - Qt::Key_A)));
    event->accept();
}

void TTarnAboutForm::typed(QChar c)
{
    m_typed += c;
    for (const TAboutCodeWord &code : kAboutCodeWords) {
        const QString word = QString::fromUtf16(code.word);
        if (m_typed.compare(word, Qt::CaseInsensitive) == 0) {
            m_typed.clear();
            m_credits->setGeometry(ui->Modules->geometry());
            m_credits->Start(QString::fromUtf16(code.credits).split(u'\n'));
            ui->OKButton->hide();
            ui->OKButton->setEnabled(false);
            return;
        }
        // Still the beginning of a word, so keep it and wait for more. Otherwise everything is
        // dropped, the last letter too: after T, D the buffer is empty, and DEPOSIT needs a new D.
        if (word.startsWith(m_typed, Qt::CaseInsensitive))
            return;
    }
    m_typed.clear();
}

void TTarnAboutForm::creditsEnded()
{
    ui->OKButton->show();
    ui->OKButton->setEnabled(true);
}

void TTarnAboutForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_credits->Active()) {
        // Stop emits no signal, so the button is restored by hand. Esc is used up here; a second
        // one reaches QDialog and closes the box.
        m_credits->Stop();
        creditsEnded();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTarnAboutForm::closeEvent(QCloseEvent *event)
{
    if (m_credits->Active()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowAbout()
{
    // With no active window the parent is null and the box stands alone.
    TTarnAboutForm form(QApplication::activeWindow());
    form.exec();
}

} // namespace tarn
