// Reading a large owner register: the streaming reader base (counting the elements and summing
// the lengths of the leaf values of every record it cuts out) against `xmllint --stream --noout`
// over the same generated 200 MB file. Runs both side by side, prints both figures, and fails
// when the reader takes more than 1.2 times as long as xmllint.

#include <xml/sax_reader.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <tests/bench/bench_ratio.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kFileBytes = 200LL * 1024 * 1024;

QString &benchFile()
{
    static QString file;
    return file;
}

// Records shaped like an owner register's, with Cyrillic text, entities and indentation.
bool writeRegister(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    chunk.reserve(1 << 20);
    chunk += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<REGISTER_OF_SHAREHOLDERS>\n"
             "  <header>\n    <doc_num>62</doc_num>\n    <doc_date>2024-01-31</doc_date>\n"
             "  </header>\n  <register_list>\n";
    qint64 written = 0;
    for (qint64 i = 0; written < kFileBytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        chunk += "    <shareholder>\n      <shareholder_id>" + n +
                 "</shareholder_id>\n"
                 "      <name>Иванов Иван Иванович " +
                 n +
                 "</name>\n"
                 "      <account>40817810" +
                 n.rightJustified(12, '0') +
                 "</account>\n"
                 "      <address>\n        <city>Москва</city>\n"
                 "        <street>ул. Ленина, д. " +
                 n +
                 " &amp; кв. 7</street>\n"
                 "      </address>\n      <qty>" +
                 n +
                 ".5600</qty>\n"
                 "      <date>2024-01-31</date>\n    </shareholder>\n";
        if (chunk.size() >= (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                return false;
            written += chunk.size();
            chunk.clear();
        }
    }
    chunk += "  </register_list>\n</REGISTER_OF_SHAREHOLDERS>\n";
    return file.write(chunk) == chunk.size();
}

// What a register reader does with every record it cuts out: here only count its elements and
// the characters of its leaf values, so that nothing is optimised away.
class CountingReader final : public tarn::TSAXCommonReader
{
public:
    qint64 Elements = 0;
    qint64 ValueChars = 0;

protected:
    void DoElement(const QString &name, bool isEnd) override
    {
        if (!isEnd || name != u"shareholder")
            return;
        count(XMLText());
        // Emptied, its buffer kept for the next record.
        XMLText().truncate(0);
    }

private:
    void count(const QString &text)
    {
        const QChar *data = text.constData();
        const qsizetype size = text.size();
        qsizetype valueStart = -1;
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] != u'<')
                continue;
            if (i + 1 < size && data[i + 1] == u'/') {
                if (valueStart >= 0)
                    ValueChars += i - valueStart;
                valueStart = -1;
            } else {
                ++Elements;
                while (i < size && data[i] != u'>')
                    ++i;
                valueStart = i + 1;
            }
        }
    }
};

// One run of the reader over the file, in a process of its own as xmllint's runs are: a run
// stays on the processor its process started on, and a shared machine's processors differ by up
// to twice in speed for long stretches, so neither side may keep one processor for all its runs.
// Prints its counts (the parent reports the elements); a run that found no element fails.
constexpr char kParseOnce[] = "--parse-once";

int ParseOnce(const QString &fileName)
{
    CountingReader reader;
    reader.Parse(fileName);
    std::printf("%lld %lld\n", reader.Elements, reader.ValueChars);
    return reader.Elements > 0 ? 0 : 1;
}

// Runs program with arguments to its end; false when it could not or failed.
bool RunToEnd(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    if (!output)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

void SaxCommonReader(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray output;
        if (!RunToEnd(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kParseOnce), benchFile()}, &output)) {
            state.SkipWithError("the reader's run failed");
            return;
        }
        state.counters["elements"] = output.split(' ').value(0).toDouble();
    }
}

void XmllintStream(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RunToEnd(u"xmllint"_s, {u"--stream"_s, u"--noout"_s, benchFile()})) {
            state.SkipWithError("xmllint failed (is libxml2-utils installed?)");
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kParseOnce) == 0)
        return ParseOnce(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    benchFile() = dir.filePath(u"register.xml"_s);
    if (!dir.isValid() || !writeRegister(benchFile())) {
        std::printf("cannot write the register file in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("register file: %.0f MB\n", double(QFile(benchFile()).size()) / (1024 * 1024));
    // Ten runs a side, interleaved, each a process of its own: on a shared machine a run now
    // and then takes up to twice as long, and the fastest of three was at times a slow one of
    // one side only.
    tarn::bench::RegisterFastestOf("XmllintStream", XmllintStream, 10, 0, 1);
    tarn::bench::RegisterFastestOf("SaxCommonReader", SaxCommonReader, 10, 0, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"XmllintStream", "SaxCommonReader", "xmllint --stream --noout",
                                  "streaming reader base", 1.2});
}
