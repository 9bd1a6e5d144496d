// One key is what arrives in one burst: every byte of a key whose bytes
// can come apart on a slow line, such as an arrow's escape sequence, and
// every byte of a paste, however long it takes to arrive. What the
// terminal sends of its own accord (mouse and focus reports, replies to
// queries) is read and dropped, and a burst of nothing else is no key.

#include "read_key.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr long long ns_per_s = 1'000'000'000;
constexpr long long ns_per_ms = 1'000'000;
// After a sequence cut short, its rest is awaited this long.
constexpr long long rest_of_sequence_ns = 150 * ns_per_ms;
// After one key, this much quiet ends the burst; after more, a paste
// coming in chunks over a slow link, this much.
constexpr long long key_gap_ns = 50 * ns_per_ms;
constexpr long long paste_gap_ns = 300 * ns_per_ms;
// A caught signal waits this long at most for the burst under way, which
// may be a key held down or endless input.
constexpr long long signal_wait_ns = 3000 * ns_per_ms;
constexpr long long forever = -1;

// Where the bytes read so far have got to within a sequence: the state,
// named as in the DEC/ECMA-48 parser's published state diagram where it
// has one, with the strings' states as one.
enum class State {
	ground,
	escape,       // ESC: alone, the Escape key; or Alt and a key
	csi_entry,    // ESC [
	csi_param,    // ESC [ and parameters, up to a byte from @ to ~
	csi_private,  // csi_param after < = > or ?: only terminals send these
	ss3,          // ESC O and one byte
	string_entry, // ESC P, ], X, ^ or _: alone, Alt and that key
	string,       // a string's content, up to BEL or ESC backslash
	string_escape,
	utf8,      // a character's bytes still to come
	x10_mouse, // ESC [ M and three coordinates of a mouse report
};

// What a byte ended: nothing yet, a key, or something that is not one.
enum class Ended { nothing, key, not_a_key };

struct Reader {
	State state = State::ground;
	// Bytes still to come in utf8, coordinates in x10_mouse; and in
	// x10_mouse, whether a coordinate's first byte may have more.
	int trailing = 0;
	bool lead = false;
};

Ended go(Reader &reader, State state, Ended ended = Ended::nothing)
{
	reader.state = state;
	return ended;
}

// Byte `c` where no sequence is under way.
Ended begin(Reader &reader, unsigned char c)
{
	if (c == 0x1b)
		return go(reader, State::escape);
	if (c >= 0xc0) { // the lead byte of a UTF-8 character
		reader.trailing = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
		return go(reader, State::utf8);
	}
	return go(reader, State::ground, Ended::key);
}

// Byte `c` after ESC.
Ended escaped(Reader &reader, unsigned char c)
{
	if (c == '[')
		return go(reader, State::csi_entry);
	if (c == 'O')
		return go(reader, State::ss3);
	if (c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_')
		return go(reader, State::string_entry);
	return begin(reader, c); // Alt and a key
}

// Byte `c` within ESC [.
Ended in_csi(Reader &reader, unsigned char c)
{
	bool final_byte = c >= 0x40 && c <= 0x7e;
	if (reader.state == State::csi_entry) {
		if (c == 'M') {
			reader.trailing = 3;
			reader.lead = false;
			return go(reader, State::x10_mouse);
		}
		if (c == 'I' || c == 'O') // focus in and out
			return go(reader, State::ground, Ended::not_a_key);
		if (c == '<' || c == '=' || c == '>' || c == '?')
			return go(reader, State::csi_private);
		reader.state = State::csi_param;
	}
	if (!final_byte)
		return Ended::nothing;
	// SGR mouse reports and device attributes are private; ESC [ b ; x ;
	// y M is a mouse report, n a status report, t a window report and y
	// (after $) a mode report; every other final byte, R (a modified F3)
	// included, ends a key.
	bool not_a_key = reader.state == State::csi_private || c == 'M' ||
	                 c == 'n' || c == 't' || c == 'y';
	return go(reader, State::ground,
	          not_a_key ? Ended::not_a_key : Ended::key);
}

// Byte `c` within ESC [ M. Each coordinate is one byte, its value plus
// 32 (7F at 95, and 00 past 222, where xterm's plain form wraps), or in
// xterm's UTF-8 mouse mode that value as a UTF-8 character, two bytes
// past 95. A lead byte that the next byte cannot continue was a
// coordinate of its own, as the plain form sends 96 to 223; any other
// control byte is never a coordinate, and starts afresh what comes next.
Ended in_x10_mouse(Reader &reader, unsigned char c)
{
	if (c != 0x00 && c < 0x20)
		return begin(reader, c);
	if (reader.lead) {
		reader.lead = false;
		if (c >= 0x80 && c <= 0xbf)
			return reader.trailing > 0 ? Ended::nothing
			                           : go(reader, State::ground,
			                                Ended::not_a_key);
		if (reader.trailing == 0)
			return begin(reader, c);
	}
	reader.trailing--;
	reader.lead = c >= 0xc2 && c <= 0xdf;
	if (reader.trailing > 0 || reader.lead)
		return Ended::nothing;
	return go(reader, State::ground, Ended::not_a_key);
}

// What byte `c` does in each state. Malformed input is not worth checking
// here: all of it is read and dropped, and the state decides only how long
// to wait and whether a key came.
Ended step(Reader &reader, unsigned char c)
{
	switch (reader.state) {
	case State::ground:
		return begin(reader, c);
	case State::escape:
		return escaped(reader, c);
	case State::csi_entry:
	case State::csi_param:
	case State::csi_private:
		return in_csi(reader, c);
	case State::ss3:
		return go(reader, State::ground, Ended::key);
	case State::string_entry:
	case State::string:
		reader.state = State::string;
		if (c == '\a')
			return go(reader, State::ground, Ended::not_a_key);
		return c == 0x1b ? go(reader, State::string_escape)
		                 : Ended::nothing;
	case State::string_escape:
		return c == '\\' ? go(reader, State::ground, Ended::not_a_key)
		                 : go(reader, State::string);
	case State::utf8:
		if (--reader.trailing > 0)
			return Ended::nothing;
		return go(reader, State::ground, Ended::key);
	case State::x10_mouse:
		return in_x10_mouse(reader, c);
	}
	return Ended::nothing;
}

// What a sequence still under way when its burst ends counts as: a lone
// ESC is the Escape key, the start of a key's sequence is that key, and a
// string's introducer alone is Alt and that key; a report or a string
// with content cut short is still no key.
bool unfinished_key(State state)
{
	return state == State::escape || state == State::csi_entry ||
	       state == State::csi_param || state == State::ss3 ||
	       state == State::string_entry || state == State::utf8;
}

long long now_ns()
{
	struct timespec t = {};
	(void)clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long long>(t.tv_sec) * ns_per_s + t.tv_nsec;
}

// Waits for input until `end_ns`, or for ever. Given `interrupted`, a
// caught signal cuts the wait short: the signals are let through only
// meanwhile, so that one arriving just before the wait still does.
bool input_ready(long long end_ns, const sigset_t &caught,
                 const volatile std::sig_atomic_t *interrupted)
{
	sigset_t caller_mask;
	sigprocmask(SIG_BLOCK, &caught, &caller_mask);
	int ready = 0;
	while (interrupted == nullptr || *interrupted == 0) {
		struct timespec wait = {};
		if (end_ns != forever) {
			long long left = end_ns - now_ns();
			if (left <= 0)
				break;
			wait.tv_sec = static_cast<time_t>(left / ns_per_s);
			wait.tv_nsec = static_cast<long>(left % ns_per_s);
		}
		// STDIN_FILENO is below FD_SETSIZE, and as a constant it keeps
		// FD_SET free of sign conversions on every C library.
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(STDIN_FILENO, &readable);
		ready =
		    pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr,
		            end_ns == forever ? nullptr : &wait, &caller_mask);
		if (ready != -1 || errno != EINTR)
			break;
	}
	sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
	return ready == 1;
}

enum class Burst { no_key, key, lost_terminal };

// How long a quiet after what was read so far must last to end the burst.
long long gap_ns(const Reader &reader, int keys)
{
	if (reader.state != State::ground)
		return rest_of_sequence_ns;
	return keys > 1 ? paste_gap_ns : key_gap_ns;
}

// Reads one burst, up to a quiet gap. A caught signal waits for its end,
// but only so long: then what has come is dropped with the rest. A read
// that fails means the terminal hung up or another job took it (the read
// raised SIGTTIN), and ends the hold at once.
Burst read_burst(const sigset_t &caught,
                 const volatile std::sig_atomic_t &interrupted)
{
	long long signal_end = forever;
	Reader reader;
	int keys = 0;
	long long end = 0;
	do {
		unsigned char bytes[4096];
		ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
		if (got == 0 || (got == -1 && errno != EAGAIN))
			return Burst::lost_terminal;
		for (ssize_t i = 0; i < got; i++)
			if (step(reader, bytes[i]) == Ended::key)
				keys++;
		long long now = now_ns();
		if (interrupted != 0 && signal_end == forever)
			signal_end = now + signal_wait_ns;
		end = now + gap_ns(reader, keys);
		if (signal_end != forever)
			end = std::min(end, signal_end);
	} while (input_ready(end, caught, nullptr));
	return keys > 0 || unfinished_key(reader.state) ? Burst::key
	                                                : Burst::no_key;
}

} // namespace

void read_key(const sigset_t &caught,
              const volatile std::sig_atomic_t &interrupted)
{
	Burst burst = Burst::no_key;
	while (burst == Burst::no_key &&
	       input_ready(forever, caught, &interrupted))
		burst = read_burst(caught, interrupted);
}
