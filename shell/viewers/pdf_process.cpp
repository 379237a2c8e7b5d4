/*
 * Talks to a separate helper process that reads and draws a PDF, and turns what goes wrong there
 * into reasons shown to the user. PagePointSize, PageText and Render take m_turn, build a
 * TQuestion and pass it through ask to askOnce, which starts a helper if none is running, sends
 * the question and calls readAnswer until the answer is complete. readAnswer compares what arrives
 * with the question and hands finished pieces to the sink. A wait that ends badly goes through
 * endHelper, which drops the helper and either reports a TPdfPageFailure or throws EAbort. The
 * limits and the helper's program are process-wide, each behind its own lock.
 */
#include "pdf_process.h"

#include "pdf_helper_process.h"
#include "pdf_process_protocol.h"

#include <foundation/log/tarn_log.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <mutex>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Built on first use, like the limits below, so code that runs while other files' statics are
// still being initialised can already call them.
static QMutex &pdfLimitsLock()
{
    static QMutex lock;
    return lock;
}

static TPdfLimits &pdfLimits()
{
    static TPdfLimits limits;
    return limits;
}

TPdfLimits SetPdfLimits(const TPdfLimits &limits)
{
    const QMutexLocker lock(&pdfLimitsLock());
    // The previous limits are copied out before the lock goes, so a caller can put back exactly
    // what it replaced. A running helper keeps the limits it was started with; startHelper reads
    // them anew for the next one.
    return std::exchange(pdfLimits(), limits);
}

TPdfLimits PdfLimits()
{
    const QMutexLocker lock(&pdfLimitsLock());
    return pdfLimits();
}

QString PdfPageFailureReason(TPdfPageFailure failure, QSizeF points)
{
    // One copy for the whole message. These are the limits in force now, which differ from the
    // failed helper's own if SetPdfLimits was called in between.
    const TPdfLimits limits = PdfLimits();
    switch (failure) {
    case TPdfPageFailure::Memory:
        return u"для ее рисования не хватило %1 МБ памяти, отведенных программе просмотра PDF"_s
            .arg(limits.memoryBytes / (1024 * 1024));
    case TPdfPageFailure::Time:
        return u"ее рисование не уложилось в %1 с работы процессора, отведенные программе "
               u"просмотра PDF"_s.arg(limits.cpuSeconds);
    case TPdfPageFailure::NoAnswer:
        return u"программа просмотра PDF не ответила за %1 с"_s.arg(limits.wallSeconds);
    case TPdfPageFailure::TooLarge:
        return u"она больше, чем допускает формат PDF (%1 × %2 пт, а сторона страницы не больше "
               u"14 400 пт)"_s.arg(qRound(points.width()))
                   .arg(qRound(points.height()));
    case TPdfPageFailure::Password:
        return u"документ защищен паролем"_s;
    // No default label, so a compiler that checks enum switches can point here when a new failure
    // is added. These two share the general sentence after the switch.
    case TPdfPageFailure::CannotDraw:
    case TPdfPageFailure::None:
        break;
    }
    return u"программа просмотра PDF не может ее нарисовать"_s;
}

// Either side alone is enough: 14400.5 by 100 still passes, 14400.6 by 100 is TooLarge. An empty
// size gives None, so a size that could not be read has to be noticed by the caller.
TPdfPageFailure PdfPageSizeFailure(QSizeF points)
{
    // Half a point over: what a writer's rounding makes of the largest page.
    return points.width() > kPdfMaxPagePoints + 0.5 || points.height() > kPdfMaxPagePoints + 0.5
               ? TPdfPageFailure::TooLarge
               : TPdfPageFailure::None;
}

// What the box says when the document itself could not be read.
static QString pdfReadReason(TPdfPageFailure failure)
{
    const TPdfLimits limits = PdfLimits();
    switch (failure) {
    case TPdfPageFailure::Time:
        return u"Программа просмотра PDF не прочитала документ за отведенное ей время (%1 с "
               u"работы процессора): документ слишком велик или сложен."_s.arg(limits.cpuSeconds);
    case TPdfPageFailure::Memory:
        return u"Программе просмотра PDF не хватило отведенной ей памяти (%1 МБ): документ "
               u"слишком велик или сложен."_s.arg(limits.memoryBytes / (1024 * 1024));
    case TPdfPageFailure::NoAnswer:
        return u"Программа просмотра PDF не ответила за %1 с: документ слишком велик или "
               u"сложен."_s.arg(limits.wallSeconds);
    case TPdfPageFailure::Password:
        return u"Документ защищен паролем: программа показывает только документы PDF без "
               u"пароля."_s;
    // TooLarge speaks of a single page, not of reading the document, so here it gets the general
    // sentence.
    case TPdfPageFailure::CannotDraw:
    case TPdfPageFailure::TooLarge:
    case TPdfPageFailure::None:
        break;
    }
    return u"Программа просмотра PDF не смогла прочитать документ: файл поврежден или записан в "
           u"формате, который она не читает."_s;
}

EPdfReadError::EPdfReadError(const QString &documentName, TPdfPageFailure failure,
                             std::source_location where)
    : Exception(u"Документ %1 не удалось прочитать. %2"_s.arg(documentName, pdfReadReason(failure)),
                where)
    , m_failure(failure)
    , m_reason(pdfReadReason(failure))
{}

QString EPdfReadError::ClassName() const
{
    return u"EPdfReadError"_s;
}

static QMutex &pdfHelperProgramLock()
{
    static QMutex lock;
    return lock;
}

static QString &pdfHelperProgramInstalled()
{
    static QString program;
    return program;
}

QString TPdfProcess::HelperProgram()
{
    {
        // The lock covers the copying of the string as well as the test, since SetHelperProgram
        // may replace it from another thread. The default path needs no lock and is built outside
        // it.
        const QMutexLocker lock(&pdfHelperProgramLock());
        if (!pdfHelperProgramInstalled().isEmpty())
            return pdfHelperProgramInstalled();
    }
    return QCoreApplication::applicationDirPath() + u"/tarn-pdf-pages"_s;
}

QString TPdfProcess::SetHelperProgram(const QString &program)
{
    const QMutexLocker lock(&pdfHelperProgramLock());
    // Takes effect at the next startHelper, which asks HelperProgram() each time; a helper already
    // running stays as it is.
    return std::exchange(pdfHelperProgramInstalled(), program);
}

// A question, and what its answer may be.
struct TPdfProcess::TQuestion
{
    // For other questions, the code that also goes out in the message header. It decides in
    // pdfProcessFits which answers are acceptable.
    quint32 kind = 0; // 0: none, the opening of a new helper
    QByteArray payload;
    int page = -1;
    // A drawing: the part asked and the most a piece may be; the pieces come row by row.
    QRect part;
    // Columns() and Pieces() divide by its sides, so a drawing needs a piece that is not empty;
    // Render checks this before it builds the question.
    QSize piece;

    // Rounded up, so a narrower last column counts: a part 1000 wide in pieces of 256 gives 1255 /
    // 256 = 4 columns. With a height of 600 there are 855 / 256 = 3 rows, and Pieces() is 12.
    int Columns() const { return (part.width() + piece.width() - 1) / piece.width(); }
    int Pieces() const
    {
        return kind == pdfproc::kAskRender
                   ? Columns() * ((part.height() + piece.height() - 1) / piece.height())
                   : 0;
    }
    // The rectangle the piece of that index must be.
    QRect PieceAt(int index) const
    {
        // In that 1000 by 600 part, index 7 is column 3 of row 1: left 768, top 256. Its width is
        // cut to 1000 - 768 = 232 and its height stays 256. The part's own corner is added, so the
        // result is in the whole page's pixels.
        const int left = index % Columns() * piece.width();
        const int top = index / Columns() * piece.height();
        return QRect(part.x() + left, part.y() + top, std::min(piece.width(), part.width() - left),
                     std::min(piece.height(), part.height() - top));
    }
};

// Lives through all the readAnswer calls of one question: pieces tells the next call which
// rectangle is due, while kind and payload are those of the latest message.
struct TPdfProcess::TAnswer
{
    quint32 kind = 0;
    QByteArray payload;
    int pieces = 0; // of a drawing, handed over so far
};

// Copies the value's memory as it lies, so T must be a plain type without pointers, and the
// receiving side must use the same layout.
template <class T> static QByteArray pdfProcessBytes(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Whether a message of that kind and length answers the question, pieces of it already come:
// decided on its header alone, before anything of it is read.
static bool pdfProcessFits(quint32 question, int pieces, int allPieces, quint32 kind,
                           quint32 length, qint64 pieceBytes)
{
    // Can answer any question, but only before the first piece of a drawing; after that it is
    // refused like any other unexpected message.
    if (kind == pdfproc::kNoMemory)
        return length == 0 && pieces == 0;
    switch (question) {
    case 0:
        return (kind == pdfproc::kOpened && length == sizeof(pdfproc::TOpened)) ||
               (kind == pdfproc::kUnreadable && length == sizeof(qint32));
    case pdfproc::kAskSize:
        return kind == pdfproc::kSize && length == sizeof(pdfproc::TSize);
    case pdfproc::kAskText:
        // The one answer of free length. The bound matters because readAnswer allocates as many
        // bytes as the header announces.
        return kind == pdfproc::kText && length <= pdfproc::kMaxTextBytes;
    case pdfproc::kAskRender:
        if (kind == pdfproc::kPiece)
            return pieces < allPieces && length == sizeof(pdfproc::TPiece) + pieceBytes;
        // Done counts only after the last piece, so a drawing with gaps never passes for a
        // finished one; CannotDraw counts only before the first.
        return length == 0 && ((kind == pdfproc::kDone && pieces == allPieces) ||
                               (kind == pdfproc::kCannotDraw && pieces == 0));
    default:
        break;
    }
    return false;
}

// Whether what an answer says is sound: a page count, a size.
static bool pdfProcessSound(const QByteArray &payload, quint32 kind)
{
    if (kind == pdfproc::kOpened) {
        pdfproc::TOpened opened;
        // Copied rather than cast, since a byte array promises no alignment for the struct.
        // pdfProcessFits has already made sure the length is exactly the struct's.
        memcpy(&opened, payload.constData(), sizeof opened);
        return opened.pageCount > 0;
    }
    if (kind == pdfproc::kSize) {
        pdfproc::TSize size;
        memcpy(&size, payload.constData(), sizeof size);
        // Infinite, NaN and negative sides are refused, which ends the helper. Zero passes here,
        // and PagePointSize reports it as CannotDraw while the helper goes on.
        return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 &&
               size.height >= 0;
    }
    return true;
}

static void pdfProcessLogRefused(const QString &document, quint32 question, quint32 kind,
                                 quint32 length)
{
    // Kinds are logged as characters: a question of 0 shows as a dash, and an answer outside the
    // visible ASCII range 33 to 126 as a question mark, so that odd bytes do not reach the log.
    WriteLog(u"Программа просмотра PDF ответила на вопрос «%1» о документе %2 не по правилам "
             u"(ответ «%3», %4 байт) и остановлена."_s.arg(QChar(question ? question : u'-'))
                 .arg(document)
                 .arg(QChar(kind > 32 && kind < 127 ? kind : u'?'))
                 .arg(length));
}

TPdfHelperWait TPdfProcess::readAnswer(const TQuestion &question, TAnswer &answer,
                                       const TPieceSink &sink, const TCancelled &cancelled)
{
    using TWait = TPdfHelperWait;
    pdfproc::THeader header;
    if (const TWait wait = m_helper->Read(&header, sizeof header, cancelled); wait != TWait::Read)
        return wait;
    // Empty when the question is no drawing or all its pieces have come. The piece size passed
    // below is then 0, and pdfProcessFits refuses a further piece by its count.
    const QRect expected =
        answer.pieces < question.Pieces() ? question.PieceAt(answer.pieces) : QRect();
    if (!pdfProcessFits(question.kind, answer.pieces, question.Pieces(), header.kind, header.length,
                        qint64(expected.width()) * expected.height() * 4)) {
        pdfProcessLogRefused(m_documentName, question.kind, header.kind, header.length);
        return TWait::Refused;
    }
    answer.kind = header.kind;
    if (header.kind == pdfproc::kPiece) {
        pdfproc::TPiece piece;
        if (const TWait wait = m_helper->Read(&piece, sizeof piece, cancelled); wait != TWait::Read)
            return wait;
        // The byte count alone does not settle the shape: 200 by 100 and 100 by 200 are both
        // 80,000 bytes. The position must match too, or the sink would put the pixels in the wrong
        // place.
        if (QRect(piece.x, piece.y, piece.width, piece.height) != expected) {
            pdfProcessLogRefused(m_documentName, question.kind, header.kind, header.length);
            return TWait::Refused;
        }
        // ARGB32 rows are whole words: the picture is one run of bytes, read at once.
        QImage picture(piece.width, piece.height, QImage::Format_ARGB32);
        // No room for the picture in this program. The pixels stay unread and would be taken for
        // the next header, so the caller has to end the helper, which it does on Ended.
        if (picture.isNull())
            return TWait::Ended;
        Q_ASSERT(picture.bytesPerLine() == qsizetype(piece.width) * 4);
        if (const TWait wait =
                m_helper->Read(picture.bits(), size_t(picture.sizeInBytes()), cancelled);
            wait != TWait::Read)
            return wait;
        ++answer.pieces;
        // Runs while the asking thread holds m_turn, which is not recursive: a sink that asks this
        // same object another question would wait for itself.
        if (sink)
            sink(expected, picture);
        return TWait::Read;
    }
    answer.payload.resize(qsizetype(header.length));
    if (const TWait wait = m_helper->Read(answer.payload.data(), header.length, cancelled);
        wait != TWait::Read)
        return wait;
    if (!pdfProcessSound(answer.payload, header.kind)) {
        pdfProcessLogRefused(m_documentName, question.kind, header.kind, header.length);
        return TWait::Refused;
    }
    return TWait::Read;
}

void TPdfProcess::endHelper(TPdfHelperWait how, const TCancelled &cancelled,
                            TPdfPageFailure &failure)
{
    // End has to come before dropHelper, which destroys the object that knows how the process
    // ended. The cancel is asked once more afterwards, so a cancel that arrives meanwhile wins
    // over the failure, which is then left unset.
    const TPdfPageFailure ended = m_helper->End(how, cancelled);
    dropHelper();
    if (how == TPdfHelperWait::Cancelled || (cancelled && cancelled()))
        throw EAbort();
    failure = ended;
}

// Whether the helper could not open the document for its password (a kUnreadable answer,
// whose length was checked).
static bool pdfProcessAsksPassword(quint32 kind, const QByteArray &payload)
{
    if (kind != pdfproc::kUnreadable || payload.size() != sizeof(qint32))
        return false;
    qint32 code = 0;
    memcpy(&code, payload.constData(), sizeof code);
    return code == pdfproc::kUnreadablePassword;
}

bool TPdfProcess::startHelper(const TCancelled &cancelled, TPdfPageFailure &failure, int &pageCount)
{
    // Both callers come here without a helper. Program and limits are read now and hold for this
    // helper's whole life.
    m_helper = std::make_unique<TPdfHelperProcess>(HelperProgram(), m_pdfFile, PdfLimits());
    m_helperPid = m_helper->Pid();
    m_helperPages = -1;
    // The opening is treated as a question although nothing is sent: the helper speaks first, and
    // the empty TQuestion has kind 0, to which only an opening, a refusal to read or a lack of
    // memory is an answer.
    m_helper->StartQuestion();
    TAnswer opened;
    if (const TPdfHelperWait wait = readAnswer(TQuestion{}, opened, {}, cancelled);
        wait != TPdfHelperWait::Read) {
        endHelper(wait, cancelled, failure);
        return false;
    }
    if (opened.kind != pdfproc::kOpened) {
        // It ends by itself, having said why.
        dropHelper();
        // Only kNoMemory and kUnreadable can arrive here, as pdfProcessFits let nothing else
        // through; the code inside the latter separates a password from other causes.
        failure = opened.kind == pdfproc::kNoMemory ? TPdfPageFailure::Memory
                  : pdfProcessAsksPassword(opened.kind, opened.payload)
                      ? TPdfPageFailure::Password
                      : TPdfPageFailure::CannotDraw;
        return false;
    }
    pdfproc::TOpened facts;
    memcpy(&facts, opened.payload.constData(), sizeof facts);
    pageCount = facts.pageCount;
    return true;
}

// The path is made absolute because later helpers are started from it too, possibly after the
// current directory has changed.
TPdfProcess::TPdfProcess(const QString &pdfFile, const QString &documentName,
                         const TCancelled &cancelled)
    : m_pdfFile(QFileInfo(pdfFile).absoluteFilePath())
    , m_documentName(documentName)
{
    TPdfPageFailure failure = TPdfPageFailure::None;
    if (!startHelper(cancelled, failure, m_pageCount))
        throw EPdfReadError(m_documentName, failure);
    // Comes after m_pageCount is set, since askOnce compares the count of any later helper with
    // it. A first page without a size does not fail the opening: the reason is kept for
    // FirstPageSize. A cancel still throws.
    m_firstPage = PagePointSize(0, &m_firstPageFailure, cancelled);
}

// Does not take m_turn, so no other thread may still be asking or holding when the object is
// destroyed.
TPdfProcess::~TPdfProcess()
{
    dropHelper();
}

void TPdfProcess::dropHelper()
{
    // Killed, not waited for.
    m_helper.reset();
    m_helperPid = 0;
    m_helperPages = -1;
}

QSizeF TPdfProcess::FirstPageSize(TPdfPageFailure *failure) const
{
    if (failure)
        *failure = m_firstPageFailure;
    return m_firstPage;
}

std::unique_lock<QMutex> TPdfProcess::lockTurn(const TCancelled &cancelled)
{
    // Waits in steps of 100 ms so that a cancel is noticed while another question runs. A free
    // turn is taken at once, without asking cancelled.
    while (!m_turn.tryLock(100))
        if (cancelled && cancelled())
            throw EAbort();
    // The mutex is already locked; adopt_lock makes the guard responsible only for releasing it.
    return std::unique_lock<QMutex>(m_turn, std::adopt_lock);
}

std::unique_lock<QMutex> TPdfProcess::Hold(const TCancelled &cancelled)
{
    std::unique_lock<QMutex> turn = lockTurn(cancelled);
    // Only after the turn is taken: earlier, this would destroy the helper under another thread's
    // question. While the hold lasts, its own thread must not ask this object anything, or it
    // would wait for itself.
    dropHelper();
    return turn;
}

std::optional<TPdfProcess::TAnswer> TPdfProcess::askOnce(const TQuestion &question,
                                                         const TPieceSink &sink,
                                                         const TCancelled &cancelled,
                                                         TPdfPageFailure &failure)
{
    using TWait = TPdfHelperWait;
    // A helper may have ended between two questions. Dropping it here lets this question start a
    // new one instead of failing on a dead process.
    if (m_helper && !m_helper->Alive())
        dropHelper();
    if (!m_helper) {
        int pages = 0;
        if (!startHelper(cancelled, failure, pages))
            return std::nullopt;
        // Another helper on the same file says what the first one said.
        if (pages != m_pageCount) {
            pdfProcessLogRefused(m_documentName, 0, pdfproc::kOpened, sizeof(pdfproc::TOpened));
            endHelper(TWait::Refused, cancelled, failure);
            return std::nullopt;
        }
    }
    m_helper->StartQuestion();
    // Header and payload go out in one Send. If that fails, the way the process ended decides the
    // failure reported.
    if (!m_helper->Send(
            pdfProcessBytes(pdfproc::THeader{question.kind, quint32(question.payload.size())}) +
            question.payload)) {
        endHelper(TWait::Ended, cancelled, failure);
        return std::nullopt;
    }
    TAnswer answer;
    // A size or a text takes one pass. A drawing takes one for each piece and one for its closing
    // message, so 12 pieces make 13 passes.
    for (;;) {
        if (const TWait wait = readAnswer(question, answer, sink, cancelled); wait != TWait::Read) {
            endHelper(wait, cancelled, failure);
            return std::nullopt;
        }
        if (answer.kind == pdfproc::kNoMemory) {
            // It ends by itself; what it drew may be a part of the page.
            dropHelper();
            failure = TPdfPageFailure::Memory;
            return std::nullopt;
        }
        if (answer.kind != pdfproc::kPiece)
            break;
    }
    if (question.kind != pdfproc::kAskSize)
        m_helperPages = m_helperPages < 0 || m_helperPages == question.page ? question.page : -2;
    return answer;
}

// A page that met the memory in a helper that held other pages may fit alone: it is asked once
// more of a fresh helper, which holds nothing but the document, before it is said not to fit.
std::optional<TPdfProcess::TAnswer> TPdfProcess::ask(const TQuestion &question,
                                                     const TPieceSink &sink,
                                                     const TCancelled &cancelled,
                                                     TPdfPageFailure &failure)
{
    const bool alone = m_helperPages < 0 || m_helperPages == question.page;
    std::optional<TAnswer> answer = askOnce(question, sink, cancelled, failure);
    if (answer || alone || failure != TPdfPageFailure::Memory)
        return answer;
    // askOnce writes failure only when it fails, so without this reset PagePointSize would report
    // Memory beside a good size. The first helper is gone by now, so this attempt starts another.
    // A drawing begins again at piece 0, and the sink may get pieces it has already had. There is
    // no third attempt.
    failure = TPdfPageFailure::None;
    return askOnce(question, sink, cancelled, failure);
}

QSizeF TPdfProcess::PagePointSize(int page, TPdfPageFailure *failure, const TCancelled &cancelled)
{
    const std::unique_lock<QMutex> turn = lockTurn(cancelled);
    TPdfPageFailure why = TPdfPageFailure::None;
    const std::optional<TAnswer> answer =
        ask(TQuestion{pdfproc::kAskSize, pdfProcessBytes(qint32(page)), page}, {}, cancelled, why);
    QSizeF size;
    if (answer) {
        pdfproc::TSize points;
        memcpy(&points, answer->payload.constData(), sizeof points);
        size = QSizeF(points.width, points.height);
        // One side of zero is enough: 595 by 0 comes back as it is, with CannotDraw. When there is
        // no answer, size stays the default QSizeF, which also counts as empty.
        if (size.isEmpty())
            why = TPdfPageFailure::CannotDraw;
    }
    if (failure)
        *failure = why;
    return size;
}

QString TPdfProcess::PageText(int page, const TCancelled &cancelled)
{
    const std::unique_lock<QMutex> turn = lockTurn(cancelled);
    TPdfPageFailure why = TPdfPageFailure::None;
    const std::optional<TAnswer> answer =
        ask(TQuestion{pdfproc::kAskText, pdfProcessBytes(qint32(page)), page}, {}, cancelled, why);
    // The reason is dropped, so a page without text and a page that could not be read look the
    // same to the caller.
    return answer ? QString::fromUtf8(answer->payload) : QString();
}

TPdfPageFailure TPdfProcess::Render(int page, QSize scaled, QRect part, QSize piece,
                                    const TPieceSink &sink, const TCancelled &cancelled)
{
    // Clipped to the page first: on a page of 1000 by 1400, a part 200 wide starting at x = 900
    // becomes 100 wide. The limits below and the grid of pieces use the clipped part.
    part &= QRect(QPoint(0, 0), scaled);
    // The products are taken in 64 bits, as 65536 by 65536 would overflow an int. All this is
    // checked before the turn is taken, so an impossible request neither waits nor starts a
    // helper.
    if (part.isEmpty() || qint64(part.width()) * part.height() > pdfproc::kMaxRenderPixels ||
        piece.isEmpty() || qint64(piece.width()) * piece.height() > pdfproc::kMaxPiecePixels)
        return TPdfPageFailure::CannotDraw;
    const std::unique_lock<QMutex> turn = lockTurn(cancelled);
    // The same clipped part and piece go into the message and into the TQuestion. If they
    // differed, readAnswer would expect other rectangles than the helper was asked for and refuse
    // them.
    const pdfproc::TRenderAsk render{page,          scaled.width(), scaled.height(),
                                     part.x(),      part.y(),       part.width(),
                                     part.height(), piece.width(),  piece.height()};
    TPdfPageFailure why = TPdfPageFailure::None;
    const std::optional<TAnswer> answer =
        ask(TQuestion{pdfproc::kAskRender, pdfProcessBytes(render), page, part, piece}, sink,
            cancelled, why);
    if (!answer)
        return why;
    // Only kDone and kCannotDraw are left here: askOnce turns kNoMemory into a failure without an
    // answer and reads on past pieces.
    return answer->kind == pdfproc::kDone ? TPdfPageFailure::None : TPdfPageFailure::CannotDraw;
}

} // namespace tarn
