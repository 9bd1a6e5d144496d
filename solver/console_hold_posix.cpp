// A Unix shell has no "pause", so the hold is done here, borrowing the
// terminal as readpassphrase(3) does: wait for one key without echo, and
// give the terminal back as it was found, whatever ends the wait.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <initializer_list>

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "console_hold.h"

namespace {

constexpr char prompt[] = "Press any key to continue . . . ";

// Signals whose default action ends the run. Those that report a fault in
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are
// left alone: there is nothing sound to do after them.
constexpr int ending[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGABRT, SIGALRM,   SIGTERM, SIGUSR1,
    SIGUSR2,   SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// While the terminal is borrowed, a caught signal is only noted here; it is
// delivered again once the terminal has been given back.
volatile std::sig_atomic_t noted[NSIG];

extern "C" void note(int sig)
{
	noted[sig] = 1;
}

// The ending signals, the stops, and SIGCONT, which says that a stop the
// hold could not catch (SIGSTOP) is over and the terminal must be taken
// again.
sigset_t caught_signals()
{
	sigset_t caught;
	sigemptyset(&caught);
	for (int sig : ending)
		sigaddset(&caught, sig);
#ifdef SIGRTMIN
	for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
		sigaddset(&caught, sig);
#endif
	for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
		sigaddset(&caught, sig);
	return caught;
}

// Whether the run's process group may use the terminal. When another group
// has it, the run first stops, as any reader of the terminal would, and
// goes on after fg. False when the terminal is gone, or when the run
// cannot stop (SIGTTIN ignored, or an orphaned process group, for which
// the kernel discards the stop) and so must not hold at all.
bool own_terminal(int tty)
{
	pid_t owner = tcgetpgrp(tty);
	if (owner == getpgrp())
		return true;
	if (owner <= 0)
		return false;
	(void)raise(SIGTTIN);
	return tcgetpgrp(tty) == getpgrp();
}

// Whether `key` is a lone ESC or an escape sequence that has not yet seen
// its last byte, so that more of the same key is still on its way.
bool cut_short(const char *key, std::size_t len)
{
	if (key[0] != '\x1b')
		return false;
	if (len == 1)
		return true;
	if (key[1] == 'O')
		return len == 2;
	if (key[1] != '[')
		return false;
	for (std::size_t i = 2; i < len; i++)
		if (key[i] >= 0x40 && key[i] <= 0x7e)
			return false;
	return true;
}

// Waits up to `limit` (null: for ever) for input, letting through the
// signals held back elsewhere only meanwhile, so that one arriving just
// before the wait still cuts it short.
bool input_ready(int tty, const struct timespec *limit,
                 const sigset_t *caller_mask)
{
	fd_set readable;
	FD_ZERO(&readable);
	FD_SET(tty, &readable);
	return pselect(tty + 1, &readable, nullptr, nullptr, limit,
	               caller_mask) == 1;
}

// Waits for one key, a hang-up or a noted signal. The bytes of one key can
// come apart on a slow line; after a key cut short, the rest is awaited a
// little while, so that none of it is left over for the shell.
void wait_for_key(int tty, const sigset_t *caller_mask)
{
	const struct timespec rest_of_key = {0, 100000000}; // 100 ms
	char key[64];
	std::size_t len = 0;
	do {
		if (!input_ready(tty, len == 0 ? nullptr : &rest_of_key,
		                 caller_mask))
			return;
		ssize_t got = read(tty, key + len, sizeof key - len);
		if (got <= 0)
			return;
		len += static_cast<std::size_t>(got);
	} while (len < sizeof key && cut_short(key, len));
}

// Ends the prompt's line, if the terminal is still ours to write on, and
// puts back the settings found. With SIGTTOU blocked the restore goes
// through even when another process group has taken the terminal.
void give_back(int tty, const struct termios &found)
{
	if (tcgetpgrp(tty) == getpgrp())
		while (write(tty, "\n", 1) == -1 && errno == EINTR) {
		}
	sigset_t ttou;
	sigset_t mask;
	sigemptyset(&ttou);
	sigaddset(&ttou, SIGTTOU);
	sigprocmask(SIG_BLOCK, &ttou, &mask);
	while (tcsetattr(tty, TCSAFLUSH, &found) == -1 && errno == EINTR) {
	}
	sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// One turn of the hold: take the terminal, prompt, wait, give the terminal
// back, then deliver what was noted. True when the run is still here after
// a noted signal (it was stopped, then continued), so the hold begins again.
bool hold_once(int tty, const struct termios &found)
{
	static struct sigaction caller_action[NSIG];
	const sigset_t caught = caught_signals();

	// SIGTTIN and SIGTTOU, raised by our own calls on the terminal from
	// the background, must cut those calls short at once; the other
	// caught signals are let through only while waiting for the key.
	sigset_t held_back = caught;
	sigdelset(&held_back, SIGTTIN);
	sigdelset(&held_back, SIGTTOU);
	sigset_t caller_mask;
	sigprocmask(SIG_BLOCK, &held_back, &caller_mask);

	// No SA_RESTART: a noted signal must interrupt the call under way,
	// and a restarted call on the terminal from the background would
	// only raise SIGTTIN or SIGTTOU again, for ever.
	struct sigaction noting = {};
	noting.sa_handler = note;
	sigemptyset(&noting.sa_mask);
	for (int sig = 1; sig < NSIG; sig++) {
		noted[sig] = 0;
		if (sigismember(&caught, sig) != 1)
			continue;
		sigaction(sig, nullptr, &caller_action[sig]);
		// A signal the caller chose to ignore stays ignored.
		if (caller_action[sig].sa_handler != SIG_IGN)
			sigaction(sig, &noting, nullptr);
	}

	// IEXTEN off too, so that keys such as Ctrl-V (literal next) and,
	// on the BSDs, Ctrl-O (discard output) are keys like any other
	// instead of being taken by the terminal driver.
	struct termios raw = found;
	raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	// TCSAFLUSH drops keys typed before the prompt: the hold waits for
	// one pressed after it.
	if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
		// Only SIGTTOU can cut the prompt short: another process group
		// has the terminal, and the run must stop instead of waiting.
		if (write(tty, prompt, sizeof prompt - 1) != -1 ||
		    errno != EINTR)
			wait_for_key(tty, &caller_mask);
		give_back(tty, found);
	}

	for (int sig = 1; sig < NSIG; sig++)
		if (sigismember(&caught, sig) == 1)
			sigaction(sig, &caller_action[sig], nullptr);
	sigprocmask(SIG_SETMASK, &caller_mask, nullptr);

	// With the caller's actions back, a noted signal does what it would
	// have done had the terminal not been borrowed: end the run, or
	// stop it until it is continued.
	bool again = noted[SIGCONT] != 0;
	for (int sig = 1; sig < NSIG; sig++)
		if (noted[sig] != 0 && sig != SIGCONT) {
			again = true;
			(void)raise(sig);
		}
	return again;
}

} // namespace

void hold_console()
{
	// Hold only for a person reading at the terminal: not for a script,
	// a pipe into a pager, or output redirected to a file.
	if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
		return;
	int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty == -1)
		return;
	// Kept from before the first prompt, so that a stop in the middle
	// cannot make the hold's own settings pass for the caller's.
	struct termios found;
	// pselect can watch only descriptors below FD_SETSIZE.
	if (tty < FD_SETSIZE && tcgetattr(tty, &found) == 0)
		while (own_terminal(tty) && hold_once(tty, found)) {
		}
	close(tty);
}
