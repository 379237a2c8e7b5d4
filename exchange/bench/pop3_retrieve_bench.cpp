// A message with a 20 MB attachment fetched from dovecot over STARTTLS and the attachment
// saved: through TPop3Mail, and side by side with a bare libcurl RETR decoded by GMime. Prints
// both figures and fails above 2x.

#include <exchange/mail/pop3_mail.h>
#include <exchange/tests/mail_test_support.h>

#include <foundation/settings/param_store.h>
#include <platform/mail/mime_library.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/mail_peers.h>
#include <tests/support/temp_program_dir.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

#include <curl/curl.h>
#include <gmime/gmime.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kAttachmentSize = 20 * 1024 * 1024;

// Everything both benchmarks read: the temporary folder their output goes to, the running server,
// and the attachment's original bytes, kept so that main can compare the saved file with them.
struct BenchPeer
{
    tarn::test::TempProgramDir home;
    tarn::test::DovecotPeer peer;
    QByteArray content;
};

// Points at a local of main and owns nothing. The benchmark functions receive only their state
// argument, so main sets this before running them.
BenchPeer *benchPeer = nullptr;

QString benchHost()
{
    return u"127.0.0.1:%1"_s.arg(benchPeer->peer.Pop3Port());
}

// Each iteration opens a session of its own, so connecting and logging in are timed here as they
// are in BareCurlGMime. Index 0 is the message that the bare side's URL calls 1, because POP3
// numbers messages from one.
void OurPop3Retrieve(benchmark::State &state)
{
    const QString target = benchPeer->home.filePath(u"ours.bin"_s);
    for (auto _ : state) {
        tarn::TPop3Mail mail;
        mail.Connect(benchHost(), benchPeer->peer.User(), benchPeer->peer.Password());
        mail.LoadHeaders();
        mail.RetrieveMessage(0);
        mail.GetMessage(0).Attachment(0).SaveToFile(target);
        mail.Disconnect();
    }
}

// libcurl calls this once per received chunk, so the body grows by appending. The result must
// equal the bytes offered: for size 1 and count 16384 it returns 16384, and any other number makes
// libcurl abort the transfer.
size_t bareWrite(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// The same work with the libraries alone: RETR into memory, parse, decode the part, write it.
void BareCurlGMime(benchmark::State &state)
{
    const QByteArray url = "pop3://" + benchHost().toUtf8() + "/1";
    const QByteArray user = benchPeer->peer.User().toUtf8();
    const QByteArray password = benchPeer->peer.Password().toUtf8();
    const QByteArray ca = QFile::encodeName(benchPeer->peer.CaFile());
    const QString target = benchPeer->home.filePath(u"bare.bin"_s);
    for (auto _ : state) {
        QByteArray body;
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // The pop3 scheme starts in plain text; this option demands the upgrade to TLS and fails
        // the transfer if it is refused. The cast matters because the variadic call reads a long.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, bareWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("RETR failed");
        curl_easy_cleanup(curl);

        GMimeStream *stream =
            g_mime_stream_mem_new_with_buffer(body.constData(), size_t(body.size()));
        GMimeParser *parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
        GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message));
        GMimeStream *out = g_mime_stream_mem_new();
        // The iterator already stands on a part when created, so the current one is examined
        // before advancing. The first attachment ends the walk, matching Attachment(0) on the
        // other side.
        do {
            GMimeObject *part = g_mime_part_iter_get_current(iter);
            if (GMIME_IS_PART(part) && g_mime_part_is_attachment(GMIME_PART(part))) {
                // Writing through the data wrapper undoes the part's transfer encoding, so the
                // stream receives the attachment's own bytes.
                g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
                break;
            }
        } while (g_mime_part_iter_next(iter));
        // The array still belongs to the memory stream, so the file has to be written before that
        // stream is released.
        GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        QFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
        file.close();
        g_object_unref(out);
        g_mime_part_iter_free(iter);
        g_object_unref(message);
        g_object_unref(parser);
        g_object_unref(stream);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const QString reason = tarn::test::DovecotPeer::SkipReason(); !reason.isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(reason));
        return 1;
    }
    tarn::EnsureMimeLibrary();
    BenchPeer peer;
    benchPeer = &peer;
    // TPop3Mail is handed no CA file in its calls, while the bare side passes the same one through
    // CURLOPT_CAINFO.
    tarn::CreateSettingsStore()->SetStr(u"TLS_CAFILE"_s, peer.peer.CaFile());
    peer.content = QByteArray(kAttachmentSize, Qt::Uninitialized);
    // Fills every byte with a repeatable pattern, keeping the low eight bits: index 1 gives 7919
    // >> 3 = 989, stored as 221. The 64-bit index matters, since the product passes 32 bits well
    // before the end.
    for (qsizetype i = 0; i < peer.content.size(); ++i)
        peer.content[i] = char((i * 7919) >> 3);
    const QString path = peer.home.writeFile(u"content.bin"_s, peer.content);
    tarn::test::RunPython(
        tarn::test::kWriteMaildirFixtures,
        {peer.peer.Maildir(),
         QString::fromUtf8(
             QJsonDocument(
                 QJsonArray{QJsonObject{
                     {u"from"_s, u"depo@example.org"_s},
                     {u"subject"_s, u"big"_s},
                     {u"attachments"_s, QJsonArray{QJsonObject{{u"name"_s, u"big.CRY"_s},
                                                               {u"path"_s, path},
                                                               {u"style"_s, u"2231-utf8"_s}}}}}})
                 .toJson())});
    peer.peer.Own();

    tarn::bench::RegisterFastestOf("BareCurlGMime", BareCurlGMime, 3, 0.0, 1);
    tarn::bench::RegisterFastestOf("OurPop3Retrieve", OurPop3Retrieve, 3, 0.0, 1);
    // The code is held back because the saved bytes are still to be checked.
    const int code =
        tarn::bench::RunRatio(argc, argv,
                              {"BareCurlGMime", "OurPop3Retrieve", "bare libcurl RETR and GMime",
                               "TPop3Mail retrieve and save", 2.0});
    // Each iteration overwrites ours.bin, so this checks what the last one saved. A mismatch makes
    // the program return 1 even when the ratio is within its limit.
    const bool same = tarn::test::FileBytes(peer.home.filePath(u"ours.bin"_s)) == peer.content;
    std::printf("attachment saved byte-exact: %s\n", same ? "yes" : "no");
    tarn::ReplaceSettingsStore(nullptr);
    return same ? code : 1;
}
