// A Unix shell has no "pause", so the hold is done here, borrowing the
// terminal as readpassphrase(3) does: wait for one key without echo, and
// give the terminal back as it was found, whatever ends the wait. As a
// job-control shell would, it undoes only what it set itself.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include "caught_signals.h"
#include "console_hold.h"
#include "prompt.h"
#include "read_key.h"
#include "same_settings.h"

namespace {

bool foreground()
{
	return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Whether the run's process group may use the terminal. When another group
// has it, the run first stops, as any reader of the terminal would, and
// goes on after fg. False when the terminal is gone, or when the run
// cannot stop (SIGTTIN ignored, or an orphaned process group, for which
// the kernel discards the stop) and so must not hold at all.
bool own_terminal()
{
	pid_t owner = tcgetpgrp(STDIN_FILENO);
	if (owner == getpgrp())
		return true;
	if (owner <= 0)
		return false;
	(void)raise(SIGTTIN);
	return foreground();
}

// What the hold writes: the prompt, and with it and with the newline that
// ends its line, the requests that turn the terminal's bracketing of
// pastes on and off again, or nothing where it is not asked to bracket.
struct Texts {
	const char *prompt;
	const char *brackets_on;
	const char *brackets_off;
};

// Shells turn bracketed paste mode on only while they read a command line,
// so it is off while the run holds; on, the terminal marks where a paste
// begins and ends, and a paste is read whole however slowly it comes. A
// terminal that does not know the mode ignores it; where TERM is unset or
// dumb, as in Emacs' shell mode, it is left alone, as readline leaves it,
// since such a terminal would show the bytes.
Texts texts(const char *prompt)
{
	const char *term = std::getenv("TERM");
	if (term == nullptr || *term == '\0' ||
	    std::string_view(term) == "dumb")
		return {prompt, "", ""};
	return {prompt, "\x1b[?2004h", "\x1b[?2004l"};
}

// Writes `request` and `text` in one write, once: a write cut short by a
// caught signal is not tried again, so that output stopped by someone
// else cannot keep the signal out.
bool show(const char *request, const char *text)
{
	struct iovec parts[] = {
	    {const_cast<char *>(request), std::strlen(request)},
	    {const_cast<char *>(text), std::strlen(text)}};
	auto len = static_cast<ssize_t>(parts[0].iov_len + parts[1].iov_len);
	return writev(STDOUT_FILENO, parts, 2) == len;
}

// The terminal's settings as the hold found them, to be given back, once
// it has found some, and the hold's own, as the terminal reads them back.
// No std::optional: its checked access, under the library assertions that
// distributions build with, is a call into the C++ runtime.
struct Loan {
	bool has_found;
	struct termios found;
	struct termios ours;
};

// Takes the terminal for the hold, in its own mode; false when the terminal
// is left as it was. The settings to give back are the ones found now,
// unless they are the hold's own, left over from a stop the shell did not
// clean up after: then the ones found before stand.
bool take_terminal(Loan &loan)
{
	struct termios now = {};
	if (tcgetattr(STDIN_FILENO, &now) == -1)
		return false;
	if (!loan.has_found || !same_settings(now, loan.ours)) {
		loan.found = now;
		loan.has_found = true;
	}

	// IEXTEN, IXON and IXOFF off too, so that keys such as Ctrl-V
	// (literal next), Ctrl-S and Ctrl-Q and, on the BSDs, Ctrl-O (discard
	// output) are keys like any other instead of being taken by the
	// terminal driver.
	struct termios raw = loan.found;
	raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
	raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	// Keys typed before the prompt are dropped: the hold waits for one
	// pressed after it. Neither call waits for output to drain, which
	// never comes while output is stopped; and output stopped by Ctrl-S
	// before the prompt goes on.
	if (tcflush(STDIN_FILENO, TCIFLUSH) == -1 ||
	    tcsetattr(STDIN_FILENO, TCSANOW, &raw) == -1)
		return false;
	(void)tcflow(STDIN_FILENO, TCOON);
	// The driver may not keep every setting asked for; compare with what
	// it kept.
	if (tcgetattr(STDIN_FILENO, &loan.ours) == -1)
		loan.ours = raw;
	return true;
}

// Puts back the settings found, first dropping what is left of the key
// when `drop_input`, with SIGTTOU blocked so that they go back from the
// background too.
void restore(const Loan &loan, bool drop_input)
{
	sigset_t ttou;
	sigset_t mask;
	sigemptyset(&ttou);
	sigaddset(&ttou, SIGTTOU);
	sigprocmask(SIG_BLOCK, &ttou, &mask);
	if (drop_input)
		(void)tcflush(STDIN_FILENO, TCIFLUSH);
	while (tcsetattr(STDIN_FILENO, TCSANOW, &loan.found) == -1 &&
	       errno == EINTR) {
	}
	sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Gives the terminal back, only while it still has the hold's own
// settings: if anything else set it meanwhile (a shell that took the
// terminal back), those settings are that program's and stay. After a
// prompt, from the foreground, it drops what is left of the key and then
// ends the prompt's line, turning the bracketing of pastes off with it,
// with the settings already back, so that output stopped by another
// program holds up only that newline, as it would any program's output;
// from the background it writes and drops nothing.
void give_back(const Loan &loan, const Texts &texts, bool prompted)
{
	bool ours_to_write = prompted && foreground();
	struct termios now = {};
	if (tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, loan.ours))
		restore(loan, ours_to_write);
	if (ours_to_write)
		(void)show(texts.brackets_off, "\n");
}

// One turn of the hold: take the terminal, show the prompt, wait, give the
// terminal back, then deliver what was noted. A prompt that cannot be
// shown ends the hold at once: nobody would know to press a key. True
// when the run is still here after a noted signal (it was stopped, then
// continued), so the hold begins again.
bool hold_once(Loan &loan, const Texts &texts)
{
	note_signals();
	if (take_terminal(loan)) {
		bool prompted = show(texts.brackets_on, texts.prompt);
		if (prompted)
			read_key();
		give_back(loan, texts, prompted);
	}
	return deliver_noted();
}

} // namespace

void hold_console()
{
	// Hold only for a person reading at the terminal: standard input and
	// output must both be this session's own terminal, not a pipe into a
	// pager, a file, or some other terminal. A script run at the terminal
	// with both left there holds like any other run.
	pid_t session = getsid(0);
	if (tcgetsid(STDIN_FILENO) != session ||
	    tcgetsid(STDOUT_FILENO) != session)
		return;
	Texts shown = texts(prompt_text());
	Loan loan = {};
	while (own_terminal() && hold_once(loan, shown)) {
	}
}
