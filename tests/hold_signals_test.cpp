// Signals and stops during the hold: each acts as it would on any program,
// once the terminal is given back as it was found and the burst under way
// is read.

#include "hold_test.h"
#include "musl.h"
#include "temp_file.h"
#include <csignal>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// What a signal does to a process by default.
enum class Default { ends, ignored, stops, continues };

struct Standard {
	const char *name;
	int sig;
	Default action;
	// Reports a fault in the program itself, which the manual says the
	// hold leaves alone.
	bool fault = false;
};

// Every signal POSIX names, and the three Linux adds, with what POSIX says
// it does by default: the test's own list, not the program's.
const Standard standard_signals[] = {
    {"hup", SIGHUP, Default::ends},
    {"int", SIGINT, Default::ends},
    {"quit", SIGQUIT, Default::ends},
    {"ill", SIGILL, Default::ends, true},
    {"trap", SIGTRAP, Default::ends, true},
    {"abrt", SIGABRT, Default::ends},
    {"bus", SIGBUS, Default::ends, true},
    {"fpe", SIGFPE, Default::ends, true},
    {"kill", SIGKILL, Default::ends},
    {"usr1", SIGUSR1, Default::ends},
    {"segv", SIGSEGV, Default::ends, true},
    {"usr2", SIGUSR2, Default::ends},
    {"pipe", SIGPIPE, Default::ends},
    {"alrm", SIGALRM, Default::ends},
    {"term", SIGTERM, Default::ends},
    {"chld", SIGCHLD, Default::ignored},
    {"cont", SIGCONT, Default::continues},
    {"stop", SIGSTOP, Default::stops},
    {"tstp", SIGTSTP, Default::stops},
    {"ttin", SIGTTIN, Default::stops},
    {"ttou", SIGTTOU, Default::stops},
    {"urg", SIGURG, Default::ignored},
    {"xcpu", SIGXCPU, Default::ends},
    {"xfsz", SIGXFSZ, Default::ends},
    {"vtalrm", SIGVTALRM, Default::ends},
    {"prof", SIGPROF, Default::ends},
    {"sys", SIGSYS, Default::ends, true},
#ifdef SIGPOLL
    {"poll", SIGPOLL, Default::ends},
#endif
#ifdef SIGSTKFLT
    {"stkflt", SIGSTKFLT, Default::ends},
#endif
#ifdef SIGWINCH
    {"winch", SIGWINCH, Default::ignored},
#endif
#ifdef SIGPWR
    {"pwr", SIGPWR, Default::ends},
#endif
};

// A signal sent to the run by kill, or typed at the terminal as `keys`.
struct Sent {
	std::string name;
	int sig;
	Default action;
	bool fault = false;
	std::string keys = "";
};

// Every signal from 1 to SIGRTMAX that the test's list or the real-time
// range names; the numbers between them are the C library's own.
std::vector<Sent> every_signal()
{
	std::vector<Sent> sent;
	for (int sig = 1; sig <= SIGRTMAX; sig++) {
		if (sig >= SIGRTMIN) {
			sent.push_back(
			    {"rtmin_plus_" + std::to_string(sig - SIGRTMIN),
			     sig, Default::ends});
			continue;
		}
		for (const Standard &s : standard_signals)
			if (s.sig == sig)
				sent.push_back(
				    {s.name, sig, s.action, s.fault});
	}
	sent.push_back({"ctrl_c", SIGINT, Default::ends, false, "\x03"});
	sent.push_back(
	    {"ctrl_backslash", SIGQUIT, Default::ends, false, "\x1c"});
	sent.push_back({"ctrl_z", SIGTSTP, Default::stops, false, "\x1a"});
	return sent;
}

class EachSignal : public AtATerminalWith<Sent> {};

// The test's environment, where a sanitizers' build is told to leave the
// faults to their default actions, as the program does, rather than catch
// them itself.
std::vector<std::string> faults_left_alone()
{
	return environment_with(
	    {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
	     "handle_sigill=0"});
}

// Each signal does what it does by default, but for the faults, which are
// left alone, and SIGKILL and SIGSTOP, which cannot be caught, only once
// the terminal has been given back as it was found and the prompt's line
// ended: it ends the run, so the shell sees what happened; stops it, until
// the hold begins again after fg; begins the hold again (SIGCONT); or
// leaves it as it was.
TEST_P(EachSignal, ActsAsByDefaultOnceTheTerminalIsGivenBack)
{
	const Sent &sent = GetParam();
	if (sent.sig >= SIGRTMIN && sent.sig < 35 && built_against_musl())
		GTEST_SKIP() << "musl keeps signal " << sent.sig
			     << " for itself: its SIGRTMIN is 35";
	PtySession::Options options;
	if (sent.fault)
		options.env = faults_left_alone();
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (sent.keys.empty())
		session.signal_job(sent.sig);
	else
		session.type(sent.keys);

	const std::string given_back = answer_on_screen + prompt + prompt_ended;
	bool uncaught =
	    sent.fault || sent.sig == SIGKILL || sent.sig == SIGSTOP;
	switch (sent.action) {
	case Default::ends:
		EXPECT_TRUE(killed_by(session.wait_for_end(), sent.sig));
		if (uncaught)
			break;
		EXPECT_EQ(session.screen(), given_back);
		EXPECT_TRUE(settings_are(session, session.initial_settings()));
		break;
	case Default::stops:
		ASSERT_TRUE(stopped_by(session.next_event(), sent.sig));
		if (!uncaught) {
			EXPECT_TRUE(
			    settings_are(session, session.initial_settings()));
			EXPECT_TRUE(session.wait_for(prompt_ended, 1s))
			    << session.screen();
		}
		expect_holds_again_after_fg(session);
		break;
	case Default::continues:
		ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
		session.type("x");
		EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
		EXPECT_EQ(session.screen(), given_back + prompt + prompt_ended);
		EXPECT_TRUE(settings_are(session, session.initial_settings()));
		break;
	case Default::ignored:
		EXPECT_FALSE(session.next_event(300ms))
		    << "did not go on holding";
		session.type("x");
		expect_released(session);
		break;
	}
}

INSTANTIATE_TEST_SUITE_P(Hold, EachSignal, testing::ValuesIn(every_signal()),
                         RowName());

struct Ignored {
	const char *name;
	int sig;
};

class SignalTheCallerIgnores : public AtATerminalWith<Ignored> {};

// A signal the caller ignores, as nohup ignores SIGHUP, stays ignored: no
// new prompt, and the next key still releases the hold.
TEST_P(SignalTheCallerIgnores, LeavesTheHoldAsItWas)
{
	PtySession::Options options;
	options.ignored = {GetParam().sig};
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.signal_job(GetParam().sig);
	EXPECT_FALSE(session.next_event(300ms)) << "did not go on holding";

	session.type("x");
	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(Hold, SignalTheCallerIgnores,
                         testing::Values(Ignored{"hup_ignored", SIGHUP},
                                         Ignored{"int_ignored", SIGINT},
                                         Ignored{"term_ignored", SIGTERM}),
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

class SignalKeyInAPaste : public AtATerminalWith<SignalInAPaste> {};

// A signal key in a paste ends the run only once the whole paste has been
// read, however the key and the paste's chunks come, so that none of the
// lines after it run in the shell. The driver drops what was typed before
// the key, so whether a paste was under way is lost: the signal starts the
// paste's quiet again, from when it came.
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
                       after("echo one\r\x03", then_two_commands), 30ms},
	SignalInAPaste{"ctrl_backslash_ending_a_chunk", SIGQUIT,
                       after("echo one\r\x1c", then_two_commands), 30ms},
	SignalInAPaste{"ctrl_c_alone_then_more", SIGINT,
                       after("\x03", then_two_commands), 30ms},
	SignalInAPaste{"ctrl_backslash_alone_then_more", SIGQUIT,
                       after("\x1c", then_two_commands), 30ms},
	// The quiet counted from the signal, not from the last byte read: a
        // paste, the key 200 ms later, and a line 200 ms after that; the key
        // ending a write whose other bytes the driver drops, and a line
        // 100 ms later; the key alone, and a line 200 ms later.
	SignalInAPaste{"ctrl_c_200ms_after_a_paste_then_a_line",
                       SIGINT,
                       {"abc", "\x03", "touch x\r"},
                       200ms},
	SignalInAPaste{"ctrl_c_ending_a_write_then_a_line",
                       SIGINT,
                       {"ab\x03", "touch x\r"},
                       100ms},
	SignalInAPaste{
	    "ctrl_c_alone_then_a_line", SIGINT, {"\x03", "touch x\r"}, 200ms},
	// Each signal starts the quiet again, the second as the first.
	SignalInAPaste{"two_ctrl_c_250ms_apart_then_a_line",
                       SIGINT,
                       {"abc", "\x03", "\x03", "touch x\r"},
                       250ms},
	// The signal waits for a paste that goes on for half its bound.
	SignalInAPaste{"ctrl_c_then_1500ms_of_paste", SIGINT,
                       paste_parts(20, "\x03"), 80ms},
	// After the signal, a paste whose chunks are a key each still has a
        // paste's quiet, the first chunk too.
	SignalInAPaste{"ctrl_c_then_a_paste_a_key_at_a_time",
                       SIGINT,
                       {"\x03", "e", "c", "h", "o", " ", "x", "\r"},
                       100ms}),
    RowName());

// A signal inside a bracketed paste, typed or sent from outside.
struct SignalInBrackets {
	const char *name;
	int sig;
	std::string key = ""; // none: sent by kill
	Default action = Default::ends;
};

class SignalInABracketedPaste : public AtATerminalWith<SignalInBrackets> {};

// A bracketed paste is read to its end marker whatever comes inside it,
// however long it goes on: a signal inside it ends or stops the run only
// once its end marker has come and the paste's quiet after it has passed,
// here 0.5 s into a paste of 5 s, past the 3 s that a signal waits behind
// other input, and with a second paste 100 ms after the first.
TEST_P(SignalInABracketedPaste, ActsOnceItsEndHasCome)
{
	const SignalInBrackets &row = GetParam();
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::vector<std::string> parts =
	    chunks_of(bracketed(paste_of_commands("", 50 * 512)), 512);
	std::vector<std::string> rest(parts.begin() + 5, parts.end());
	rest.push_back(bracketed("echo again >> log\r"));
	parts.resize(5);
	auto longest = type_apart(session, parts, 100ms);
	if (row.key.empty())
		session.signal_job(row.sig);
	else
		session.type(row.key);
	std::this_thread::sleep_for(100ms);
	longest = std::max(longest, type_apart(session, rest, 100ms));
	if (longest >= bracketed_wait)
		GTEST_SKIP() << held_up(longest);

	if (row.action == Default::stops)
		ASSERT_TRUE(stopped_by(session.next_event(), row.sig));
	else
		EXPECT_TRUE(killed_by(session.wait_for_end(), row.sig));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	if (row.action == Default::stops)
		expect_holds_again_after_fg(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, SignalInABracketedPaste,
    testing::Values(SignalInBrackets{"ctrl_c", SIGINT, "\x03"},
                    SignalInBrackets{"ctrl_z", SIGTSTP, "\x1a", Default::stops},
                    SignalInBrackets{"kill_term", SIGTERM},
                    SignalInBrackets{"kill_tstp", SIGTSTP, "", Default::stops}),
    RowName());

// A Control-C in a burst's quiet, with nothing after it, ends the run once
// the quiet is over, without another key.
TEST_F(Hold, ACtrlCInAPastesQuietWithNothingAfterItEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, {"ab", "\x03"}, 100ms);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGINT));
	EXPECT_EQ(session.unread_input(), "");
}

// What is typed once the quiet after a lone Control-C is over is left for
// the shell.
TEST_F(Hold, ALoneCtrlCEndsTheRunAPastesQuietAfterIt)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, {"\x03", "ls"}, 450ms);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGINT));
	EXPECT_EQ(session.unread_input(), "ls");
}

TEST_F(Hold, CtrlZInAPasteStopsOnlyOnceThePasteIsRead)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, chunks_of(paste_of_commands("\x1a"), 512), 5ms);

	ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	expect_holds_again_after_fg(session);
}

// A signal behind input that never stops still ends the run, 3 s after it
// came, with the terminal as found: here while the key is still held,
// 1.5 s before it is let go.
TEST_F(Hold, ASignalBehindEndlessInputEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(
	    session, 5s, [](PtySession &s) { s.signal_job(SIGTERM); });

	EXPECT_TRUE(killed_by(status, SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// The 3 s count from the first signal, not from the latest: a signal every
// second behind a key held down ends the run while they still come.
TEST_F(Hold, SignalsEverySecondBehindEndlessInputEndTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(
	    session, 8s, [](PtySession &s) { s.signal_job(SIGTERM); }, 1s);

	EXPECT_TRUE(killed_by(status, SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// A signal that lands after the hold's last look at what it noted and
// before it waits, where no system call lies between, still ends the run
// without a key: a preloaded pselect raises it there.
TEST_F(Hold, ASignalJustBeforeTheWaitEndsTheRun)
{
	if (built_against_musl())
		GTEST_SKIP() << "the preload is built against glibc";
	// LD_PRELOAD takes no path with a space in it, as the build tree's
	// may have: a copy is preloaded from the test's own folder.
	TempFolder folder;
	std::filesystem::path preload = folder.path() / "raise_before_wait.so";
	std::filesystem::copy_file(RAISE_BEFORE_WAIT_PATH, preload);
	std::string raised = (folder.path() / "raised").string();
	PtySession::Options options;
	options.env = environment_with(
	    {"LD_PRELOAD=" + preload.string(), "RAISED_BEFORE_WAIT=" + raised});
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = session.wait_for_end(5s);
	SKIP_IF_MISSING(std::filesystem::exists(raised)
	                    ? ""
	                    : "needs LD_PRELOAD, which the program's dynamic "
	                      "loader did not take");
	EXPECT_TRUE(killed_by(status, SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Stopped from outside with the hold's mode on, a key typed meanwhile,
// then a signal that ends the run: the key is not left for the shell.
TEST_F(Hold, LeavesNoKeyTypedWhileStoppedWhenASignalEndsTheRun)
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

TEST_F(Hold, StoppedOutputDoesNotKeepAnEndingSignalOut)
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
