// A Unix shell has no "pause", so the hold is done here: borrow the terminal,
// wait for one key without echo, and give the terminal back as it was found,
// whatever ends the wait.

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "console_hold.h"

namespace {

constexpr char prompt[] = "Press any key to continue . . . ";

// Signals that end or stop the run. While the terminal is borrowed they are
// only noted; they are delivered again once its settings are restored.
constexpr int caught[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                          SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t ncaught = sizeof caught / sizeof caught[0];

volatile std::sig_atomic_t noted[ncaught];

extern "C" void note(int sig)
{
	for (std::size_t i = 0; i < ncaught; i++)
		if (caught[i] == sig)
			noted[i] = 1;
}

bool any_noted()
{
	for (std::size_t i = 0; i < ncaught; i++)
		if (noted[i] != 0)
			return true;
	return false;
}

bool is_noted(int sig)
{
	for (std::size_t i = 0; i < ncaught; i++)
		if (caught[i] == sig)
			return noted[i] != 0;
	return false;
}

// SIGTTIN and SIGTTOU come from our own calls on the terminal while the run
// is in the background, and must interrupt those calls to stop it.
bool comes_from_our_calls(int sig)
{
	return sig == SIGTTIN || sig == SIGTTOU;
}

bool stops_the_run(int sig)
{
	return sig == SIGTSTP || comes_from_our_calls(sig);
}

// Waits until a key arrives, the terminal hangs up, or a signal is noted.
// The signals of `unblocked` are let through only while waiting, so one that
// comes just before the wait still ends it.
void wait_for_key(int tty, const sigset_t *unblocked)
{
	while (!any_noted()) {
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(tty, &readable);
		if (pselect(tty + 1, &readable, nullptr, nullptr, nullptr,
		            unblocked) == -1) {
			if (errno == EINTR)
				continue;
			return;
		}
		// One read takes all the bytes of a key such as an arrow;
		// restoring the settings with TCSAFLUSH drops any stragglers.
		char key[64];
		if (read(tty, key, sizeof key) == -1 && errno == EINTR)
			continue;
		return;
	}
}

// One hold on the terminal. Returns true when the run was stopped and has
// been continued, so the hold should begin again.
bool hold_once(int tty)
{
	struct termios saved;
	if (tcgetattr(tty, &saved) == -1)
		return false;

	for (std::size_t i = 0; i < ncaught; i++)
		noted[i] = 0;

	sigset_t block;
	sigset_t unblocked;
	sigemptyset(&block);
	for (int sig : caught)
		if (!comes_from_our_calls(sig))
			sigaddset(&block, sig);
	sigprocmask(SIG_BLOCK, &block, &unblocked);

	struct sigaction sa = {};
	sa.sa_handler = note;
	sigemptyset(&sa.sa_mask);
	struct sigaction old[ncaught];
	for (std::size_t i = 0; i < ncaught; i++) {
		sigaction(caught[i], nullptr, &old[i]);
		// A signal the caller chose to ignore stays ignored.
		if (old[i].sa_handler != SIG_IGN)
			sigaction(caught[i], &sa, nullptr);
	}

	struct termios raw = saved;
	raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	// TCSAFLUSH drops keys typed before the prompt: the hold waits for
	// one pressed after it.
	if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
		(void)write(tty, prompt, sizeof prompt - 1);
		wait_for_key(tty, &unblocked);
		(void)write(tty, "\n", 1);
		while (tcsetattr(tty, TCSAFLUSH, &saved) == -1 &&
		       errno == EINTR && !is_noted(SIGTTOU)) {
		}
	}

	for (std::size_t i = 0; i < ncaught; i++)
		sigaction(caught[i], &old[i], nullptr);
	sigprocmask(SIG_SETMASK, &unblocked, nullptr);

	// With the old actions back, a noted signal does what it would have
	// done had the terminal not been borrowed: end the run, or stop it.
	bool stopped = false;
	for (std::size_t i = 0; i < ncaught; i++) {
		if (noted[i] == 0)
			continue;
		if (stops_the_run(caught[i]))
			stopped = true;
		(void)raise(caught[i]);
	}
	return stopped;
}

} // namespace

void hold_console()
{
	// Nobody is there to press a key: do not hang a script.
	if (isatty(STDIN_FILENO) == 0)
		return;
	int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty == -1)
		return;
	// pselect can watch only descriptors below FD_SETSIZE.
	if (tty < FD_SETSIZE)
		while (hold_once(tty)) {
		}
	close(tty);
}
