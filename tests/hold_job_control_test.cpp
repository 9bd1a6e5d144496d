// Job control and the terminal's settings: the hold gives back what it
// found, undoes only what it set itself, and never touches a terminal that
// another job has.

#include "hold_test.h"
#include "temp_file.h"
#include <csignal>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::size_t occurrences(const std::string &text, const std::string &part)
{
	std::size_t count = 0;
	for (auto at = text.find(part); at != std::string::npos;
	     at = text.find(part, at + part.size()))
		count++;
	return count;
}

// A shell's line editor reads keys one at a time and echoes them itself.
void line_editor_mode(struct termios &mode)
{
	mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
}

// How the run came to be stopped: by Control-Z; by SIGSTOP, which the
// hold cannot catch, so cannot give the terminal back first; or started
// in the background, where it stops before it takes the terminal.
enum class Stopped { by_ctrl_z, by_sigstop, before_the_hold };

struct Change {
	const char *name;
	Stopped stopped;
	// What the shell or the user sets while the run is stopped; none:
	// nothing, and the terminal keeps what the stop left on it.
	void (*make)(struct termios &settings, const struct termios &initial);
	// Set before the job starts, as a shell's line editor does.
	void (*start_mode)(struct termios &) = nullptr;
};

class ChangedWhileStopped : public AtATerminalWith<Change> {};

// What the shell or the user sets while the run is stopped is theirs, and
// stays when the run ends: after Control-Z, on the settings it gave back;
// after SIGSTOP, on the hold's own mode, which a shell that keeps no
// settings for a stopped job (dash, busybox) leaves on the terminal, even
// to one flag or one control character; before the hold, on the shell's
// own. Where nothing was set, the hold takes the terminal again in its own
// mode, and gives back what it found when it first took it.
TEST_P(ChangedWhileStopped, StaysAndTheHoldGoesOnAfterFg)
{
	PtySession::Options options;
	options.background = GetParam().stopped == Stopped::before_the_hold;
	options.start_mode = GetParam().start_mode;
	PtySession session({SOLVER_PATH}, options);
	std::size_t prompts = 2;
	switch (GetParam().stopped) {
	case Stopped::by_ctrl_z:
		ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
		session.type("\x1a");
		ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));
		break;
	case Stopped::by_sigstop:
		ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
		session.signal_job(SIGSTOP);
		ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));
		break;
	case Stopped::before_the_hold:
		ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
		prompts = 1;
		break;
	}

	session.take_terminal();
	std::optional<struct termios> changed;
	if (GetParam().make != nullptr) {
		changed = session.settings();
		GetParam().make(*changed, session.initial_settings());
		session.set_settings(*changed);
	}
	expect_holds_again_after_fg(session, changed);
	// Every prompt shown, and its line ended, however the change made the
	// terminal show the newlines.
	EXPECT_EQ(occurrences(session.screen(), prompt), prompts);
	EXPECT_EQ(occurrences(session.screen(), brackets_off), prompts);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, ChangedWhileStopped,
    testing::Values(
	Change{"flow_control_and_erase_after_ctrl_z", Stopped::by_ctrl_z,
               [](struct termios &t, const struct termios &) {
		       t.c_iflag &= ~static_cast<tcflag_t>(IXON);
		       t.c_cc[VERASE] = '\b';
	       }},
	Change{"control_character", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_cc[VERASE] = '\b';
	       }},
	Change{"word_erase", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_cc[VWERASE] = '\b';
	       }},
	Change{"output_flag", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_oflag ^= ONLCR;
	       }},
	Change{"input_flag", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_iflag ^= IXANY;
	       }},
	Change{"local_flag", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_lflag ^= ECHOK;
	       }},
	Change{"control_flag", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &) {
		       t.c_cflag ^= HUPCL;
	       }},
	// The shell puts its own settings back after SIGSTOP, or leaves the
        // hold's mode on the terminal.
	Change{"shell_restores_after_sigstop", Stopped::by_sigstop,
               [](struct termios &t, const struct termios &initial) {
		       t = initial;
	       }},
	Change{"shell_leaves_it_after_sigstop", Stopped::by_sigstop, nullptr},
	// Started in the background while the shell's line editor had its
        // own mode on, then brought to the foreground by a shell that put its
        // cooked mode back: that cooked mode is what the run gives back.
	Change{"cooked_mode_back_before_the_hold", Stopped::before_the_hold,
               [](struct termios &t, const struct termios &initial) {
		       t = initial;
	       },
               line_editor_mode}),
    RowName());

// Continued in the background after SIGSTOP, while the shell has its own
// mode on and input of its own waiting: the terminal is the shell's, so
// nothing of it is changed, written or dropped, and the run stops again.
// Then the shell puts back the settings the job had when it stopped (the
// hold's own), as zsh does, and brings it to the foreground: what the hold
// gives back after the key is still what it found at the start.
TEST_F(Hold, LeavesTheShellsTerminalAloneWhenContinuedInTheBackground)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));
	struct termios jobs_own = session.settings();

	session.take_terminal();
	struct termios shell_mode = session.initial_settings();
	line_editor_mode(shell_mode);
	session.set_settings(shell_mode);
	session.type("ls");
	session.bg();
	// The shell may see it continued, or only stopped again.
	std::optional<int> event = session.next_event();
	if (continued(event))
		event = session.next_event();
	ASSERT_TRUE(stopped_by(event, SIGTTIN));

	EXPECT_TRUE(settings_are(session, shell_mode));
	EXPECT_EQ(session.unread_input(), "ls");
	EXPECT_FALSE(session.wait_for("\n", 100ms));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt);

	session.set_settings(jobs_own);
	expect_holds_again_after_fg(session);
}

TEST_F(Hold, EndsByASignalAfterLosingTheForegroundWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.signal_job(SIGTERM);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt)
	    << "wrote to a terminal it no longer had";
}

// A key read from the background stops the run once, as it would stop any
// reader of the terminal; the terminal is given back meanwhile, with the
// key left for the job that has it, and the hold begins again after fg.
TEST_F(Hold, StopsOnceOnAKeyAfterLosingTheForegroundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.type("x");
	// At once, not after retrying the failed read.
	ASSERT_TRUE(stopped_by(session.next_event(1s), SIGTTIN));
	EXPECT_FALSE(session.next_event(300ms)) << "a second change of state";
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_EQ(session.unread_input(), "x") << "took the shell's key";

	expect_holds_again_after_fg(session);
}

struct BackgroundStart {
	const char *name;
	std::vector<int> ignored;
	bool can_stop;
};

class StartedInTheBackground : public AtATerminalWith<BackgroundStart> {};

// Started with `&`, the run leaves the terminal alone: it stops before the
// hold, as a reader of the terminal does, and holds after fg; when it
// cannot stop, it ends without holding.
TEST_P(StartedInTheBackground, LeavesTheTerminalAloneUntilFg)
{
	PtySession::Options options;
	options.background = true;
	options.ignored = GetParam().ignored;
	PtySession session({SOLVER_PATH}, options);

	if (!GetParam().can_stop) {
		EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
		EXPECT_EQ(session.screen(), answer_on_screen);
		EXPECT_TRUE(settings_are(session, session.initial_settings()));
		return;
	}
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_FALSE(session.wait_for(prompt, 100ms)) << session.screen();
	// A command line typed before the prompt, so not the key the hold
	// waits for: it is dropped, and never runs. The terminal echoes it,
	// as it does anything typed to a shell.
	session.type("ls\r");
	ASSERT_TRUE(session.wait_for("ls\r\n")) << session.screen();

	expect_holds_again_after_fg(session);
	EXPECT_EQ(session.screen(),
	          answer_on_screen + "ls\r\n" + prompt + prompt_ended);
	EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Hold, StartedInTheBackground,
    testing::Values(BackgroundStart{"plain", {}, true},
                    BackgroundStart{"sigttou_ignored", {SIGTTOU}, true},
                    BackgroundStart{"sigttin_ignored", {SIGTTIN}, false},
                    BackgroundStart{"both_ignored", {SIGTTIN, SIGTTOU}, false}),
    RowName());

class OutputStoppedBeforeThePrompt : public AtATerminalWith<bool> {};

// Output stopped while the run waits in the background, by Ctrl-S or by
// another program's tcflow(TCOOFF): the hold starts it again, or its
// prompt would never be shown.
TEST_P(OutputStoppedBeforeThePrompt, GoesOn)
{
	bool by_another_program = GetParam();
	PtySession::Options options;
	options.background = true;
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	if (by_another_program)
		session.stop_output();
	else
		session.type("\x13");

	expect_holds_again_after_fg(session);
}

INSTANTIATE_TEST_SUITE_P(Hold, OutputStoppedBeforeThePrompt, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "tcflow" : "ctrl_s";
			 });

// Output stopped by another program after the prompt holds up only the
// line the hold ends with: the terminal's settings are back before it,
// and the run ends once output goes on, or by a signal sooner.
TEST_F(Hold, GivesTheTerminalBackBeforeWritingToStoppedOutput)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.stop_output();
	session.type("x");

	EXPECT_TRUE(session.wait_for_settings(session.initial_settings()));
	EXPECT_FALSE(session.next_event(100ms)) << "wrote to stopped output";
	session.start_output();
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + prompt_ended);
}

// A key typed after the burst has ended but before the terminal is given
// back, as when a loaded machine holds the run up there, is still the
// hold's: it is dropped, not left for the shell. strace holds up the end
// of the wait that ends the key's burst, the third on the terminal.
TEST_F(Hold, DropsWhatCameBeforeTheTerminalWasGivenBack)
{
	SKIP_IF_MISSING(strace_missing());
	TempFile log;
	PtySession session(under_strace(
	    "-e trace=pselect6 -e inject=pselect6:delay_exit=300000:when=3",
	    log.path()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type("x");
	std::this_thread::sleep_for(150ms);
	session.type("y");

	expect_released(session);
	std::string traced = log.contents();
	EXPECT_NE(traced.find("= 0 (Timeout) (DELAYED)"), std::string::npos)
	    << "the wait held up was not the one that ended the burst:\n"
	    << traced;
}

} // namespace
