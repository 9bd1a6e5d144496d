// The signals the hold catches while it borrows the terminal: which they
// are, noting them, and delivering them again once it is given back.

#include "caught_signals.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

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

// The signals the hold catches, listed once: the ending ones, the
// real-time ones, the stops, and SIGCONT, which says that a stop the hold
// could not catch (SIGSTOP) is over and the terminal must be taken again.
// Room for all of them where there are the most (FreeBSD has 62 real-time
// signals). What the caller had set for each, while the hold notes them.
constexpr std::size_t most_caught = 128;
int caught[most_caught];
std::size_t caught_count;
sigset_t caught_set;
struct sigaction caller[most_caught];

// While the terminal is borrowed, a caught signal is only noted here, by
// its place in the list; it is delivered again once the terminal has been
// given back. How many have been noted tells the reader of a burst that
// one more has come; past the largest count it goes on from 1, never 0.
volatile std::sig_atomic_t noted[most_caught];
volatile std::sig_atomic_t noted_count;

extern "C" void note(int sig)
{
	for (std::size_t i = 0; i < caught_count; i++)
		if (caught[i] == sig)
			noted[i] = 1;
	noted_count = noted_count == SIG_ATOMIC_MAX ? 1 : noted_count + 1;
}

void add_caught(int sig)
{
	if (caught_count < most_caught) {
		caught[caught_count++] = sig;
		sigaddset(&caught_set, sig);
	}
}

void list_caught_signals()
{
	sigemptyset(&caught_set);
	for (int sig : ending)
		add_caught(sig);
#ifdef SIGRTMIN
	for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
		add_caught(sig);
#endif
	for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
		add_caught(sig);
}

} // namespace

// No SA_RESTART: a noted signal must interrupt the call under way, and a
// restarted call on the terminal from the background would only raise
// SIGTTIN or SIGTTOU again, for ever. No signal is blocked meanwhile but
// while the key is awaited, so that no write or wait keeps one out.
void note_signals()
{
	if (caught_count == 0)
		list_caught_signals();
	struct sigaction noting = {};
	noting.sa_handler = note;
	sigemptyset(&noting.sa_mask);
	noted_count = 0;
	for (std::size_t i = 0; i < caught_count; i++) {
		noted[i] = 0;
		sigaction(caught[i], nullptr, &caller[i]);
		if (caller[i].sa_handler != SIG_IGN)
			sigaction(caught[i], &noting, nullptr);
	}
}

const sigset_t &caught_signals()
{
	return caught_set;
}

std::sig_atomic_t times_noted()
{
	return noted_count;
}

bool deliver_noted()
{
	for (std::size_t i = 0; i < caught_count; i++)
		sigaction(caught[i], &caller[i], nullptr);
	bool again = false;
	for (std::size_t i = 0; i < caught_count; i++) {
		if (noted[i] == 0)
			continue;
		again = true;
		if (caught[i] != SIGCONT)
			(void)raise(caught[i]);
	}
	return again;
}
