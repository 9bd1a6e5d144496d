// Reads one key's burst at the terminal: the parser says what the bytes
// hold and which quiet ends the burst, and this waits for it.

#include "read_key.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/select.h>
#include <unistd.h>

#include "caught_signals.h"
#include "key_parser.h"

namespace {

constexpr long long ns_per_s = 1'000'000'000;
constexpr long long ns_per_ms = 1'000'000;
// The quiet that ends a burst after one key; after a sequence cut short,
// awaiting its rest; after more than one key, a paste that may come in
// chunks over a slow link; and inside a bracketed paste, whose end marker
// is sure to come, long enough for a lost packet to be sent again twice
// in a row (after 1 s, then 2 s more, as TCP backs off), which bounds how
// long a start marker whose end never comes holds the run.
constexpr long long key_gap_ns = 50 * ns_per_ms;
constexpr long long rest_of_sequence_ns = 150 * ns_per_ms;
constexpr long long paste_gap_ns = 300 * ns_per_ms;
constexpr long long bracketed_gap_ns = 5000 * ns_per_ms;
// A caught signal waits this long at most from when the first was noted,
// for a burst that may be a key held down or endless input; but not
// inside a bracketed paste, whose end is sure to come.
constexpr long long signal_wait_ns = 3000 * ns_per_ms;
constexpr long long forever = -1;

// The quiet that ends the burst now. The terminal driver drops what was
// typed before a signal's key, so after a signal the hold cannot tell
// whether a paste was under way, and waits as for one.
long long gap_ns(const KeyParser &parser, bool after_a_signal)
{
	long long gap = key_gap_ns;
	switch (parser.quiet()) {
	case Quiet::after_a_key:
		break;
	case Quiet::for_a_sequence:
		gap = rest_of_sequence_ns;
		break;
	case Quiet::after_a_paste:
		gap = paste_gap_ns;
		break;
	case Quiet::in_brackets:
		gap = bracketed_gap_ns;
		break;
	}
	return after_a_signal ? std::max(gap, paste_gap_ns) : gap;
}

long long now_ns()
{
	struct timespec t = {};
	(void)clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long long>(t.tv_sec) * ns_per_s + t.tv_nsec;
}

enum class Wait { ready, quiet, signal, failed };

// Waits for input until `end_ns`, or for ever, or until more caught
// signals have been noted than the `seen` that its caller knows of: the
// signals are let through only meanwhile, so that one arriving just
// before the wait still cuts it short. (A time and a count: no call can
// mix them up unseen.)
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
Wait wait_for_input(long long end_ns, std::sig_atomic_t seen)
{
	sigset_t caller_mask;
	sigprocmask(SIG_BLOCK, &caught_signals(), &caller_mask);
	Wait waited = Wait::failed;
	for (;;) {
		if (times_noted() != seen) {
			waited = Wait::signal;
			break;
		}
		struct timespec wait = {};
		if (end_ns != forever) {
			long long left = end_ns - now_ns();
			if (left <= 0) {
				waited = Wait::quiet;
				break;
			}
			wait.tv_sec = static_cast<time_t>(left / ns_per_s);
			wait.tv_nsec = static_cast<long>(left % ns_per_s);
		}
		// STDIN_FILENO is below FD_SETSIZE, and as a constant it keeps
		// FD_SET free of sign conversions on every C library.
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(STDIN_FILENO, &readable);
		int ready =
		    pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr,
		            end_ns == forever ? nullptr : &wait, &caller_mask);
		if (ready != -1) {
			waited = ready == 1 ? Wait::ready : Wait::quiet;
			break;
		}
		if (errno != EINTR)
			break;
	}
	sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
	return waited;
}

enum class Burst { no_key, key, lost_terminal };

// Reads what has come into `parser`: how many bytes, 0 when a signal or
// nothing to read cut the read short, or -1 when the terminal is lost: at
// its end, or a read that failed otherwise, or raised SIGTTIN because
// another job has the terminal.
ssize_t read_into(KeyParser &parser)
{
	unsigned char bytes[4096];
	ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
	for (ssize_t i = 0; i < got; i++)
		parser.feed(bytes[i]);
	if (got > 0)
		return got;
	bool cut_short =
	    got == -1 &&
	    (errno == EAGAIN ||
	     (errno == EINTR && tcgetpgrp(STDIN_FILENO) == getpgrp()));
	return cut_short ? 0 : -1;
}

// Reads one burst, up to its quiet, beginning with a key's quiet for what
// may already be waiting. Each caught signal starts the quiet again, and
// the burst's end is waited for, but only so long from when the first was
// noted: then what has come is dropped with the rest. Inside a bracketed
// paste that bound waits, and once the paste's end marker has come, the
// paste's quiet after it is waited for whatever the bound. A read
// interrupted by a signal goes on; a lost terminal ends the hold at once.
Burst read_burst()
{
	KeyParser parser;
	long long quiet_end = now_ns() + key_gap_ns;
	long long signal_end = forever;
	std::sig_atomic_t seen = 0;
	for (;;) {
		if (times_noted() != seen) {
			seen = times_noted();
			long long noticed = now_ns();
			if (signal_end == forever)
				signal_end = noticed + signal_wait_ns;
			quiet_end = noticed + gap_ns(parser, true);
		}
		bool bracketed = parser.quiet() == Quiet::in_brackets;
		long long end = quiet_end;
		if (signal_end != forever && !bracketed)
			end = std::min(quiet_end, signal_end);
		Wait waited = wait_for_input(end, seen);
		if (waited == Wait::quiet)
			break;
		if (waited == Wait::failed)
			return Burst::lost_terminal;
		if (waited == Wait::signal)
			continue;
		ssize_t got = read_into(parser);
		if (got == -1)
			return Burst::lost_terminal;
		if (got == 0)
			continue;
		quiet_end = now_ns() + gap_ns(parser, signal_end != forever);
		if (bracketed && signal_end != forever &&
		    parser.quiet() != Quiet::in_brackets)
			signal_end = std::max(signal_end, quiet_end);
	}
	return parser.holds() == Holds::no_key ? Burst::no_key : Burst::key;
}

} // namespace

void read_key()
{
	for (;;) {
		if (wait_for_input(forever, 0) == Wait::failed)
			return;
		Burst burst = read_burst();
		if (burst != Burst::no_key || times_noted() != 0)
			return;
	}
}
