#ifndef HOLD_TEST_H
#define HOLD_TEST_H

// What the tests of the hold share: the answer and the prompt as the
// terminal shows them, checks of how a run ended and of the terminal it
// left, and ways to type at the prompt as a person or a slow line does.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "exit_status.h"
#include "needs.h"
#include "pty_session.h"
#include "row_name.h"

// The hold's tests run the program at a pseudo-terminal: where none can be
// made, each skips, saying so.
class AtATerminal : public testing::Test {
protected:
	void SetUp() override { SKIP_IF_MISSING(pseudo_terminal_missing()); }
};

template <class Row>
class AtATerminalWith : public AtATerminal,
			public testing::WithParamInterface<Row> {
};

using Hold = AtATerminal;

// The terminal turns each newline into CR LF on the way out.
inline const std::string answer_on_screen = "5\r\n707,2525,303,3535\r\n";
inline const std::string answer = "5\n707,2525,303,3535\n";
// The hold asks the terminal to bracket pastes with the prompt, and to
// stop with the newline that ends the prompt's line, where TERM names a
// terminal (the tests' names xterm).
inline const std::string brackets_on = "\x1b[?2004h";
inline const std::string brackets_off = "\x1b[?2004l";
inline const std::string english_prompt = "Press any key to continue . . . ";
inline const std::string prompt = brackets_on + english_prompt;
inline const std::string prompt_ended = brackets_off + "\r\n";

inline testing::AssertionResult settings_are(const PtySession &session,
                                             const struct termios &expected)
{
	if (same_settings(session.settings(), expected))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "not the settings expected";
}

inline testing::AssertionResult stopped_by(std::optional<int> status, int sig)
{
	if (!status)
		return testing::AssertionFailure() << "no change of state";
	if (!WIFSTOPPED(*status) || WSTOPSIG(*status) != sig)
		return testing::AssertionFailure() << "wait status " << *status;
	return testing::AssertionSuccess();
}

inline testing::AssertionResult continued(std::optional<int> status)
{
	if (status && WIFCONTINUED(*status))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "not continued";
}

// After the key that ends the hold: the run ends with status 0, the
// prompt's line is ended, nothing is left for the shell to read, and the
// terminal is as it was found.
inline void expect_released(PtySession &session)
{
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + prompt_ended);
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// After a stop, as fg does: the run is continued and holds again, with its
// prompt shown again, until one key ends it with status 0, giving back the
// settings it found at the start, or `expected`.
inline void
expect_holds_again_after_fg(PtySession &session,
                            std::optional<struct termios> expected = {})
{
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(std::chrono::milliseconds(300)))
	    << "did not hold again";
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(
	    session, expected.value_or(session.initial_settings())));
}

// How long the hold waits for more after a single key, for the rest of a
// sequence, for more of a paste once more than one key has come, and for
// more of a bracketed paste before its end marker.
inline constexpr auto key_wait = std::chrono::milliseconds(50);
inline constexpr auto rest_of_sequence_wait = std::chrono::milliseconds(150);
inline constexpr auto paste_wait = std::chrono::milliseconds(300);
inline constexpr auto bracketed_wait = std::chrono::milliseconds(5000);

// What is typed at the prompt, in parts `gap` apart, as a slow line or a
// person delivers them; the row tells something only when they came less
// than `within` apart.
struct Typed {
	const char *name;
	std::vector<std::string> parts;
	std::chrono::milliseconds gap = std::chrono::milliseconds(60);
	std::chrono::milliseconds within = rest_of_sequence_wait;
};

// Types `parts` `gap` apart; returns the longest time there was between
// two parts, which a loaded machine can stretch past `gap`.
inline std::chrono::milliseconds
type_apart(PtySession &session, const std::vector<std::string> &parts,
           std::chrono::milliseconds gap)
{
	std::chrono::milliseconds longest(0);
	auto last = Clock::now();
	for (const std::string &part : parts) {
		if (&part != &parts.front()) {
			std::this_thread::sleep_for(gap);
			auto now = Clock::now();
			longest = std::max(
			    longest,
			    std::chrono::duration_cast<
				std::chrono::milliseconds>(now - last));
		}
		last = Clock::now();
		session.type(part);
	}
	return longest;
}

// Why a row whose parts had to come within one of the hold's waits tells
// nothing: this test was held up past it, not the hold.
inline std::string held_up(std::chrono::milliseconds longest)
{
	return "the parts came " + std::to_string(longest.count()) +
	       " ms apart on this loaded machine";
}

// Lines a shell would run, were any of them left for it: `size` bytes or a
// line more, with `inside` put in after the 50th line.
inline std::string paste_of_commands(const std::string &inside = "",
                                     std::size_t size = 12 * 1024)
{
	std::string paste;
	for (int n = 0; paste.size() < size; n++) {
		if (n == 50)
			paste += inside;
		paste += "echo PASTED_" + std::to_string(n) + " >> log\r";
	}
	return paste;
}

// `text` in parts of `size` bytes.
inline std::vector<std::string> chunks_of(const std::string &text,
                                          std::size_t size)
{
	std::vector<std::string> chunks;
	for (std::size_t at = 0; at < text.size(); at += size)
		chunks.push_back(text.substr(at, size));
	return chunks;
}

// The markers, 6 bytes each, around `text`.
inline std::string bracketed(const std::string &text)
{
	return "\x1b[200~" + text + "\x1b[201~";
}

// A paste's first `count` parts of 512 bytes, with the signal key `key`, if
// any, typed at the start of part `at`.
inline std::vector<std::string>
paste_parts(std::size_t count, const std::string &key = "", std::size_t at = 1)
{
	std::vector<std::string> parts =
	    chunks_of(paste_of_commands("", count * 512), 512);
	parts.resize(count);
	if (!key.empty())
		parts[at].insert(0, key);
	return parts;
}

// Types a key every 20 ms, as a key held down repeats, for `length` or
// until the run changes state; returns that change, if any. Meanwhile, from
// 500 ms on, does `meanwhile` once, or every `every`.
inline std::optional<int>
hold_down_a_key(PtySession &session, std::chrono::milliseconds length,
                void (*meanwhile)(PtySession &) = nullptr,
                std::chrono::milliseconds every = {})
{
	std::optional<int> status;
	auto start = Clock::now();
	auto next = start + std::chrono::milliseconds(500);
	for (auto end = start + length; !status && Clock::now() < end;) {
		if (meanwhile != nullptr && Clock::now() > next) {
			meanwhile(session);
			if (every.count() == 0)
				meanwhile = nullptr;
			next += every;
		}
		session.type("a");
		status = session.next_event(std::chrono::milliseconds(20));
	}
	return status;
}

// Why strace cannot fail a chosen call here, or nothing when it can.
inline std::string strace_missing()
{
	const std::string missing =
	    "needs strace, able to trace (Debian: strace)";
	if (access("/usr/bin/strace", X_OK) != 0)
		return missing;
	Outcome traced = run({.program = "/usr/bin/strace",
	                      .argv = {"strace", "-o", "/dev/null", "true"}});
	return exited_with(traced.status, 0) ? "" : missing;
}

// The program at the terminal under strace with `options`, `$1` standing
// for `log`; -P names the terminal, so that only calls on it count.
// LeakSanitizer cannot work under ptrace, so a sanitizers' build goes
// without it.
inline std::vector<std::string>
under_strace(const std::string &options, const std::string &log = "/dev/null")
{
	return {"/bin/sh", "-c",
	        "exec /usr/bin/strace -o \"$1\" -E ASAN_OPTIONS=detect_leaks=0 "
	        "-P \"$(tty)\" " +
	            options + " \"$0\"",
	        SOLVER_PATH, log};
}

#endif
