#include <tests/support/peer_process.h>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A peer's run that goes wrong says how, with what the peer wrote on its error output: a run
// stopped at its time limit is reported as such, not as a crash.
TEST(PeerProcess, SaysHowARunEnded)
{
    struct Case
    {
        const char *what;
        QString program;
        QString script;
        int exitCode;
        QString failure; // empty: none
    };
    const Case cases[] = {
        {"stopped at its time limit", u"/bin/sh"_s, u"echo half-way >&2; exec sleep 30"_s, -1,
         u"the peer did not finish within 1 s and was stopped; its error output:\nhalf-way"_s},
        {"failed", u"/bin/sh"_s, u"echo broken >&2; exit 3"_s, 3,
         u"the peer ended with code 3; its error output:\nbroken"_s},
        {"killed", u"/bin/sh"_s, u"kill -9 $$"_s, -1,
         u"the peer ended on a signal, with no error output"_s},
        {"not there", u"/nonexistent/peer"_s, {}, -1, u"the peer could not be started: "_s},
        {"answered", u"/bin/sh"_s, u"cat; echo done"_s, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TPeerRun run =
            RunPeerProcess(u"the peer"_s, c.program, {u"-c"_s, c.script}, 1000, "asked\n");
        EXPECT_EQ(run.ExitCode, c.exitCode);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(run.Failure, QString());
            EXPECT_EQ(run.Output, "asked\ndone\n");
        } else {
            EXPECT_TRUE(run.Failure.startsWith(c.failure)) << run.Failure.toStdString();
        }
    }
}

} // namespace tarn::test
