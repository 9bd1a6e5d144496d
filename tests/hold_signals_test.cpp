// Signals and stops during the hold: each acts as it would on any program,
// once the terminal is given back as it was found and the burst under way
// is read.

#include "hold_test.h"
#include "musl.h"
#include <csignal>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

struct Ending {
	const char *name;
	int sig;
	std::string keys = ""; // typed at the terminal; empty: sent by kill
};

class EndingSignal : public testing::TestWithParam<Ending> {};

// The run ends by the same signal, so the shell sees what happened, and
// the terminal is given back as it was found.
TEST_P(EndingSignal, EndsTheRunWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().sig == SIGRTMIN && SIGRTMIN < 35 && built_against_musl())
		GTEST_SKIP() << "musl keeps signal " << SIGRTMIN
			     << " for itself: its SIGRTMIN is 35";
	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, EndingSignal,
    testing::Values(
	Ending{"ctrl_c", SIGINT, "\x03"},
	Ending{"ctrl_backslash", SIGQUIT, "\x1c"}, Ending{"hup", SIGHUP},
	Ending{"int", SIGINT}, Ending{"quit", SIGQUIT}, Ending{"abrt", SIGABRT},
	Ending{"alrm", SIGALRM}, Ending{"term", SIGTERM},
	Ending{"usr1", SIGUSR1}, Ending{"usr2", SIGUSR2},
	Ending{"pipe", SIGPIPE}, Ending{"xcpu", SIGXCPU},
	Ending{"xfsz", SIGXFSZ}, Ending{"vtalrm", SIGVTALRM},
	Ending{"prof", SIGPROF}, Ending{"io", SIGIO}, Ending{"pwr", SIGPWR},
	Ending{"stkflt", SIGSTKFLT}, Ending{"rtmin", SIGRTMIN},
	Ending{"rtmin_plus_1", SIGRTMIN + 1}, Ending{"rtmax", SIGRTMAX}),
    RowName());

struct Harmless {
	const char *name;
	int sig;
	bool ignored = false; // by the caller, as nohup ignores SIGHUP
};

class HarmlessSignal : public testing::TestWithParam<Harmless> {};

// Signals that end nothing by default, such as a resized window, and those
// the caller ignores, leave the hold as it was: no new prompt, and the
// next key still releases it.
TEST_P(HarmlessSignal, LeavesTheHoldAsItWas)
{
	PtySession::Options options;
	if (GetParam().ignored)
		options.ignored = {GetParam().sig};
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.signal_job(GetParam().sig);
	EXPECT_FALSE(session.next_event(300ms)) << "did not go on holding";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Hold, HarmlessSignal,
    testing::Values(Harmless{"winch", SIGWINCH}, Harmless{"chld", SIGCHLD},
                    Harmless{"urg", SIGURG},
                    Harmless{"hup_ignored", SIGHUP, true},
                    Harmless{"int_ignored", SIGINT, true},
                    Harmless{"term_ignored", SIGTERM, true}),
    RowName());

class StopSignal : public testing::TestWithParam<Ending> {};

// A stop suspends the run with the terminal as found, and after fg the
// hold begins again, with its prompt shown again.
TEST_P(StopSignal, StopsWithTheTerminalAsFoundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);
	ASSERT_TRUE(stopped_by(session.next_event(), GetParam().sig));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + prompt + "\r\n" + prompt + "\r\n");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Hold, StopSignal,
                         testing::Values(Ending{"ctrl_z", SIGTSTP, "\x1a"},
                                         Ending{"tstp", SIGTSTP},
                                         Ending{"ttin", SIGTTIN},
                                         Ending{"ttou", SIGTTOU}),
                         RowName());

// A signal key typed with a paste, and the parts of the paste `gap` apart;
// the row tells something only when they came less than `within` apart.
struct SignalInAPaste {
	const char *name;
	int sig;
	std::vector<std::string> parts;
	std::chrono::milliseconds gap;
	std::chrono::milliseconds within = paste_wait;
};

class SignalKeyInAPaste : public testing::TestWithParam<SignalInAPaste> {};

// A signal key in a paste ends the run only once the whole paste has been
// read, however the key and the paste's chunks come, so that none of the
// lines after it run in the shell. The driver drops what was typed before
// the key, and the signal may come while the hold waits for a first byte.
TEST_P(SignalKeyInAPaste, EndsTheRunWithNoneOfThePasteLeft)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

const std::vector<std::string> then_two_commands = {"echo two\r",
                                                    "echo three\r"};
const std::vector<std::string> three_parts = paste_parts(3);

std::vector<std::string> after(const std::string &first,
                               std::vector<std::string> rest)
{
	rest.insert(rest.begin(), first);
	return rest;
}

INSTANTIATE_TEST_SUITE_P(
    Hold, SignalKeyInAPaste,
    testing::Values(
	SignalInAPaste{"ctrl_c", SIGINT,
                       chunks_of(paste_of_commands("\x03"), 512), 5ms},
	SignalInAPaste{"ctrl_backslash", SIGQUIT,
                       chunks_of(paste_of_commands("\x1c"), 512), 5ms},
	// The key alone, while the hold waits between chunks.
	SignalInAPaste{"ctrl_c_alone_between_chunks",
                       SIGINT,
                       {three_parts[0], "\x03", three_parts[1], three_parts[2]},
                       80ms},
	// A second one is only noted, as the first was.
	SignalInAPaste{
	    "two_ctrl_c_in_a_slow_paste",
	    SIGINT,
	    {three_parts[0], "\x03", three_parts[1], "\x03", three_parts[2]},
	    80ms},
	// The key ends a chunk, or comes alone, before the rest of the burst.
	SignalInAPaste{"ctrl_c_ending_a_chunk", SIGINT,
                       after("echo one\r\x03", then_two_commands), 30ms,
                       key_wait},
	SignalInAPaste{"ctrl_backslash_ending_a_chunk", SIGQUIT,
                       after("echo one\r\x1c", then_two_commands), 30ms,
                       key_wait},
	SignalInAPaste{"ctrl_c_alone_then_more", SIGINT,
                       after("\x03", then_two_commands), 30ms, key_wait},
	SignalInAPaste{"ctrl_backslash_alone_then_more", SIGQUIT,
                       after("\x1c", then_two_commands), 30ms, key_wait},
	// The signal waits for a paste that goes on for half its bound.
	SignalInAPaste{"ctrl_c_then_1500ms_of_paste", SIGINT,
                       paste_parts(20, "\x03"), 80ms}),
    RowName());

TEST(Hold, CtrlZInAPasteStopsOnlyOnceThePasteIsRead)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, chunks_of(paste_of_commands("\x1a"), 512), 5ms);

	ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
}

// A signal behind input that never stops still ends the run, 3 s after it
// came, with the terminal as found: here while the key is still held,
// 1.5 s before it is let go.
TEST(Hold, ASignalBehindEndlessInputEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(
	    session, 5s, [](PtySession &s) { s.signal_job(SIGTERM); });

	EXPECT_TRUE(killed_by(status, SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Stopped from outside with the hold's mode on, a key typed meanwhile,
// then a signal that ends the run: the key is not left for the shell.
TEST(Hold, LeavesNoKeyTypedWhileStoppedWhenASignalEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));

	session.type("x");
	session.signal_job(SIGTERM);
	session.signal_job(SIGCONT);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

TEST(Hold, StoppedOutputDoesNotKeepAnEndingSignalOut)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.stop_output();
	session.type("x");
	ASSERT_TRUE(session.wait_for_settings(session.initial_settings()));

	session.signal_job(SIGTERM);
	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

} // namespace
